#!/usr/bin/env bash
# Each layer includes only from itself and the layers below it, and the core
# includes no header beyond the C++ standard library: a wrong include fails
# here even where it happens to link.
#   tests/include_layers.sh SOURCE_DIR
set -uo pipefail
cd "${1:-$(dirname "$0")/..}"

core='platform/|time/|sky/|app/chart_state\.h|app/frame_loop\.h'
failures=0

# check FILES_GLOB ALLOWED_REGEX: every quoted include of the files matches.
check() {
  local allowed=$1
  shift
  local file line target
  for file in "$@"; do
    [[ -f $file ]] || continue
    case $file in *_test.cpp | *_fuzzer.cpp) local extra='|tests/support/' ;; *) local extra='' ;; esac
    while IFS= read -r line; do
      target=${line#*\"}
      target=${target%%\"*}
      if ! [[ $target =~ ^($allowed$extra) ]]; then
        echo "$file includes \"$target\", which its layer may not" >&2
        failures=$((failures + 1))
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file")
  done
}

shopt -s nullglob
core_files=(platform/* time/* sky/* app/chart_state.h app/frame_loop*)
check "$core" "${core_files[@]}"
options='app/option_values\.h|app/messages\.h'
check "$core|$options" app/option_values* app/messages*
check "$core|present/[^/]+$" present/*.h present/*.cpp
check "$core|present/[^/]+$|present/terminal/" present/terminal/*
check "$core|present/[^/]+$|present/window/" present/window/*
check "$core|$options|present/frame_pacer\.h|present/key_queue\.h|present/web/" present/web/*.h present/web/*.cpp

# The core's own code (not its tests) needs nothing outside the standard
# library: no header with a ".h" or a folder in its name.
for file in "${core_files[@]}"; do
  case $file in *_test.cpp | *_fuzzer.cpp) continue ;; esac
  while IFS= read -r line; do
    echo "$file includes $line: the core uses the C++ standard library only" >&2
    failures=$((failures + 1))
  done < <(grep -oE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<[^>]*(\.h|/)[^>]*>' "$file")
done

# The page's own logic builds natively too: only its glue reaches emscripten.
for file in present/web/*.h present/web/*.cpp; do
  case $file in present/web/page_glue.cpp | *_test.cpp | *_fuzzer.cpp) continue ;; esac
  while IFS= read -r line; do
    echo "$file includes $line: only present/web/page_glue.cpp may reach beyond the standard library" >&2
    failures=$((failures + 1))
  done < <(grep -oE '^[[:space:]]*#[[:space:]]*include[[:space:]]*<[^>]*(\.h|/)[^>]*>' "$file")
done

if ((failures > 0)); then
  echo "$failures include(s) across the layers" >&2
  exit 1
fi
echo "every include stays within its layer"
