#!/usr/bin/env bash
# Renders the PNG icons and the Windows icon from nxr4cal.svg; run it after changing the
# drawing and commit the result.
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

# The Windows icon: the sizes Explorer, the task bar and the title bar ask for, each stored
# as PNG (read by every Windows since Vista), so the file stays small.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for size in 16 20 24 32 40 48 64 256; do
  rsvg-convert -w "$size" -h "$size" nxr4cal.svg -o "$work/$size.png"
done
python3 - "$work" nxr4cal.ico <<'PY'
import struct, sys, pathlib
work, out = pathlib.Path(sys.argv[1]), sys.argv[2]
sizes = [16, 20, 24, 32, 40, 48, 64, 256]
pictures = [(work / f"{s}.png").read_bytes() for s in sizes]
offset = 6 + 16 * len(sizes)
entries = b""
for s, data in zip(sizes, pictures):
    entries += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
    offset += len(data)
pathlib.Path(out).write_bytes(struct.pack("<HHH", 0, 1, len(sizes)) + entries + b"".join(pictures))
PY
echo nxr4cal.ico
