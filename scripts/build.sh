#!/usr/bin/env bash
# Configures and builds one tree. Usage: scripts/build.sh <build-dir> [cmake options...]
# VARDO_TARGETS limits the build to some targets (space-separated).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"
shift
jobs="${VARDO_JOBS:-$(nproc)}"

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1

cmake -S "$root" -B "$dir" -G Ninja "$@"
if [ -n "${VARDO_TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$dir" --parallel "$jobs" --target $VARDO_TARGETS
else
    cmake --build "$dir" --parallel "$jobs"
fi
