#!/usr/bin/env bash
# Installs the Debian packages of the comparison with guitarix's LV2 plug-ins: the plug-ins, lilv
# and libsndfile for the chain host, and what builds it. Run as root (or with sudo available).
# Safe to run again.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
"$root/scripts/install-packages.sh" \
    guitarix-lv2 lilv-utils liblilv-dev lv2-dev libsndfile1-dev cmake ninja-build g++ pkg-config
echo "comparison tools installed"
