#pragma once

#include "dsp/ZeLstmKernelAvx2.h"

// The LSTM steps of ZeLstmLayer for CPUs with AVX-512 (F and VL) and FMA, written with
// intrinsics for the reasons given in ZeLstmKernelAvx2.h; the kernel functions are the only code
// built for AVX-512, and run() is only called after the CPU has been checked
// (ZeLstmLayer::isAvx512Available).
//
// It works on the AVX2 kernel's Block and packed weights: their ten 8-lane vectors, read 16 lanes
// at a time, are the forget, input, output and candidate rows of units 0-15 and one vector with
// units 16-19 of all four gates. Against the AVX2 kernel it takes half the instructions, sums each
// gate row in four partial sums (a chain of five multiply-adds instead of twenty) and evaluates
// the rational tanh's polynomials with shorter dependency chains: the same results within float
// rounding, in fewer cycles per step.
struct ZeLstmKernelAvx512
{
    using Block = ZeLstmKernelAvx2::Block;

    // Runs block.count steps. Only on a CPU with AVX-512 F and VL, and FMA.
    static void run (const Block& block) noexcept;
};
