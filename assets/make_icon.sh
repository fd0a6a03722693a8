#!/usr/bin/env bash
# Renders tickwell.svg into the shipped pictures: tickwell.ico (16, 24, 32,
# 48, 64 and 256 pixels, for the Windows window icon), tickwell.png (256
# pixels, for the Linux desktop entry) and tickwell-64.png (the window's own
# icon on Linux). Needs ImageMagick's convert. Run it
# after changing the SVG and commit the results.
set -euo pipefail
cd "$(dirname "$0")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sizes=(16 24 32 48 64 256)
# Drawn once at full size, then scaled down with a sharp filter for each frame.
convert -background none tickwell.svg -depth 8 "PNG32:$work/full.png"
frames=()
for size in "${sizes[@]}"; do
  convert "$work/full.png" -filter Lanczos -resize "${size}x${size}" -depth 8 \
    +set date:create +set date:modify -define png:exclude-chunks=date,time \
    "PNG32:$work/$size.png"
  frames+=("$work/$size.png")
done
convert "${frames[@]}" tickwell.ico
cp "$work/256.png" tickwell.png
cp "$work/64.png" tickwell-64.png
identify tickwell.ico tickwell.png tickwell-64.png
