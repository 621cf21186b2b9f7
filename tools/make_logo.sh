#!/usr/bin/env bash
# Draws the application's logo (assets/images/zovare_vova.png): a calm mark of two soft
# hills under a rising sun inside a rounded square, in the theme's indigo and violet.
# Needs ImageMagick; the PNG is committed, so this only runs when the artwork changes.
# Drawn at 512 px and kept at 320: the largest place it is shown is 160 px on a 2x screen,
# and every pixel more is decoded at each start.
set -euo pipefail
out="${1:-$(dirname "$0")/../assets/images/zovare_vova.png}"
size=512
convert -size ${size}x${size} xc:none \
  \( -size ${size}x${size} gradient:'#6B73FF-#8B5CF6' \
     \( -size ${size}x${size} xc:none -fill white -draw "roundrectangle 16,16 495,495 112,112" \) \
     -compose DstIn -composite \) -compose Over -composite \
  -fill 'rgba(255,255,255,0.95)' -draw "circle 300,250 300,190" \
  -fill 'rgba(255,255,255,0.55)' -draw "ellipse 150,520 260,170 0,360" \
  -fill 'rgba(255,255,255,0.80)' -draw "ellipse 400,560 280,190 0,360" \
  \( -size ${size}x${size} xc:none -fill white -draw "roundrectangle 16,16 495,495 112,112" \) \
  -compose DstIn -composite \
  -resize 320x320 -depth 8 -strip "PNG32:$out"
echo "wrote $out"
