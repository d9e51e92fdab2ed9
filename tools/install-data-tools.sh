#!/usr/bin/env bash
# Installs the Debian packages used by the model-making tools in tools/models:
# guitar-DI rendering (fluidsynth + the FluidR3 GM soundfont for training, TimGM6mb and
# MuseScore General for the held-out set), the teacher preamps (guitarix
# LV2 plug-ins run by lv2apply), Python with torch/numpy/scipy for training and
# evaluation, Eigen and a compiler for the native trainer/runner, and sox/flac
# for audio file handling. Run as root (or with sudo available). Safe to run again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-packages.sh" \
    fluidsynth fluid-soundfont-gm timgm6mb-soundfont musescore-general-soundfont-small \
    guitarix-lv2 lilv-utils \
    python3 python3-numpy python3-scipy python3-torch \
    libeigen3-dev g++ make sox flac
echo "data tools installed"
