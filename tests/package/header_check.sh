#!/bin/sh
# Every public header as a program outside the project sees it (<quillmoor/...> from the build
# tree's include folder): it compiles on its own with -Wall -Wextra -Werror, with the library's
# names global and with QUILLMOOR_NO_GLOBAL_NAMES, and it defines no macro (version.hpp only
# its version macros).
# Arguments: source folder, build folder, C++ compiler.
set -eu
source=$1
build=$2
cxx=$3
include=$build/include
work=$(mktemp -d /tmp/quillmoor_headers_XXXXXX)
trap 'rm -rf "$work"' EXIT

cd "$include"
headers=$(find -L quillmoor -name '*.hpp' | sort)
[ -n "$headers" ] || {
  echo "FAIL: no header under $include/quillmoor"
  exit 1
}

# One check per header, four at a time; each prints FAIL lines for what it finds.
printf '%s\n' $headers | xargs -P 4 -I '{}' sh -c '
  header=$1 cxx=$2 include=$3 source=$4 work=$5
  unit=$work/$(echo "$header" | tr / _).cpp
  printf "#include <%s>\n" "$header" >"$unit"
  for names in "" -DQUILLMOOR_NO_GLOBAL_NAMES; do
    "$cxx" -std=c++17 -Wall -Wextra -Werror $names -fsyntax-only -I"$include" \
      -I"$include/quillmoor" "$unit" 2>"$unit.log" ||
      { echo "FAIL: $header does not compile on its own ${names:+with $names}"; cat "$unit.log"; }
  done
  # Macros defined in the library'"'"'s own files, from the line markers of the preprocessed text.
  macros=$("$cxx" -std=c++17 -E -dD -I"$include" -I"$include/quillmoor" "$unit" |
    awk -v source="\"$source/" -v generated="\"$include/" "
      /^# [0-9]+ \"/ { file = \$3 }
      /^#define / && (index(file, source) == 1 || index(file, generated) == 1) { print \$2 }" |
    sort -u | tr "\n" " ")
  allowed=""
  [ "$header" = quillmoor/version.hpp ] && allowed="QUILLMOOR_VERSION QUILLMOOR_VERSION_MAJOR QUILLMOOR_VERSION_MINOR QUILLMOOR_VERSION_PATCH QUILLMOOR_VERSION_STRING "
  [ "$macros" = "$allowed" ] || echo "FAIL: $header defines macros: $macros"
  echo "checked $header"
' sh '{}' "$cxx" "$include" "$(cd "$source" && pwd -P)" "$work" >"$work/report"
cat "$work/report"
! grep -q '^FAIL' "$work/report"
