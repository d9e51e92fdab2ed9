/*
 * Runs one 20-unit LSTM layer. The setters map the model file's gate order into `weights` and
 * refresh the packed copy the SIMD kernels read. `prepare` derives the delay records and blend
 * weights. `forwardBlock` then either hands the whole block to the AVX-512 or AVX2 kernel or steps
 * through it with Eigen. Every path reads and writes the same `cell`, `input` (hidden state at
 * entries 2-21) and record vectors, so the kernel can change between blocks.
 */
#include "dsp/ZeLstmLayer.h"

#include "dsp/ZeLstmKernelAvx2.h"
#include "dsp/ZeLstmKernelAvx512.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace
{
// The model file orders the gate blocks input, forget, candidate, output; the layer keeps them
// forget, input, output, candidate.
constexpr int layerBlockOfFileBlock[4] = { 1, 0, 3, 2 };

// Example: file row 25 is block 1 (forget), unit 5, which maps to layer block 0, row 5; file row
// 45 (candidate, unit 5) maps to row 65.
int layerRowOfFileRow (int fileRow) noexcept
{
    return layerBlockOfFileBlock[fileRow / ZeLstmLayer::units] * ZeLstmLayer::units + fileRow % ZeLstmLayer::units;
}

// forwardBlock passes the first record's data as one array of delaySteps + 1 records that the
// kernels index at r * 20, so a Vector must have no padding.
static_assert (sizeof (ZeLstmLayer::Vector) == ZeLstmLayer::units * sizeof (float),
               "the state records must lie back to back for the AVX2 kernel");
static_assert (ZeLstmKernelAvx2::columns == ZeLstmLayer::columns && ZeLstmKernelAvx2::rows == ZeLstmLayer::rows,
               "the kernels must agree on the layer's size");
} // namespace

// Preparing for factor 1 gives delaySteps 1 and two records, so a step before the owner's prepare
// stays in bounds; reset sets the constant 1 the bias column needs.
ZeLstmLayer::ZeLstmLayer() : kernel (bestKernel())
{
    prepare (1.0f);
    reset();
}

bool ZeLstmLayer::isAvx2Available() noexcept
{
    // GCC's CPU check also makes sure the operating system saves the AVX registers.
    static const bool available = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    return available;
}

bool ZeLstmLayer::isAvx512Available() noexcept
{
    // The AVX-512 functions are also built for AVX2 and FMA, so those are required too.
    static const bool available = __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl")
                                  && isAvx2Available();
    return available;
}

ZeLstmLayer::Kernel ZeLstmLayer::bestKernel() noexcept
{
    return isAvx512Available() ? Kernel::avx512 : isAvx2Available() ? Kernel::avx2 : Kernel::portable;
}

void ZeLstmLayer::setKernel (Kernel newKernel) noexcept
{
    // The checks cascade: an AVX-512 request on a CPU with neither extension ends at portable.
    if (newKernel == Kernel::avx512 && ! isAvx512Available())
        newKernel = Kernel::avx2;
    if (newKernel == Kernel::avx2 && ! isAvx2Available())
        newKernel = Kernel::portable;
    kernel = newKernel;
}

// transposed[k][r] is file row r for input k and lands in column k; each setter repacks, so the
// packed copy follows whichever setter ran last.
void ZeLstmLayer::setInputWeights (const std::vector<std::vector<float>>& transposed)
{
    assert (transposed.size() == 2);
    for (int k = 0; k < 2; ++k)
        for (int r = 0; r < rows; ++r)
            weights (layerRowOfFileRow (r), k) = transposed[(size_t) k][(size_t) r];
    packWeights();
}

void ZeLstmLayer::setRecurrentWeights (const std::vector<std::vector<float>>& transposed)
{
    assert (transposed.size() == (size_t) units);
    for (int k = 0; k < units; ++k)
        for (int r = 0; r < rows; ++r)
            weights (layerRowOfFileRow (r), 2 + k) = transposed[(size_t) k][(size_t) r];
    packWeights();
}

void ZeLstmLayer::setBias (const std::vector<float>& inputBias, const std::vector<float>& recurrentBias)
{
    assert (inputBias.size() == (size_t) rows && recurrentBias.size() == (size_t) rows);
    for (int r = 0; r < rows; ++r)
        weights (layerRowOfFileRow (r), columns - 1) = inputBias[(size_t) r] + recurrentBias[(size_t) r];
    packWeights();
}

void ZeLstmLayer::packWeights() noexcept
{
    // Packed layout is column-major, 80 packed rows per column; sigmoid rows are halved for the
    // kernels' tanh-based sigmoid.
    for (int k = 0; k < columns; ++k)
        for (int p = 0; p < rows; ++p)
            packedWeights[k * rows + p] = weights (ZeLstmKernelAvx2::layerRowOf (p), k) * ZeLstmKernelAvx2::scaleOf (p);
}

void ZeLstmLayer::prepare (float delayFactor)
{
    // Below 1 the rule would need a record the layer does not keep.
    delayFactor = std::max (1.0f, delayFactor);
    // Example: factor 2.5 gives fraction 0.5, both weights 0.5, delaySteps 3 - 1 = 2 (three
    // records); factor 2 gives weights 0 and 1, delaySteps 2; factor 1 gives delaySteps 1 with
    // olderWeight 0, the plain case.
    const float fraction = delayFactor - std::floor (delayFactor);
    olderWeight = fraction;
    newerWeight = 1.0f - fraction;
    delaySteps = static_cast<int> (std::ceil (delayFactor)) - static_cast<int> (std::ceil (fraction));
    assert (delaySteps >= 1);

    // resize keeps existing records and zero-fills only added ones; reset clears them all.
    delayedCells.resize ((size_t) delaySteps + 1, Vector::Zero());
    delayedHiddens.resize ((size_t) delaySteps + 1, Vector::Zero());
}

