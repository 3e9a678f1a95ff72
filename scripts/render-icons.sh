#!/usr/bin/env bash
# Renders the program icon's PNG sizes from its SVG drawing. The PNGs are kept
# in the repository, so building Folivo needs no SVG renderer; run this after
# changing desktop/icons/folivo.svg (needs rsvg-convert, package librsvg2-bin).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$here/desktop/icons/${size}x${size}"
  rsvg-convert -w "$size" -h "$size" "$here/desktop/icons/folivo.svg" -o "$here/desktop/icons/${size}x${size}/folivo.png"
done
# The help's contents page shows the icon too.
cp "$here/desktop/icons/128x128/folivo.png" "$here/docs/help/folivo.png"
