#!/usr/bin/env bash
# Renders the program's PNG icons from its SVG, for the hicolor icon theme. The PNGs are kept in
# the repository, so the build needs no SVG renderer; run this after changing the SVG and commit
# what it writes. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
icons="$root/packaging/icons"
id=io.github.tallowmere.Tallowmere
for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$icons/${size}x${size}"
    rsvg-convert --width "$size" --height "$size" "$icons/$id.svg" --output "$icons/${size}x${size}/$id.png"
done
echo "Rendered $icons/*/$id.png"
