#!/usr/bin/env bash
# Puts VARDO and a comparable chain of guitarix's LV2 plug-ins (amplifier, cabinet, stereo chorus,
# stereo delay, stereo reverb) side by side: the same DI signal, 48 kHz, 128-sample blocks, one
# thread each, runs taken in turn (VARDO, guitarix, VARDO, ...). Prints each run's real-time
# factor, the medians and the median of the pairwise ratios.
#
#   tools/compare/compare-guitarix.sh [BUILD]       BUILD: a built tree with vardo_render (default build)
#
# Environment: RUNS (default 5), CPU (a core to pin every run to, e.g. 7), LENGTH (signal seconds,
# default 30), BLOCK (default 128), CHAIN (which VARDO chain faces guitarix's five plug-ins:
# "comparable", the default, for the stages guitarix also has; "all" for every stage on, as
# vardo_render --switches all; "both" for the two in each round, each paired with the same
# guitarix run). Needs tools/compare/install-compare-tools.sh once.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
out="$build/compare"
runs="${RUNS:-5}"
seconds="${LENGTH:-30}"
block="${BLOCK:-128}"
chain="${CHAIN:-comparable}"
case "$chain" in
    comparable|all|both) ;;
    *) echo "CHAIN must be comparable, all or both" >&2; exit 1 ;;
esac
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

# Every stage on: the default preset with every switch, the tuner analysing and the standalone
# program's output limiter (vardo_render adds it after each block), as in bench/README.md.
every=(--preset default --switches all)

# The ratio uses the process clock: a plug-in may hand work to threads of its own, which the
# rendering thread's clock would not see. Both clocks are printed.
names=() ; options=()
if [ "$chain" != all ]; then names+=(comparable) ; options+=("${vardo[*]}") ; fi
if [ "$chain" != comparable ]; then names+=(all) ; options+=("${every[*]}") ; fi
declare -A vt vp ratios
gt=() ; gp=()
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
for ((i = 1; i <= runs; ++i)); do
    x=$("${pin[@]}" "$host" --rate "$rate" --block "$block" --input "$out/di.wav" "${guitarix[@]}" 2> /dev/null)
    gt+=("$(field realtime_factor <<< "$x")") ; gp+=("$(field process_realtime_factor <<< "$x")")
    line="run $i: guitarix thread ${gt[-1]} process ${gp[-1]}"
    for k in "${!names[@]}"; do
        # shellcheck disable=SC2086
        v=$("${pin[@]}" "$render" --input "$out/di.wav" --block "$block" ${options[$k]})
        n="${names[$k]}"
        t="$(field realtime_factor <<< "$v")" ; p="$(field process_realtime_factor <<< "$v")"
        vt[$n]+="$t " ; vp[$n]+="$p " ; ratios[$n]+="$(ratio "$p" "${gp[-1]}") "
        line+="   VARDO $n thread $t process $p ratio $(ratio "$p" "${gp[-1]}")"
    done
    echo "$line"
done

m() { printf '%s\n' "$@" | median; }
label() { [ "$1" = comparable ] && echo "amp, cabinet, cuts, stereo chorus, delay, reverb" || echo "every stage on"; }
for n in "${names[@]}"; do
    # shellcheck disable=SC2086
    echo "median real-time factor, VARDO ($(label "$n")): thread $(m ${vt[$n]}), process $(m ${vp[$n]})"
done
echo "median real-time factor, guitarix (gx_amp, gx_cabinet, chorus, delay, reverb): thread $(m "${gt[@]}"), process $(m "${gp[@]}")"
for n in "${names[@]}"; do
    # shellcheck disable=SC2086
    echo "median ratio VARDO ($(label "$n")) / guitarix (process clock): $(m ${ratios[$n]})"
done
