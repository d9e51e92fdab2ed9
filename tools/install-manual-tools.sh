#!/usr/bin/env bash
# Installs the Debian packages that tools/make_manual_images.sh needs: pngquant (fewer colours) and
# optipng (tighter compression) to make the user manual's pictures small, and a virtual display
# for the screenshot tool. Run as root (or with sudo available). Safe to run again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
exec "$root/scripts/install-packages.sh" pngquant optipng xvfb xauth
