#!/usr/bin/env bash
# Puts VARDO and a comparable chain of guitarix's LV2 plug-ins (amplifier, cabinet, stereo chorus,
# stereo delay, stereo reverb) side by side: the same DI signal, 48 kHz, 128-sample blocks, one
# thread each, runs taken in turn (VARDO, guitarix, VARDO, ...). Prints each run's real-time
# factor, the medians and the median of the pairwise ratios.
#
#   tools/compare/compare-guitarix.sh [BUILD]       BUILD: a built tree with vardo_render (default build)
#
# Environment: RUNS (default 5), CPU (a core to pin every run to, e.g. 7), LENGTH (signal seconds,
# default 30), BLOCK (default 128). Needs tools/compare/install-compare-tools.sh once.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="$build/compare"
runs="${RUNS:-5}"
seconds="${LENGTH:-30}"
block="${BLOCK:-128}"
rate=48000
pin=()
if [ -n "${CPU:-}" ]; then
    pin=(taskset -c "$CPU")
fi

render="$build/bench/vardo_render"
[ -x "$render" ] || { echo "no $render: build the tree first" >&2; exit 1; }

cmake -S "$root/tools/compare" -B "$out/host" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$out/host" > /dev/null
host="$out/host/lv2_chain_host"

# The DI signal: vardo_render's plucked-guitar test signal, written once.
"$render" --rate "$rate" --seconds "$seconds" --write-input "$out/di.wav" --warmup 0 > /dev/null

g=http://guitarix.sourceforge.net/plugins
guitarix=("$g/gx_amp#GUITARIX" "$g/gx_cabinet#CABINET" "$g/gx_chorus_stereo#_chorus_stereo"
          "$g/gx_delay_stereo#_delay_stereo" "$g/gx_reverb_stereo#_reverb_stereo")
# VARDO's comparable chain: the default preset (amplifier, cabinet, low and high cut) with the
# stereo chorus, the delay and the reverb switched on.
vardo=(--preset default --set isChorusOn=1 --set isChorusMonoStereo=2 --set isDelayOn=1 --set isReverbOn=1)

factor() { sed -n 's/.*realtime_factor=\([0-9.e+-]*\).*/\1/p'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

vardoRuns=() ; gxRuns=() ; ratios=()
for ((i = 1; i <= runs; ++i)); do
    v=$("${pin[@]}" "$render" --input "$out/di.wav" --block "$block" "${vardo[@]}" | factor)
    x=$("${pin[@]}" "$host" --rate "$rate" --block "$block" --input "$out/di.wav" "${guitarix[@]}" 2> /dev/null | factor)
    r=$(awk -v a="$v" -v b="$x" 'BEGIN { printf "%.2f", a / b }')
    echo "run $i: VARDO $v  guitarix $x  ratio $r"
    vardoRuns+=("$v") ; gxRuns+=("$x") ; ratios+=("$r")
done

echo "median real-time factor, VARDO (amp, cabinet, cuts, stereo chorus, delay, reverb): $(printf '%s\n' "${vardoRuns[@]}" | median)"
echo "median real-time factor, guitarix (gx_amp, gx_cabinet, chorus, delay, reverb): $(printf '%s\n' "${gxRuns[@]}" | median)"
echo "median ratio VARDO / guitarix: $(printf '%s\n' "${ratios[@]}" | median)"
