#pragma once

#include <Eigen/Core>

#include <vector>

#include "dsp/ZeDenseLayer.h"

// One LSTM layer of fixed size: 2 inputs (the guitar sample and the conditioning value), 20 units.
//
// The 80 gate rows are kept in four blocks of 20: forget, input, output, candidate, so the three
// sigmoid gates are one contiguous run. The recurrent state is kept in `input` itself (entries
// 2 to 21), where the next step's product reads it.
//
// Above 48 kHz the layer still runs once per sample, but each step starts from the state of a
// fractional number of steps back (the delay factor, sample rate / 48000), so the state moves at
// the speed the network was trained at: the last `delaySteps` + 1 computed states are kept, oldest
// first, and the next step starts from olderWeight x record 0 + newerWeight x record 1.
//
// Three kernels run the steps: the portable one on Eigen's fixed-size product and vectorised
// sigmoid and tanh (x86-64 baseline code, so the plug-in runs on any x86-64 CPU), one written for
// CPUs with AVX2 and FMA (ZeLstmKernelAvx2) and one for CPUs with AVX-512 (ZeLstmKernelAvx512),
// the fastest the CPU has chosen once at run time. All read and write the state in the same
// members and agree within float rounding, so any can take over at any block.
class ZeLstmLayer
{
public:
    static constexpr int units = 20;
    static constexpr int rows = 4 * units;
    static constexpr int columns = 2 + units + 1; // sample, conditioning, hidden state, constant 1

    using Vector = Eigen::Matrix<float, units, 1>;
    using Input = Eigen::Matrix<float, columns, 1>;
    using Gates = Eigen::Matrix<float, rows, 1>;
    using Weights = Eigen::Matrix<float, rows, columns>; // column-major: each column is one input's 80 rows

    enum class Kernel { portable, avx2, avx512 };

    // Prepared for 48 kHz, so a layer that is run before its owner prepares it stays within its
    // state records.
    ZeLstmLayer();

    // The fastest kernel this CPU runs.
    static Kernel bestKernel() noexcept;
    static bool isAvx2Available() noexcept;
    static bool isAvx512Available() noexcept;
    // Chooses a kernel (between blocks, not while another thread processes); a kernel the CPU
    // cannot run falls back to the fastest one it can.
    void setKernel (Kernel newKernel) noexcept;
    Kernel getKernel() const noexcept { return kernel; }

    // Weights in the model file's row order (input, forget, candidate, output blocks); each
    // setter maps the blocks to the layer's order.
    // transposed: 2 rows (sample, conditioning) of 80 gate values.
    void setInputWeights (const std::vector<std::vector<float>>& transposed);
    // transposed: 20 rows (one per hidden unit) of 80 gate values.
    void setRecurrentWeights (const std::vector<std::vector<float>>& transposed);
    // The input and recurrent biases, 80 values each, are summed.
    void setBias (const std::vector<float>& inputBias, const std::vector<float>& recurrentBias);

    // delayFactor: sample rate / 48000 (1 at and below 48 kHz). Allocates the state records.
    void prepare (float delayFactor);
    // Clears every state; keeps the weights and the delay set-up.
    void reset() noexcept;

    // One step with the portable kernel, by the general delayed-state rule.
    void forward (float sample, float conditioning) noexcept;

    // `count` steps with the chosen kernel; outputs[i] receives the dense layer's result of step i.
    void forwardBlock (const float* samples, const float* conditioning, int count,
                       const ZeDenseLayer& dense, float* outputs) noexcept;

    // The hidden state the last step ended on, which the next step starts from.
    auto getOutputs() const noexcept { return input.segment<units> (2); }

    Weights weights = Weights::Zero();
    Input input = Input::Zero();
    Gates gates = Gates::Zero();
    Vector forgetGate = Vector::Zero(), inputGate = Vector::Zero(), outputGate = Vector::Zero();
    Vector candidate = Vector::Zero();
    Vector cellTanh = Vector::Zero();
    Vector cell = Vector::Zero();
    std::vector<Vector> delayedCells;
    std::vector<Vector> delayedHiddens;
    int delaySteps = 0;
    float newerWeight = 1.0f;
    float olderWeight = 0.0f;

private:
    void computeGates (float sample, float conditioning) noexcept;
    // One step at 44.1 or 48 kHz, where the delayed-state rule reduces to a plain LSTM.
    void forwardPlain (float sample, float conditioning) noexcept;
    bool isPlain() const noexcept { return delaySteps == 1 && olderWeight == 0.0f; }
    void updateState() noexcept;
    void computeCellAndHidden() noexcept;
    void interpolateCellState() noexcept;
    void interpolateHiddenState() noexcept;
    void packWeights() noexcept;

    Kernel kernel = Kernel::portable;

    // The AVX2 and AVX-512 kernels' copy of `weights`, in their row order (see ZeLstmKernelAvx2).
    alignas (32) float packedWeights[columns * rows] = {};
};
