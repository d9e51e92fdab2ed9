#!/usr/bin/env bash
# The product must run on any x86-64 CPU. Everything is built for the x86-64 baseline except the
# AVX2+FMA kernels of the amplifier's LSTM (namespace zeLstmAvx2) and of the cabinet's spectral
# products (namespace zeSpectrumAvx2), which only run after a CPU check. This fails when a VEX- or EVEX-encoded instruction (mnemonics starting with "v") shows up
# in any other function of the given binary, for example from a global -mavx2 or -march=native,
# or from an inline template compiled for AVX2 in one file and kept by the linker for all.
#
# usage: check-baseline-isa.sh BINARY
set -euo pipefail

binary="$1"
objdump -d --no-show-raw-insn -C "$binary" | awk -v binary="$binary" '
    /^[0-9a-f]+ <.*>:$/ { fn = $0; next }
    /\tv[a-z0-9]+ / {
        if (fn ~ /zeLstmAvx2::|zeSpectrumAvx2::/) { if (!(fn in kernel)) { kernel[fn] = 1; kernels++ } }
        else if (!(fn in bad)) { bad[fn] = 1; offenders++; print "AVX instructions outside the dispatched kernel: " fn }
    }
    END {
        if (offenders > 0) exit 1
        if (kernels == 0) { print "the AVX2 kernel was not found in " binary ": the check would prove nothing"; exit 1 }
        print binary ": AVX instructions only in the " kernels " function(s) of the dispatched kernel"
    }'
