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

field() { sed -n "s/.* $1=\([^ ]*\).*/\1/p"; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# The ratio uses the process clock: a plug-in may hand work to threads of its own, which the
# rendering thread's clock would not see. Both clocks are printed.
vt=() ; vp=() ; gt=() ; gp=() ; ratios=()
for ((i = 1; i <= runs; ++i)); do
    v=$("${pin[@]}" "$render" --input "$out/di.wav" --block "$block" "${vardo[@]}")
    x=$("${pin[@]}" "$host" --rate "$rate" --block "$block" --input "$out/di.wav" "${guitarix[@]}" 2> /dev/null)
    vt+=("$(field realtime_factor <<< "$v")") ; vp+=("$(field process_realtime_factor <<< "$v")")
    gt+=("$(field realtime_factor <<< "$x")") ; gp+=("$(field process_realtime_factor <<< "$x")")
    ratios+=("$(awk -v a="${vp[-1]}" -v b="${gp[-1]}" 'BEGIN { printf "%.3f", a / b }')")
    echo "run $i: VARDO thread ${vt[-1]} process ${vp[-1]}   guitarix thread ${gt[-1]} process ${gp[-1]}   ratio ${ratios[-1]}"
done

m() { printf '%s\n' "$@" | median; }
echo "median real-time factor, VARDO (amp, cabinet, cuts, stereo chorus, delay, reverb): thread $(m "${vt[@]}"), process $(m "${vp[@]}")"
echo "median real-time factor, guitarix (gx_amp, gx_cabinet, chorus, delay, reverb): thread $(m "${gt[@]}"), process $(m "${gp[@]}")"
echo "median ratio VARDO / guitarix (process clock): $(m "${ratios[@]}")"
