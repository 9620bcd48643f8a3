#!/usr/bin/env bash
# The layer check itself: on a copy of the sources it passes, each wrong
# include planted in the copy makes it fail, naming the file, and each
# right one planted leaves it passing.
#   tests/include_layers_test.sh SOURCE_DIR LAYERS_FILE
set -uo pipefail
source_dir=$(realpath "$1")
layers_file=$(realpath "$2")
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT

(cd "$source_dir" && find . -path ./build -prune -o -path ./.git -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' \) -exec cp --parents -t "$copy" {} +)

failures=0
if ! "$source_dir/tests/include_layers.sh" "$copy" "$layers_file" >/dev/null 2>&1; then
  echo "the check fails on the sources as they are" >&2
  failures=$((failures + 1))
fi

# file | line planted at its top
plants=(
  'platform/numbers.cpp|#include "sky/ecliptic.h"'
  'platform/numbers.cpp|#include "app/frame_loop.h"'
  'time/sky_angles.cpp|#include "sky/ecliptic.h"'
  'sky/ecliptic.cpp|#include "app/frame_loop.h"'
  'app/frame_loop.cpp|#include "options/messages.h"'
  'options/messages.cpp|#include <SDL.h>'
  'present/headless_presenter.cpp|#include "output/png_snapshot.h"'
  'present/terminal/cells.cpp|#include "present/scale/scaler.h"'
  'output/png_snapshot.cpp|#include "program/command_line.h"'
  'present/web/web_chart.cpp|#include "present/headless_presenter.h"'
  # The pace is headers alone, and the page's: nothing of present/ or the system.
  'present/pace/key_queue.h|#include "present/presenter.h"'
  'present/pace/frame_pacer.h|#include <poll.h>'
  'stray/thing.cpp|#include "platform/numbers.h"'
  # In angle brackets, or found beside the file, in any layer: an upward
  # include that compiles and links all the same.
  'present/terminal/cells.cpp|#include <present/window/scaler.h>'
  'output/gif_recorder.cpp|#include <program/outputs.h>'
  'present/terminal/cells.cpp|#include "../window/scaler.h"'
  'present/window/scaler.cpp|#  include  <present/terminal/cells.h>'
  'sky/ecliptic.cpp|#include <app/frame_loop.h>'
  'platform/numbers_test.cpp|#include <program/outputs.h>'
)
for plant in "${plants[@]}"; do
  file=${plant%%|*}
  line=${plant#*|}
  mkdir -p "$copy/$(dirname "$file")"
  saved=$(mktemp)
  [[ -f $copy/$file ]] && cp "$copy/$file" "$saved"
  { echo "$line"; cat "$saved"; } >"$copy/$file"
  if "$source_dir/tests/include_layers.sh" "$copy" "$layers_file" 2>"$copy/said" >/dev/null; then
    echo "planted in $file, passed: $line" >&2
    failures=$((failures + 1))
  elif ! grep -q "$file" "$copy/said"; then
    echo "planted in $file, failed without naming it: $(cat "$copy/said")" >&2
    failures=$((failures + 1))
  fi
  if [[ -s $saved ]]; then cp "$saved" "$copy/$file"; else rm -f "$copy/$file"; fi
  rm -f "$saved"
done

# Includes a layer may have, however written, pass.
allowed=(
  'present/terminal/cells.cpp|#include <platform/numbers.h>'
  'present/terminal/cells.cpp|#include "cells.h"'
  'output/gif_recorder.cpp|#include <png.h>'
)
for plant in "${allowed[@]}"; do
  file=${plant%%|*}
  line=${plant#*|}
  saved=$(mktemp)
  cp "$copy/$file" "$saved"
  { echo "$line"; cat "$saved"; } >"$copy/$file"
  if ! "$source_dir/tests/include_layers.sh" "$copy" "$layers_file" 2>"$copy/said" >/dev/null; then
    echo "allowed in $file, failed: $line: $(cat "$copy/said")" >&2
    failures=$((failures + 1))
  fi
  cp "$saved" "$copy/$file"
  rm -f "$saved"
done

# The new folder's own file, left by the last plant, must not remain.
rmdir "$copy/stray" 2>/dev/null
if ((failures > 0)); then
  echo "$failures wrong result(s) of the layer check" >&2
  exit 1
fi
echo "the layer check passes the sources and fails every planted include"