void ZeLstmLayer::reset() noexcept
{
    for (auto& record : delayedCells)
        record.setZero();
    for (auto& record : delayedHiddens)
        record.setZero();
    input.setZero();
    cell.setZero();
    candidate.setZero();
    input[columns - 1] = 1.0f;
}

void ZeLstmLayer::forward (float sample, float conditioning) noexcept
{
    computeGates (sample, conditioning);
    updateState();
}

void ZeLstmLayer::computeGates (float sample, float conditioning) noexcept
{
    input[0] = sample;
    input[1] = conditioning;

    // gates = weights x input, in two halves of 40 rows whose sums stay in registers while each
    // input value is broadcast once per half; the bias column starts the sums.
    constexpr int half = rows / 2;
    // Each half is 40 rows, so its running sum stays in registers while each input value is
    // applied.
    for (int h = 0; h < 2; ++h)
    {
        Eigen::Matrix<float, half, 1> sum = weights.block<half, 1> (h * half, columns - 1);
        for (int k = 0; k < columns - 1; ++k)
            sum.noalias() += weights.block<half, 1> (h * half, k) * input[k];
        gates.segment<half> (h * half) = sum;
    }

    // Eigen's vectorised sigmoid and tanh.
    forgetGate = gates.segment<units> (0).array().logistic().matrix();
    inputGate = gates.segment<units> (units).array().logistic().matrix();
    outputGate = gates.segment<units> (2 * units).array().logistic().matrix();
    candidate = gates.segment<units> (3 * units).array().tanh().matrix();
}

void ZeLstmLayer::forwardPlain (float sample, float conditioning) noexcept
{
    computeGates (sample, conditioning);
    // In the plain case the new state goes straight into `cell` and the hidden entries of `input`,
    // with no records touched.
    cell = forgetGate.cwiseProduct (cell) + inputGate.cwiseProduct (candidate);
    cellTanh = cell.array().tanh().matrix();
    input.segment<units> (2) = outputGate.cwiseProduct (cellTanh);
}

void ZeLstmLayer::updateState() noexcept
{
    computeCellAndHidden();
    interpolateCellState();
    interpolateHiddenState();
}

void ZeLstmLayer::computeCellAndHidden() noexcept
{
    // The newest record, index delaySteps, receives the new state; the gates already used the
    // blended start state held in `cell`.
    auto& newCell = delayedCells[(size_t) delaySteps];
    newCell = forgetGate.cwiseProduct (cell) + inputGate.cwiseProduct (candidate);
    cellTanh = newCell.array().tanh().matrix();
    delayedHiddens[(size_t) delaySteps] = outputGate.cwiseProduct (cellTanh);
}

void ZeLstmLayer::interpolateCellState() noexcept
{
    // Runs after computeCellAndHidden, so with delaySteps 1 record 1 is the state just computed.
    // Example with delaySteps 2: blend records 0 and 1, then shift so record 0 holds old 1 and
    // record 1 the new state.
    cell = olderWeight * delayedCells[0] + newerWeight * delayedCells[1];
    for (int r = 0; r < delaySteps; ++r)
        delayedCells[(size_t) r] = delayedCells[(size_t) r + 1];
}

void ZeLstmLayer::interpolateHiddenState() noexcept
{
    // The hidden state lives in the input vector, where the next product reads it.
    input.segment<units> (2) = olderWeight * delayedHiddens[0] + newerWeight * delayedHiddens[1];
    for (int r = 0; r < delaySteps; ++r)
        delayedHiddens[(size_t) r] = delayedHiddens[(size_t) r + 1];
}

void ZeLstmLayer::forwardBlock (const float* samples, const float* conditioning, int count,
                                const ZeDenseLayer& dense, float* outputs) noexcept
{
    if (count <= 0)
        return;

    if (kernel != Kernel::portable)
    {
        // The kernel reads and writes the state where the portable steps keep it.
        ZeLstmKernelAvx2::Block block;
        block.weights = packedWeights;
        block.hidden = input.data() + 2;
        block.cell = cell.data();
        block.delayedCells = delayedCells.front().data();
        block.delayedHiddens = delayedHiddens.front().data();
        block.delaySteps = delaySteps;
        block.olderWeight = olderWeight;
        block.newerWeight = newerWeight;
        block.denseWeights = dense.weights.data();
        block.denseBias = dense.bias;
        block.samples = samples;
        block.conditioning = conditioning;
        block.outputs = outputs;
        block.count = count;
        if (kernel == Kernel::avx512)
            ZeLstmKernelAvx512::run (block);
        else
            ZeLstmKernelAvx2::run (block);

        // Leaves `input` as the portable steps would, so the portable kernel can take over at the
        // next block.
        input[0] = samples[count - 1];
        input[1] = conditioning[count - 1];
        return;
    }

    if (isPlain())
    {
        // Each step starts from the one before it: the state stays in `cell` and `input`, and
        // the records are brought up to date once, at the end.
        for (int i = 0; i < count; ++i)
        {
            forwardPlain (samples[i], conditioning[i]);
            outputs[i] = dense.forward (getOutputs());
        }
        // Every record gets the newest state, as the kernels' plain path also leaves them, so a
        // later switch to the general rule starts consistently.
        for (auto& record : delayedCells)
            record = cell;
        for (auto& record : delayedHiddens)
            record = getOutputs();
        return;
    }

    // General rule: each step blends the two oldest records and shifts them.
    for (int i = 0; i < count; ++i)
    {
        forward (samples[i], conditioning[i]);
        outputs[i] = dense.forward (getOutputs());
    }
}
