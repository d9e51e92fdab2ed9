#!/usr/bin/env bash
# The product must run on any x86-64 CPU. Everything is built for the x86-64 baseline except the
# kernels that only run after a CPU check: the AVX2+FMA and AVX-512 kernels of the amplifier's LSTM
# (namespaces zeLstmAvx2 and zeLstmAvx512) and the AVX2+FMA kernel of the cabinet's spectral
# products (namespace zeSpectrumAvx2). This fails when a VEX- or EVEX-encoded instruction
# (mnemonics starting with "v") shows up in any other function of the given binary, for example
# from a global -mavx2 or -march=native, or from an inline template compiled for AVX2 in one file
# and kept by the linker for all; and when any kernel is missing, since the check would then prove
# nothing about it.
#
# usage: check-baseline-isa.sh BINARY
set -euo pipefail

binary="$1"
objdump -d --no-show-raw-insn -C "$binary" | awk -v binary="$binary" '
    /^[0-9a-f]+ <.*>:$/ { fn = $0; next }
    /\tv[a-z0-9]+ / {
        if (fn ~ /zeLstmAvx2::/) { if (!(fn in avx2)) { avx2[fn] = 1; avx2Count++ } }
        else if (fn ~ /zeLstmAvx512::/) { if (!(fn in avx512)) { avx512[fn] = 1; avx512Count++ } }
        else if (fn ~ /zeSpectrumAvx2::/) { if (!(fn in spectrum)) { spectrum[fn] = 1; spectrumCount++ } }
        else if (!(fn in bad)) { bad[fn] = 1; offenders++; print "AVX instructions outside the dispatched kernels: " fn }
    }
    END {
        if (offenders > 0) exit 1
        if (avx2Count == 0) { print "the LSTM AVX2 kernel was not found in " binary ": the check would prove nothing"; exit 1 }
        if (avx512Count == 0) { print "the LSTM AVX-512 kernel was not found in " binary ": the check would prove nothing"; exit 1 }
        if (spectrumCount == 0) { print "the spectral AVX2 kernel was not found in " binary ": the check would prove nothing"; exit 1 }
        print binary ": AVX instructions only in the " avx2Count " + " avx512Count " + " spectrumCount " function(s) of the dispatched kernels"
    }'
