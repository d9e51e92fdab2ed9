#!/usr/bin/env bash
# Installs the Debian packages that tools/make_manual_images.sh needs to make the user manual's
# pictures small: pngquant (fewer colours) and optipng (tighter compression). Run as root (or with
# sudo available). Safe to run again.
set -euo pipefail

packages=(pngquant optipng xvfb xauth)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
