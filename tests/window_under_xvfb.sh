#!/bin/sh
# The chart in a real window on a virtual display: it opens, draws frames,
# writes its snapshot and exits cleanly, and what the display shows while it
# runs is not just black. Skipped (77) where there is no virtual display.
#   tests/window_under_xvfb.sh CHART_BINARY
chart="$1"
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed; skipping" >&2
  exit 77
fi
if [ ! -x "$chart" ]; then
  echo "no chart binary at '$chart'" >&2
  exit 1
fi
if ! command -v import >/dev/null 2>&1 || ! command -v convert >/dev/null 2>&1; then
  echo "imagemagick (import, convert) is not installed; skipping" >&2
  exit 77
fi
if ! command -v xdotool >/dev/null 2>&1; then
  echo "xdotool is not installed; skipping" >&2
  exit 77
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A cross build's chart runs through its emulator (PELMORIN_CHART_EMULATOR,
# its words separated by blanks).
if [ -n "${PELMORIN_CHART_EMULATOR:-}" ]; then
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "$PELMORIN_CHART_EMULATOR" "$chart" >"$tmp/chart"
  chmod +x "$tmp/chart"
  chart=$tmp/chart
fi
screen="-screen 0 1280x960x24"
at="06-21-2026 12:00:00"

SDL_AUDIODRIVER=dummy xvfb-run -a -s "$screen" "$chart" --display=window \
  --windowed --at="$at" --frozen --frames=30 --snapshot="$tmp/w.png" --record="$tmp/w.gif"
status=$?
if [ "$status" -ne 0 ]; then
  echo "the windowed chart exited with $status" >&2
  exit 1
fi
if [ ! -s "$tmp/w.png" ]; then
  echo "the windowed chart wrote no snapshot" >&2
  exit 1
fi
# Its recording: 30 frames at the 60 a second assumed for a display's own
# pace are 15 images, the last of them the snapshot.
images=$(identify "$tmp/w.gif" 2>/dev/null | wc -l)
if [ "$images" -ne 15 ]; then
  echo "the windowed chart's recording has $images images, not 15" >&2
  exit 1
fi
convert "$tmp/w.gif" -coalesce -delete 0--2 "$tmp/w-last.png"
differ=$(compare -metric AE "$tmp/w-last.png" "$tmp/w.png" null: 2>&1)
if [ "$differ" != "0" ]; then
  echo "the recording's last image is not the snapshot ($differ pixels differ)" >&2
  exit 1
fi

# The chart and the screenshot share one display; the shot comes from the
# display itself, not the chart's own snapshot.
SDL_AUDIODRIVER=dummy CHART="$chart" AT="$at" OUT="$tmp" \
  xvfb-run -a -s "$screen" sh -c '
    "$CHART" --display=window --windowed --at="$AT" --frozen --frames=400 &
    pid=$!
    # The window, then the first frame drawn in it.
    timeout 20 xdotool search --sync --onlyvisible --name "pelmorin chart" >/dev/null
    for _ in $(seq 100); do
      import -window root "$OUT/shot.png"
      shot=$?
      [ "$(convert "$OUT/shot.png" -format "%[fx:int(255*maxima)]" info:)" -gt 0 ] && break
      sleep 0.05
    done
    wait $pid
    chart=$?
    echo "$shot $chart" >"$OUT/status"
  '
read -r shot chart_status <"$tmp/status" || { echo "the screenshot run did not finish" >&2; exit 1; }
if [ "$shot" -ne 0 ] || [ ! -s "$tmp/shot.png" ]; then
  echo "no screenshot could be taken" >&2
  exit 1
fi
if [ "$chart_status" -ne 0 ]; then
  echo "the chart under the screenshot exited with $chart_status" >&2
  exit 1
fi
# The brightest channel value in a part of an image; 0 means all black.
brightest() {
  convert "$1" -crop "$2" +repage -format '%[fx:int(255*maxima)]' info:
}
lit=$(brightest "$tmp/shot.png" 1280x960+0+0)
if [ "${lit:-0}" -eq 0 ]; then
  echo "the screen was all black while the chart ran" >&2
  exit 1
fi

# How many pixels of an image are near one colour.
pixels_of() {
  convert "$1" -fuzz 10% -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:int(mean*w*h)]' info:
}

# Full-screen on a 16:9 display: the 4:3 picture (1200 x 900) sits in the
# middle with black bars of 200 pixels left and right. At 16 bits a pixel the
# window surface is in a format the picture is converted into.
for depth in 24 16; do
  SDL_AUDIODRIVER=dummy CHART="$chart" AT="$at" OUT="$tmp" DEPTH="$depth" \
    xvfb-run -a -s "-screen 0 1600x900x$depth" sh -c '
      "$CHART" --display=window --at="$AT" --frozen --frames=300 &
      pid=$!
      timeout 20 xdotool search --sync --onlyvisible --name "pelmorin chart" >/dev/null
      # Full-screen once the picture fills the middle of the screen.
      for _ in $(seq 100); do
        import -window root "$OUT/full$DEPTH.png"
        [ "$(convert "$OUT/full$DEPTH.png" -crop 1200x900+200+0 -format "%[fx:int(255*maxima)]" info:)" -gt 0 ] && break
        sleep 0.05
      done
      wait $pid
    '
  full="$tmp/full$depth.png"
  if [ ! -s "$full" ]; then
    echo "no full-screen screenshot could be taken at depth $depth" >&2
    exit 1
  fi
  left=$(brightest "$full" 200x900+0+0)
  right=$(brightest "$full" 200x900+1400+0)
  middle=$(brightest "$full" 1200x900+200+0)
  if [ "${left:-1}" -ne 0 ] || [ "${right:-1}" -ne 0 ]; then
    echo "full-screen at depth $depth: the side bars are not black (left $left, right $right)" >&2
    exit 1
  fi
  if [ "${middle:-0}" -eq 0 ]; then
    echo "full-screen at depth $depth: nothing was drawn between the bars" >&2
    exit 1
  fi
  # The scale is light magenta and some text yellow; nothing in the chart is
  # light cyan, which yellow would turn into with red and blue swapped.
  magenta=$(pixels_of "$full" "#FF55FF")
  yellow=$(pixels_of "$full" "#FFFF55")
  cyan=$(pixels_of "$full" "#55FFFF")
  if [ "${magenta:-0}" -lt 1000 ] || [ "${yellow:-0}" -lt 1000 ] || [ "${cyan:-1}" -ne 0 ]; then
    echo "full-screen at depth $depth: colours are off (magenta $magenta, yellow $yellow," \
      "light cyan $cyan pixels)" >&2
    exit 1
  fi
done
if [ -n "$KEEP_SHOT" ]; then cp "$tmp/shot.png" "$tmp/full24.png" "$tmp/full16.png" "$KEEP_SHOT"/; fi
echo "window ok: snapshot and recording written, windowed and full-screen screens drawn"
