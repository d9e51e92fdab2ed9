#pragma once

#include <algorithm>
#include <utility>
#include <vector>

struct Stereo
{
    std::vector<float> left, right;
};

// Runs a delay or reverb over both channels in blocks, as the chain does; a short right channel is
// padded with silence.
template <typename Stage>
Stereo run (Stage& stage, std::vector<float> left, std::vector<float> right, bool spillingOver = false, int block = 512)
{
    right.resize (left.size(), 0.0f);
    for (size_t start = 0; start < left.size(); start += (size_t) block)
    {
        const int n = (int) std::min ((size_t) block, left.size() - start);
        stage.process (left.data() + start, right.data() + start, n, spillingOver);
    }
    return { std::move (left), std::move (right) };
}
