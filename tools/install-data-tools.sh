#!/bin/sh
# Installs the Debian packages used by the model-making tools in tools/models:
# guitar-DI rendering (fluidsynth + the FluidR3 GM soundfont for training, TimGM6mb and
# MuseScore General for the held-out set), the teacher preamps (guitarix
# LV2 plug-ins run by lv2apply), Python with torch/numpy/scipy for training and
# evaluation, Eigen and a compiler for the native trainer/runner, and sox/flac
# for audio file handling. Safe to run more than once. Must run as root.
set -eu
export DEBIAN_FRONTEND=noninteractive
PKGS="fluidsynth fluid-soundfont-gm timgm6mb-soundfont musescore-general-soundfont-small \
guitarix-lv2 lilv-utils \
python3 python3-numpy python3-scipy python3-torch \
libeigen3-dev g++ make sox flac"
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
echo "data tools installed:$PKGS"
