#!/usr/bin/env bash
# Renders desktop/icons/pressmill.svg to the PNG sizes of the hicolor theme,
# committed beside it (desktop/icons/<size>.png), so building needs no SVG
# renderer. Run again after changing the SVG. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../desktop/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" pressmill.svg -o "$size.png"
done
