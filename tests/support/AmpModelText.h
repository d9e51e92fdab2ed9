#pragma once

// Amplifier model texts with known weights, and an independent double-precision LSTM that reads
// the same weights in the file's own layout and gate order (PyTorch: input, forget, candidate,
// output rows), for comparing the product's network against.

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace ampmodel
{
constexpr int units = 20;
constexpr int gateRows = 4 * units;

// Weights as the file holds them. Every value is exactly representable as a float, so the product
// (which reads floats) and the reference run the same network.
struct FileWeights
{
    std::array<std::array<double, 2>, gateRows> inputWeights {};
    std::array<std::array<double, units>, gateRows> recurrentWeights {};
    std::array<double, gateRows> inputBias {}, recurrentBias {};
    std::array<double, units> denseWeights {};
    double denseBias = 0.0;
};

inline FileWeights randomWeights (std::uint32_t seed, double scale)
{
    std::uint32_t state = seed;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        const double unit = (double) (state >> 8) / 16777216.0; // [0, 1)
        return (double) (float) ((2.0 * unit - 1.0) * scale);
    };

    FileWeights w;
    for (auto& row : w.inputWeights)
        for (auto& v : row)
            v = next();
    for (auto& row : w.recurrentWeights)
        for (auto& v : row)
            v = next();
    for (auto& v : w.inputBias)
        v = next();
    for (auto& v : w.recurrentBias)
        v = next();
    for (auto& v : w.denseWeights)
        v = next();
    w.denseBias = next();
    return w;
}

inline nlohmann::json toJsonValue (const FileWeights& w)
{
    using json = nlohmann::json;
    json stateDict;
    stateDict["rec.weight_ih_l0"] = w.inputWeights;
    stateDict["rec.weight_hh_l0"] = w.recurrentWeights;
    stateDict["rec.bias_ih_l0"] = w.inputBias;
    stateDict["rec.bias_hh_l0"] = w.recurrentBias;
    stateDict["lin.weight"] = json::array ({ w.denseWeights });
    stateDict["lin.bias"] = json::array ({ w.denseBias });

    json root;
    root["model_data"] = { { "model", "SimpleRNN" }, { "input_size", 2 }, { "skip", 1 }, { "output_size", 1 },
                           { "unit_type", "LSTM" }, { "num_layers", 1 }, { "hidden_size", units }, { "bias_fl", true } };
    root["state_dict"] = stateDict;
    return root;
}

inline std::string toJson (const FileWeights& w)
{
    return toJsonValue (w).dump();
}

// A model whose network adds nothing: the channel is then its limiter and high-pass only.
inline std::string identityModelText()
{
    return toJson (FileWeights {});
}

// LSTM in double precision, written from the textbook equations in the file's gate order. Above
// 48 kHz each step starts from olderWeight x (state computed delaySteps steps ago) + (1 -
// olderWeight) x (state computed delaySteps - 1 steps ago), counting the step just computed as 0
// steps ago, with zero states before the first step.
class ReferenceLstm
{
public:
    using State = std::array<double, units>;

    ReferenceLstm (const FileWeights& weights, int delaySteps, double olderWeight)
        : w (weights), steps (delaySteps), older (olderWeight)
    {
    }

    // One step; returns the dense output of the hidden state the next step starts from.
    double step (double sample, double conditioning)
    {
        std::array<double, gateRows> z {};
        for (int r = 0; r < gateRows; ++r)
        {
            double sum = w.inputBias[(size_t) r] + w.recurrentBias[(size_t) r]
                         + w.inputWeights[(size_t) r][0] * sample + w.inputWeights[(size_t) r][1] * conditioning;
            for (int k = 0; k < units; ++k)
                sum += w.recurrentWeights[(size_t) r][(size_t) k] * hidden[(size_t) k];
            z[(size_t) r] = sum;
        }

        State newCell {}, newHidden {};
        for (int u = 0; u < units; ++u)
        {
            const double inputGate = sigmoid (z[(size_t) u]);
            const double forgetGate = sigmoid (z[(size_t) (units + u)]);
            const double candidate = std::tanh (z[(size_t) (2 * units + u)]);
            const double outputGate = sigmoid (z[(size_t) (3 * units + u)]);
            newCell[(size_t) u] = forgetGate * cell[(size_t) u] + inputGate * candidate;
            newHidden[(size_t) u] = outputGate * std::tanh (newCell[(size_t) u]);
        }
        cells.push_back (newCell);
        hiddens.push_back (newHidden);

        const int newest = (int) cells.size() - 1;
        cell = mix (cells, newest - steps, newest - steps + 1);
        hidden = mix (hiddens, newest - steps, newest - steps + 1);

        double out = w.denseBias;
        for (int k = 0; k < units; ++k)
            out += w.denseWeights[(size_t) k] * hidden[(size_t) k];
        return out;
    }

    const State& hiddenState() const { return hidden; }

private:
    static double sigmoid (double v) { return 1.0 / (1.0 + std::exp (-v)); }

    State mix (const std::vector<State>& history, int olderIndex, int newerIndex) const
    {
        State out {};
        for (int u = 0; u < units; ++u)
        {
            const double a = olderIndex >= 0 ? history[(size_t) olderIndex][(size_t) u] : 0.0;
            const double b = newerIndex >= 0 ? history[(size_t) newerIndex][(size_t) u] : 0.0;
            out[(size_t) u] = older * a + (1.0 - older) * b;
        }
        return out;
    }

    FileWeights w;
    int steps;
    double older;
    State cell {}, hidden {};
    std::vector<State> cells, hiddens;
};
} // namespace ampmodel
