#!/bin/sh
# Installs the Debian packages of the comparison with guitarix's LV2 plug-ins: the plug-ins, lilv
# and libsndfile for the chain host, and what builds it. Safe to run more than once. Must run as
# root (or through sudo).
set -eu
export DEBIAN_FRONTEND=noninteractive
PKGS="guitarix-lv2 lilv-utils liblilv-dev lv2-dev libsndfile1-dev cmake ninja-build g++ pkg-config"
missing=""
for p in $PKGS; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    apt-get update
    apt-get install -y --no-install-recommends $missing
fi
echo "comparison tools installed:$PKGS"
