#!/bin/sh
# The chart in a real window on a virtual display: it opens, draws frames,
# writes its snapshot and exits cleanly, and what the display shows while it
# runs is not just black. Skipped (77) where there is no virtual display.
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

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
screen="-screen 0 1280x960x24"
at="06-21-2026 12:00:00"

SDL_AUDIODRIVER=dummy xvfb-run -a -s "$screen" "$chart" --display=window \
  --windowed --at="$at" --frozen --frames=30 --snapshot="$tmp/w.png"
status=$?
if [ "$status" -ne 0 ]; then
  echo "the windowed chart exited with $status" >&2
  exit 1
fi
if [ ! -s "$tmp/w.png" ]; then
  echo "the windowed chart wrote no snapshot" >&2
  exit 1
fi

# The chart and the screenshot share one display; the shot comes from the
# display itself, not the chart's own snapshot.
SDL_AUDIODRIVER=dummy CHART="$chart" AT="$at" OUT="$tmp" \
  xvfb-run -a -s "$screen" sh -c '
    "$CHART" --display=window --windowed --at="$AT" --frozen --frames=400 &
    pid=$!
    sleep 2
    import -window root "$OUT/shot.png"
    shot=$?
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

# Full-screen on a 16:9 display: the 4:3 picture (1200 x 900) sits in the
# middle with black bars of 200 pixels left and right.
SDL_AUDIODRIVER=dummy CHART="$chart" AT="$at" OUT="$tmp" \
  xvfb-run -a -s "-screen 0 1600x900x24" sh -c '
    "$CHART" --display=window --at="$AT" --frozen --frames=300 &
    pid=$!
    sleep 2
    import -window root "$OUT/full.png"
    wait $pid
  '
if [ ! -s "$tmp/full.png" ]; then
  echo "no full-screen screenshot could be taken" >&2
  exit 1
fi
left=$(brightest "$tmp/full.png" 200x900+0+0)
right=$(brightest "$tmp/full.png" 200x900+1400+0)
middle=$(brightest "$tmp/full.png" 1200x900+200+0)
if [ "${left:-1}" -ne 0 ] || [ "${right:-1}" -ne 0 ]; then
  echo "full-screen: the side bars are not black (left $left, right $right)" >&2
  exit 1
fi
if [ "${middle:-0}" -eq 0 ]; then
  echo "full-screen: nothing was drawn between the bars" >&2
  exit 1
fi
if [ -n "$KEEP_SHOT" ]; then cp "$tmp/shot.png" "$tmp/full.png" "$KEEP_SHOT"/; fi
echo "window ok: snapshot written, windowed and full-screen screens drawn"
