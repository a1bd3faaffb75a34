#!/bin/sh
# Fuzzes the file readers with afl-fuzz, one campaign per reader, side by side.
#
#   tools/fuzz.sh [-t seconds] [-c] [-1] [-d] [reader ...]
#
# Readers are those fuzz_target knows (default: every folder of tests/fuzz with seeds); each
# campaign runs for the given time (default 600 s) from tests/fuzz/<reader>/seeds, or with -c
# from the inputs the previous campaign kept, with the tokens of tests/fuzz/<reader>/dictionary,
# and keeps its state in build-fuzz/findings/<reader> (FUZZ_BUILD names another build folder).
#
# fuzz_target is built twice with AFL's instrumentation: plainly, for speed, and with
# AddressSanitizer and UndefinedBehaviorSanitizer. Each campaign runs one afl-fuzz instance
# on each build, sharing their finds; with -1 only the one on the sanitizer build runs, so that
# a campaign takes one core. With -d the campaigns are differential: each input is loaded on
# one thread and on three (fuzz_target --compare 3), and any difference aborts; the mesh
# readers only. Every input runs in a process of its own (afl-fuzz's fork
# server), since the readers end the process on a bad file. The builds use JOBS compile jobs
# (default: every core).
#
# afl-fuzz counts signals (sanitizer reports abort) and hangs over 2 s. Afterwards every queued
# input, crash and hang is replayed once more on the sanitizer build, outside the fuzzer,
# where any end other than status 0 or 255 within 2 s is a finding; the findings are listed
# for triage. Minimised findings go to tests/fuzz/<reader>/regressions, which the test suite
# replays.
set -e
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=600
continue_run=0
single=0
compare=""
while [ $# -gt 0 ]; do
  case $1 in
  -t)
    seconds=$2
    shift 2
    ;;
  -c)
    continue_run=1
    shift
    ;;
  -1)
    single=1
    shift
    ;;
  -d)
    compare="--compare 3"
    shift
    ;;
  *) break ;;
  esac
done
readers="$*"
if [ -z "$readers" ]; then
  for d in tests/fuzz/*/seeds; do
    readers="$readers $(basename "$(dirname "$d")")"
  done
fi

# afl-fuzz and its compilers, beside what the build needs.
EXTRA_PACKAGES="afl++ clang" tools/setup.sh
build=${FUZZ_BUILD:-$root/build-fuzz}
for variant in plain sanitize; do
  sanitize=OFF
  [ $variant = sanitize ] && sanitize=ON
  CC=afl-clang-fast CXX=afl-clang-fast++ cmake -S . -B "$build/$variant" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMOOR_SANITIZE=$sanitize -DQUILLMOOR_BUILD_BENCH=OFF >/dev/null
  cmake --build "$build/$variant" -j "${JOBS:-$(nproc)}" --target fuzz_target >/dev/null
done
plain=$build/plain/tests/fuzz_target
sanitized=$build/sanitize/tests/fuzz_target

export AFL_NO_UI=1 AFL_NO_AFFINITY=1 AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
# A file of at most a megabyte asking for gigabytes is a finding, not a machine to fill.
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:malloc_limit_mb=2048:hard_rss_limit_mb=2048
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:symbolize=0

pids=""
for reader in $readers; do
  out=$build/findings/$reader
  inputs=$root/tests/fuzz/$reader/seeds
  if [ $continue_run = 1 ]; then
    # The previous queues, without the inputs that crashed or hung.
    rm -rf "$build/findings/$reader.previous"
    mkdir -p "$build/findings/$reader.previous"
    for f in "$out"/*/queue/id:*; do
      instance=$(basename "$(dirname "$(dirname "$f")")")
      cp "$f" "$build/findings/$reader.previous/$instance-$(basename "$f")"
    done
    inputs=$build/findings/$reader.previous
  fi
  rm -rf "$out"
  mkdir -p "$out"
  options="-t 2000 -m none -V $seconds"
  # These readers choose the format by the file name's extension.
  case $reader in ppm | ply | stl | gltf) options="$options -e $reader" ;; esac
  [ -f "tests/fuzz/$reader/dictionary" ] && options="$options -x tests/fuzz/$reader/dictionary"
  if [ $single = 0 ]; then
    # shellcheck disable=SC2086
    afl-fuzz -M plain -i "$inputs" -o "$out" $options -- "$plain" $compare "$reader" @@ \
      >"$out/plain.log" 2>&1 &
    pids="$pids $!"
    role=-S
  else
    role=-M
  fi
  # shellcheck disable=SC2086
  afl-fuzz $role sanitize -i "$inputs" -o "$out" $options -- "$sanitized" $compare "$reader" @@ \
    >"$out/sanitize.log" 2>&1 &
  pids="$pids $!"
