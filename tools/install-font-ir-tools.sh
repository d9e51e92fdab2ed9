#!/usr/bin/env bash
# Installs the Debian packages that the impulse-response and font tools in tools/ need:
# numpy/scipy/matplotlib for the cabinet responses and their plots, fontforge's Python module and
# fontTools for the fonts, and the two font packages the text fonts are derived from.
# Run as root (or with sudo available). Safe to run again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exec "$root/scripts/install-packages.sh" \
    python3-numpy python3-scipy python3-matplotlib \
    python3-fontforge python3-fonttools \
    fonts-texgyre fonts-dejavu-core
