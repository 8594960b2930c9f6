#!/usr/bin/env bash
# Draws the application icon and writes every bundle icon file next to this
# script: 32x32.png, 128x128.png, 128x128@2x.png, icon.png (512 px) and
# icon.ico (16, 24, 32, 48, 64 and 128 px as 32-bit bitmaps, 256 px as PNG,
# the 16 px image first).
#
# The design: a rounded square shaded in teal, lighter at the top, a white
# envelope in the middle and a small lime-green dot at the envelope's upper
# right corner. Everything is drawn once on a 1024 px canvas and scaled down.
#
# Needs ImageMagick's `convert` and python3. Run it again after changing the
# drawing and commit the files it writes.
set -euo pipefail
here=$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

teal_top='#5fe0d0'
teal_bottom='#0c6b66'
flap='#0f7f78'
lime='#a6e22e'
ring='#127a73'

# The tile: a vertical teal gradient cut to a rounded square.
convert -size 1024x1024 "gradient:${teal_top}-${teal_bottom}" \
    \( -size 1024x1024 xc:black -fill white -draw "roundrectangle 56,56 967,967 212,212" \) \
    -alpha off -compose CopyOpacity -composite \
    "$work/tile.png"

# The envelope (body and flap) and the dot at its upper right corner.
convert "$work/tile.png" -compose Over \
    -fill white -stroke none -draw "roundrectangle 224,320 800,720 56,56" \
    -fill none -stroke "$flap" -strokewidth 40 -draw "stroke-linecap round stroke-linejoin round polyline 276,372 512,548 748,372" \
    -fill "$lime" -stroke "$ring" -strokewidth 24 -draw "circle 792,326 792,404" \
    "$work/master.png"

scale() {  # scale SIZE OUT
    convert "$work/master.png" -filter Lanczos -resize "$1x$1" -channel A -fx "u<0.012?0:u" +channel -strip "PNG32:$2"
}

scale 32 "$here/32x32.png"
scale 128 "$here/128x128.png"
scale 256 "$here/128x128@2x.png"
scale 512 "$here/icon.png"

for size in 16 24 32 48 64 128; do
    convert "$work/master.png" -filter Lanczos -resize "${size}x${size}" -channel A -fx "u<0.012?0:u" +channel -depth 8 "RGBA:$work/ico-$size.rgba"
done
scale 256 "$work/ico-256.png"

python3 "$here/pack_ico.py" "$here/icon.ico" "$work" 16 24 32 48 64 128 256
