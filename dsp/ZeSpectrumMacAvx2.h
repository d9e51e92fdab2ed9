#pragma once

#include "dsp/ZeSpectrumMac.h"

// ZeSpectrumMac's kernel for CPUs with AVX2 and FMA, written with intrinsics. Like the LSTM
// kernel, its file includes nothing but its own code and only the functions in namespace
// zeSpectrumAvx2 are built for AVX2 (tests/check-baseline-isa.sh allows that namespace); it is
// only called after the CPU has been checked (ZeSpectrumMac::isAvx2Available).
//
// Bins go 32 at a time: their sums stay in eight registers while every partition is added, so
// each partition costs four loads and four fused multiply-adds per eight bins and no stores.
struct ZeSpectrumMacAvx2
{
    static void accumulate (const ZeSpectrumMac::Run& run) noexcept;
};
