#!/bin/sh
# Makes the menu icons from the chart itself: the sun standing on the meridian
# mark at noon on midsummer's day, cut square from the chart's own snapshot.
# The icons are committed, so a build needs no ImageMagick; run this again when
# the picture changes.
#   packaging/make-icons.sh [BINARY]   (default: build/release/pelmorin-chart)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
chart=${1:-$here/../build/release/pelmorin-chart}
out=$here/icons
if ! command -v convert >/dev/null 2>&1; then
  echo "make-icons.sh: needs ImageMagick's convert (apt-get install imagemagick)" >&2
  exit 1
fi
if [ ! -x "$chart" ]; then
  echo "make-icons.sh: no chart binary at '$chart'" >&2
  exit 1
fi

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# After one frame the sun sits exactly on the mark (x 324, y 100).
"$chart" --display=headless --at="06-21-2026 12:00:00" --frozen --frames=1 \
  --snapshot="$tmp/chart.png"

# 58 x 24 pixels is square on the 4:3 screen, where a pixel is 2.4 times as tall
# as wide. Enlarge without blurring first, then shrink by averaging, so the big
# icons stay crisp and the small ones keep the thin lines as faint strokes.
convert "$tmp/chart.png" -crop 58x24+295+88 +repage -filter point -resize 580x580! \
  "$tmp/square.png"
mkdir -p "$out"
for size in 16 32 48 64 128 192 256 512; do
  convert "$tmp/square.png" -filter box -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "PNG24:$out/pelmorin-chart-$size.png"
done
# For a home screen that cuts its own shape (a circle, a rounded square): the
# chart well inside the middle 80 %, on the chart's own black out to the edges.
convert "$tmp/square.png" -filter box -resize 368x368 -background black -gravity center \
  -extent 512x512 -strip -define png:exclude-chunks=date,time \
  "PNG24:$out/pelmorin-chart-maskable-512.png"
echo "icons written to $out"
