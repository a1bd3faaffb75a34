#!/bin/sh
# Builds the program in tests/package/consumer against this tree by the three routes a user
# has, each with -Wall -Wextra -Werror, with the library's names global and without them
# (beside the user's own Matrix and Polygon), and runs every program on a small mesh:
#   1. add_subdirectory of the sources with the render library off: no OpenGL looked for, only
#      the core library built;
#   2. find_package(Quillmoor 1 REQUIRED COMPONENTS core render) of this build installed into a
#      temporary prefix (cmake --install, nothing rebuilt);
#   3. a compiler line from pkg-config --cflags --libs quillmoor (and quillmoor-render);
#   4. a project whose own common/fail.hpp, mesh/Mesh_object.hpp and algebra/Matrix.hpp come
#      first on its include path, by routes 2 and 3: the installed headers must still find their
#      own files.
# Arguments: source folder, build folder, C++ compiler, flags for compiling and linking (the
# sanitizer build's, empty otherwise).
set -eu
source=$1
build=$2
cxx=$3
flags=$4
consumer=$source/tests/package/consumer
work=$(mktemp -d /tmp/quillmoor_package_XXXXXX)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  exit 1
}

# Prints the command, runs it with its output in the log file, and shows the log on failure.
logged() {
  log=$1
  shift
  echo "+ $*"
  "$@" >"$log" 2>&1 || {
    cat "$log"
    fail "$1 exited with a failure"
  }
}

cat >"$work/pyramid.off" <<'EOF'
OFF
5 5 0
0 0 0
2 0 0
2 1 0
0 1 0
1 0.5 3
4 3 2 1 0
3 0 1 4
3 1 2 4
3 2 3 4
3 3 0 4
EOF

expected_core='Quillmoor 1.0.0 (10000)
5 vertices, 5 polygons
min 0 0 0
max 2 1 3
normal 0 0 0 -1
saved 5 vertices, 5 polygons'
own_names_line='own Matrix 4 rows, own Polygon 4 corners'
render_line='navigator width 640'

# run PROGRAM EXTRA_LINES...: the output must be the core lines followed by the extra lines.
run() {
  program=$1
  shift
  expected=$expected_core
  for line in "$@"; do
    expected=$(printf '%s\n%s' "$expected" "$line")
  done
  rm -f "$work/saved.off"
  echo "+ $program pyramid.off saved.off"
  output=$("$program" "$work/pyramid.off" "$work/saved.off") || fail "$program exited with $?"
  printf '%s\n' "$output"
  [ "$output" = "$expected" ] || fail "$program printed the above instead of:
$expected"
}

cmake_consumer() {
  folder=$1
  shift
  logged "$work/$folder.configure.log" cmake -S "$consumer" -B "$work/$folder" \
    -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" "$@"
}

gl_entries() {
  grep -E '^(OPENGL|OpenGL|GLUT)_' "$1/CMakeCache.txt" || true
}

echo "== 1. add_subdirectory, render off"
cmake_consumer subdirectory -DQUILLMOOR_ROUTE=subdirectory -DQUILLMOOR_SOURCE="$source"
[ -z "$(gl_entries "$work/subdirectory")" ] || fail "OpenGL or GLUT was looked for:
$(gl_entries "$work/subdirectory")"
if grep -q -i -E 'opengl|glut' "$work/subdirectory.configure.log"; then
  cat "$work/subdirectory.configure.log"
  fail "the configuration mentions OpenGL or GLUT"
fi
targets=$(cmake --build "$work/subdirectory" --target help | sed -n 's/^\.\.\. \([^ ]*\).*/\1/p' |
  grep -v -E '^(all|clean|depend|edit_cache|rebuild_cache|install|install/local|install/strip|list_install_components|[^ ]+\.(o|i|s))$' |
  sort | tr '\n' ' ')
[ "$targets" = "consumer_global_names consumer_own_names quillmoor_core " ] ||
  fail "targets beyond the core library and the consumer: $targets"
