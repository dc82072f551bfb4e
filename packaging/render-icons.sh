#!/usr/bin/env bash
# Renders the PNG icons from nxr4cal.svg; run it after changing the drawing and commit the result.
# Menus that cannot draw SVG take the 48x48 one, which the icon theme requires.
set -euo pipefail
cd "$(dirname "$0")"

if ! command -v rsvg-convert >/dev/null; then
  echo "render-icons: needs rsvg-convert (sudo apt install librsvg2-bin)" >&2
  exit 1
fi
for size in 48 256; do
  rsvg-convert -w "$size" -h "$size" nxr4cal.svg -o "nxr4cal-$size.png"
  echo "nxr4cal-$size.png"
done
