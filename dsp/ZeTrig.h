#pragma once

// Sines and tangents of runs of float angles, for the per-sample modulation of the chorus, the
// phaser and the reverb: a reduction by pi/2 and Taylor polynomials on [-pi/4, pi/4], four angles
// at a time. Within a turn either way (the oscillators keep their phases within one) a sine is
// within one unit in the last place of std::sin of the same float, and about four in five are
// equal to the last bit; a tangent is within three units of std::tan. Further out, up to 2^13 in
// magnitude, a sine may be two units off. A NaN or an infinity gives a NaN.
//
// Written with SSE2 intrinsics, which every x86-64 CPU has, and without a library call per value.
struct ZeTrig
{
    // out[i] = sin (x[i]); out may be x.
    static void sine (const float* x, float* out, int count) noexcept;
    // out[i] = tan (x[i]); out may be x.
    static void tangent (const float* x, float* out, int count) noexcept;
};
