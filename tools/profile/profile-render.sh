#!/usr/bin/env bash
# Profiles the whole chain with callgrind: vardo_render with the default preset and every stage
# on, counting only what runs inside processBlock, then prints the inclusive cost of the top
# functions. Valgrind comes with scripts/install-deps.sh.
#
#   tools/profile/profile-render.sh [BUILD] [extra vardo_render options...]
#
# BUILD is a built tree (default build; a Release build with -g gives line-level detail). The raw
# profile is BUILD/profile/callgrind.out, for callgrind_annotate or KCachegrind.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
shift || true
out="$build/profile"
mkdir -p "$out"

command -v valgrind > /dev/null || { echo "valgrind is missing: run scripts/install-deps.sh" >&2; exit 1; }

# Five seconds of audio at 48 kHz in 128-sample blocks; construction and preparation are left out.
valgrind --tool=callgrind --callgrind-out-file="$out/callgrind.out" \
    --toggle-collect='ZePluginAudioProcessor::processBlock(*' \
    "$build/bench/vardo_render" --preset default --switches all --rate 48000 --block 128 \
    --seconds 5 --warmup 0 "$@" 2> "$out/valgrind.log"

callgrind_annotate --inclusive=yes --threshold=100 "$out/callgrind.out" | head -80
