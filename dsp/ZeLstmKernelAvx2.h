#pragma once

// The LSTM steps of ZeLstmLayer for CPUs with AVX2 and FMA, written with intrinsics.
//
// Why intrinsics and not Eigen: Eigen chooses its packet width from the compiler's macros
// (__AVX2__, __FMA__), so a function marked target("avx2,fma") would still get Eigen's SSE2
// packets, and compiling Eigen in a second translation unit with -mavx2 would give two different
// bodies for the same inline template symbols, of which the linker keeps one (an AVX2 body could
// then run on a CPU without it). This file includes no Eigen and no other template code; the
// kernel functions are the only code built for AVX2, and run() is only called after the CPU has
// been checked (ZeLstmLayer::isAvx2Available).
//
// Row order: the 80 gate rows are packed into ten 8-lane vectors so that every lane does useful
// work: vectors 0-7 hold units 0-15 of forget, input, output and candidate (two vectors each);
// vector 8 holds units 16-19 of forget and input, vector 9 units 16-19 of output and candidate.
// The sigmoid rows are stored halved, because the kernel computes sigmoid(v) as
// 0.5 + 0.5 tanh(v / 2) with the same rational tanh as the candidate rows.
struct ZeLstmKernelAvx2
{
    static constexpr int units = 20;
    static constexpr int rows = 80;
    static constexpr int columns = 23;

    struct Block
    {
        const float* weights = nullptr; // columns x 80 packed rows (see pack)
        float* hidden = nullptr;        // 20: state in, state out
        float* cell = nullptr;          // 20: state in, state out
        float* delayedCells = nullptr;  // (delaySteps + 1) records of 20, oldest first
        float* delayedHiddens = nullptr;
        int delaySteps = 1;
        float olderWeight = 0.0f;
        float newerWeight = 1.0f;
        const float* denseWeights = nullptr; // 20
        float denseBias = 0.0f;
        const float* samples = nullptr;
        const float* conditioning = nullptr;
        float* outputs = nullptr;
        int count = 0;
    };

    // The layer row (blocks forget, input, output, candidate) held at a packed position.
    static int layerRowOf (int packedRow) noexcept;
    // The factor a packed row's weights are stored with (0.5 for the sigmoid gates).
    static float scaleOf (int packedRow) noexcept;

    // Runs block.count steps. Only on a CPU with AVX2 and FMA.
    static void run (const Block& block) noexcept;
};
