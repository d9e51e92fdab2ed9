#!/usr/bin/env bash
# Makes the user manual's pictures, resources/manual/manual-*.png, with the editor screenshot tool
# (tools/screenshots, its --manual mode: the editor at 806 x 620 with the Default preset loaded,
# as a player sees it at a first start, each picture cut to what its section shows), then makes
# them small: pngquant down to a palette, optipng for the compression.
# Usage: tools/make_manual_images.sh [BUILD_DIR]   (default build; built here if needed)
# Needs tools/install-manual-tools.sh (which it runs) and the build dependencies.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
out="$root/resources/manual"

"$root/tools/install-manual-tools.sh"
VARDO_TARGETS="vardo_editor_screenshots" "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Release

shots="$(mktemp -d)"
trap 'rm -rf "$shots"' EXIT
xvfb-run -a -s "-screen 0 2000x1500x24" "$build/tools/screenshots/vardo_editor_screenshots" --manual "$shots"

mkdir -p "$out"
rm -f "$out"/manual-*.png
for picture in "$shots"/*.png; do
    target="$out/manual-$(basename "$picture")"
    # At a lower quality the palette loses the dim colour of a switched-off power button, which
    # then reads grey; the pictures must show what the window shows.
    pngquant --force --strip --speed 1 --quality 90-100 --output "$target" "$picture"
    optipng -quiet -o5 -strip all "$target"
done
ls -l "$out"/manual-*.png
