#!/usr/bin/env bash
# Each layer's folder includes only from itself and the layers below it,
# whether in quotes or angle brackets, and a standard-only layer's own code
# includes no header beyond the C++ standard library: a wrong include fails
# here even where it happens to link or compile. The
# layers and what each reaches come from the build (BUILD/layers.txt, written
# by cmake/layers.cmake), so the order is written once.
#   tests/include_layers.sh SOURCE_DIR LAYERS_FILE
set -uo pipefail
source_dir=$1
layers_file=$(realpath "$2")
cd "$source_dir" || exit 2

failures=0
fail() {
  echo "$*" >&2
  failures=$((failures + 1))
}

# in_list WORD WORDS...: WORD is one of WORDS.
in_list() {
  local word=$1 each
  shift
  for each in "$@"; do [[ $each == "$word" ]] && return 0; done
  return 1
}

shopt -s nullglob
# The project's own top folders: an include naming one of them (or a file
# that is there), in quotes or angle brackets, is an include of a layer.
declare -A project_top=([tests]=1 [bench]=1)
while read -r _ folder _; do
  [[ -n ${folder:-} ]] && project_top[${folder%%/*}]=1
done <"$layers_file"

declare -A layer_folder=()
while read -r kind folder _ rest; do
  [[ -n ${kind:-} ]] || continue
  reach=${rest%% : *}
  test_reach="${rest#* : } tests/support"
  layer_folder[$folder]=1
  read -ra reach_words <<<"$reach"
  read -ra test_words <<<"$test_reach"
  for file in "$folder"/*.h "$folder"/*.cpp; do
    testing=false
    case $file in *_test.cpp | *_fuzzer.cpp) testing=true ;; esac
    if $testing; then allowed=("${test_words[@]}"); else allowed=("${reach_words[@]}"); fi
    while IFS= read -r line; do
      line=${line#*include}
      line=${line#"${line%%[<\"]*}"}
      quote=${line:0:1}
      target=${line:1}
      if [[ $quote == '"' ]]; then target=${target%%\"*}; else target=${target%%>*}; fi
      close='>'
      [[ $quote == '"' ]] && close='"'
      shown=$quote$target$close
      # A quoted include is looked for beside the file first.
      if [[ $quote == '"' && -f $folder/$target ]]; then
        target=$(realpath -m --relative-to=. "$folder/$target")
      fi
      if [[ -n ${project_top[${target%%/*}]:-} || -f $target ]]; then
        in_list "${target%/*}" "${allowed[@]}" || in_list "$target" "${allowed[@]}" ||
          fail "$file includes $shown, which the $folder layer may not"
      elif [[ $quote == '"' ]]; then
        fail "$file includes $shown, which is in no layer"
      elif [[ $kind == standard-only ]] && ! $testing && [[ $target == */* || $target == *.h ]]; then
        fail "$file includes $shown: the $folder layer uses the C++ standard library only"
      fi
    done < <(grep -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "$file")
  done
done <"$layers_file"

# Every source file belongs to a layer, so that none escapes the check; the
# tests, the benchmarks and the browser glue sit over everything.
while IFS= read -r file; do
  folder=${file%/*}
  case $folder/ in tests/* | bench/* | present/web/glue/*) continue ;; esac
  [[ -n ${layer_folder[$folder]:-} ]] || fail "$file is in no layer's folder"
done < <(find . -path ./build -prune -o -path './.git' -prune -o \
  -type f \( -name '*.cpp' -o -name '*.h' \) -printf '%P\n' | grep '/')

if ((failures > 0)); then
  echo "$failures include(s) across the layers" >&2
  exit 1
fi
echo "every include stays within its layer"
