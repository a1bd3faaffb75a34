#!/bin/sh
# Screenshot of the running herd demo: starts the built herd from its build folder (where the
# generated data/ lives) on a private Xvfb, sends it keys, lets the herd move for a while, grabs
# the 800 x 800 window into a PNG and ends the demo with Q.
# Usage: tools/screenshot.sh [BUILD_DIR [OUTPUT_PNG [SECONDS [KEYS]]]]
#   defaults: build, docs/herd.png, 3 seconds, and 100 steps back (s) for a view of the herd;
#   KEYS is a list for xdotool key, e.g. "W" or "D s s s".
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
output=${2:-$root/docs/herd.png}
wait_seconds=${3:-3}
keys=${4-$(printf 's %.0s' $(seq 100))}
case "$output" in /*) ;; *) output="$PWD/$output" ;; esac
mkdir -p "$(dirname "$output")"

scratch=$(mktemp -d)
xvfb_pid=
herd_pid=
cleanup() {
  [ -n "$herd_pid" ] && kill "$herd_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT INT TERM

mkfifo "$scratch/display"
"$root/tools/with_display.sh" --serve >"$scratch/display" &
xvfb_pid=$!
read -r DISPLAY <"$scratch/display"
[ -n "$DISPLAY" ] || exit 1
export DISPLAY

(cd "$build" && exec ./herd >"$scratch/stdout.txt") &
herd_pid=$!

window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^win_1$' 2>/dev/null | head -n 1) || true
  [ -n "$window" ] && break
  kill -0 "$herd_pid" 2>/dev/null || { cat "$scratch/stdout.txt"; echo "herd ended" >&2; exit 1; }
  sleep 0.1
done
[ -n "$window" ] || { echo "no window win_1" >&2; exit 1; }
# Without a window manager the window sits at (-1, -1).
xdotool windowmove "$window" 0 0
# shellcheck disable=SC2086 # one word per key
[ -n "$keys" ] && xdotool windowfocus "$window" key --delay 5 $keys
sleep "$wait_seconds"
xwd -silent -id "$window" | convert xwd:- "png:$output"
xdotool windowfocus "$window" key Q
wait "$herd_pid" || true
herd_pid=
echo "$output"