echo "targets: $targets"
logged "$work/subdirectory.build.log" cmake --build "$work/subdirectory" -j 4
run "$work/subdirectory/consumer_global_names"
run "$work/subdirectory/consumer_own_names" "$own_names_line"

echo "== 2. cmake --install, find_package(Quillmoor 1 REQUIRED COMPONENTS core render)"
prefix=$work/prefix
logged "$work/install.log" cmake --install "$build" --prefix "$prefix"
if grep -q -E '^-- (Up-to-date|Installing): .*/(app|tests|tools)/' "$work/install.log"; then
  fail "files beyond the library installed: $(grep -E '/(app|tests|tools)/' "$work/install.log")"
fi
cmake_consumer package -DQUILLMOOR_ROUTE=package -DCMAKE_PREFIX_PATH="$prefix"
grep -q "^Quillmoor_DIR:PATH=$prefix/" "$work/package/CMakeCache.txt" ||
  fail "find_package did not take the installed tree: $(grep '^Quillmoor_DIR' "$work/package/CMakeCache.txt")"
[ -n "$(gl_entries "$work/package")" ] || fail "the render component looked for no OpenGL"
logged "$work/package.build.log" cmake --build "$work/package" -j 4
run "$work/package/consumer_global_names" "$render_line"
run "$work/package/consumer_own_names" "$own_names_line" "$render_line"

echo "== 3. pkg-config"
PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name quillmoor.pc)")
export PKG_CONFIG_PATH
echo "+ pkg-config --cflags --libs quillmoor: $(pkg-config --cflags --libs quillmoor)"
# The compiler lines split the flags and the pkg-config answers into words on purpose.
# shellcheck disable=SC2046,SC2086
logged "$work/pc_global.log" "$cxx" -std=c++17 -Wall -Wextra -Werror $flags \
  "$consumer/consumer.cpp" -o "$work/pc_global_names" $(pkg-config --cflags --libs quillmoor)
# shellcheck disable=SC2046,SC2086
logged "$work/pc_own.log" "$cxx" -std=c++17 -Wall -Wextra -Werror $flags -DQUILLMOOR_NO_GLOBAL_NAMES \
  "$consumer/consumer.cpp" -o "$work/pc_own_names" $(pkg-config --cflags --libs quillmoor)
# shellcheck disable=SC2046,SC2086
logged "$work/pc_render.log" "$cxx" -std=c++17 -Wall -Wextra -Werror $flags -DCONSUMER_RENDER \
  "$consumer/consumer.cpp" -o "$work/pc_render" $(pkg-config --cflags --libs quillmoor-render)
run "$work/pc_global_names"
run "$work/pc_own_names" "$own_names_line"
run "$work/pc_render" "$render_line"

echo "== 4. a project with its own common/fail.hpp, mesh/Mesh_object.hpp and algebra/Matrix.hpp"
echo "      first on its include path (find_package, then pkg-config)"
shadowing=$source/tests/package/shadowing
expected_shadowing='library: 5 vertices, 5 polygons, identity(3, 3) 1
user: Matrix of 3 rows, Mesh_object of 2 parts, fail status 3'
run_shadowing() {
  echo "+ $1 pyramid.off"
  output=$("$1" "$work/pyramid.off") || fail "$1 exited with $?"
  printf '%s\n' "$output"
  [ "$output" = "$expected_shadowing" ] || fail "$1 printed the above instead of:
$expected_shadowing"
}
logged "$work/shadowing.configure.log" cmake -S "$shadowing" -B "$work/shadowing" \
  -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" \
  -DCMAKE_PREFIX_PATH="$prefix"
logged "$work/shadowing.build.log" cmake --build "$work/shadowing"
run_shadowing "$work/shadowing/shadowing"
# shellcheck disable=SC2046,SC2086
logged "$work/pc_shadowing.log" "$cxx" -std=c++17 -Wall -Wextra -Werror $flags \
  -I"$shadowing/include" "$shadowing/shadowing.cpp" -o "$work/pc_shadowing" \
  $(pkg-config --cflags --libs quillmoor)
run_shadowing "$work/pc_shadowing"
echo "all four routes built and ran"