done
status=0
for pid in $pids; do
  wait "$pid" || status=1
done
[ $status -eq 0 ] || echo "an afl-fuzz instance failed; see $build/findings/*/*.log"

# Replay outside the fuzzer, with leak detection, under the rule the test suite applies.
export ASAN_OPTIONS=detect_leaks=1:malloc_limit_mb=2048:hard_rss_limit_mb=2048
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tools/lsan.supp:print_suppressions=0
printf '%-6s %10s %6s %6s %6s %6s %5s %4s %s\n' reader execs edges map queue crash hang bad \
  "edges last grew"
for reader in $readers; do
  out=$build/findings/$reader
  suffix=""
  case $reader in ppm | ply | stl | gltf) suffix=.$reader ;; esac
  # Every input either instance kept, under a name the reader accepts.
  all=$out/all
  rm -rf "$all"
  mkdir -p "$all"
  : >"$all.names"
  n=0
  for f in "$out"/*/queue/id:* "$out"/*/crashes/id:* "$out"/*/hangs/id:*; do
    [ -f "$f" ] || continue
    n=$((n + 1))
    cp "$f" "$all/$n$suffix"
    echo "$n$suffix $f" >>"$all.names"
  done
  bad=0
  : >"$out/findings.txt"
  for f in "$all"/*; do
    code=0
    # shellcheck disable=SC2086
    timeout -s KILL 2 "$sanitized" $compare "$reader" "$f" >/dev/null 2>"$out/replay.err" || code=$?
    if [ $code -ne 0 ] && [ $code -ne 255 ]; then
      bad=$((bad + 1))
      echo "status $code: $(grep "^$(basename "$f") " "$all.names" | cut -d' ' -f2)" \
        >>"$out/findings.txt"
    fi
  done
  # Distinct edges over everything kept, counted on the plain build.
  : >"$out/edges"
  for f in "$all"/*; do
    afl-showmap -q -e -t 2000 -o "$out/map" -- "$plain" "$reader" "$f" >/dev/null 2>&1 || true
    cut -d: -f1 "$out/map" >>"$out/edges"
  done
  edges=$(sort -u "$out/edges" | wc -l)
  execs=0
  crashes=0
  hangs=0
  for stats in "$out"/*/fuzzer_stats; do
    execs=$((execs + $(sed -n 's/^execs_done *: //p' "$stats")))
    crashes=$((crashes + $(sed -n 's/^saved_crashes *: //p' "$stats")))
    hangs=$((hangs + $(sed -n 's/^saved_hangs *: //p' "$stats")))
  done
  lead=plain
  [ $single = 1 ] && lead=sanitize
  map=$(sed -n 's/^total_edges *: //p' "$out/$lead/fuzzer_stats")
  # plot_data: relative time first, edges found last.
  grew=$(awk -F', *' '!/^#/ { if ($NF != e) { e = $NF; t = $1 } } END { print t }' \
    "$out/$lead/plot_data")
  printf '%-6s %10s %6s %6s %6s %6s %5s %4s %s\n' "$reader" "$execs" "$edges" "$map" "$n" \
    "$crashes" "$hangs" "$bad" "at ${grew}s of ${seconds}s ($lead instance)"
  [ $bad -eq 0 ] || sed 's/^/    /' "$out/findings.txt"
done
