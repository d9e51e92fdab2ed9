#!/usr/bin/env bash
# Installs the Debian packages that the impulse-response and font tools in tools/ need:
# numpy/scipy/matplotlib for the cabinet responses and their plots, fontforge's Python module and
# fontTools for the fonts, and the two font packages the text fonts are derived from.
# Run as root (or with sudo available). Safe to run again.
set -euo pipefail

packages=(
    python3-numpy python3-scipy python3-matplotlib
    python3-fontforge python3-fonttools
    fonts-texgyre fonts-dejavu-core
)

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
