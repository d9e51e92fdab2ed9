// The amplifier-model reader: any text either gives the weights of a model or throws one of the
// two exception types ZeModelWeights::fromJson documents, and whatever it gives has the fixed
// shapes the layers take.
//
// While searching, only the reader runs: filling the layers with weights it has checked costs as
// much again and depends on nothing but their values. Every input of the corpus afterwards (and
// ctest, and a reproduced failure) goes through ZeAmpModel::loadModel, as the processor loads its
// models, and a model that loads runs a block.

#include "FuzzCostLimit.h"
#include "FuzzSupport.h"

#include "dsp/ZeAmpModel.h"
#include "dsp/ZeModelWeights.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace
{
using fuzzsupport::require;

ZeAmpModel& model()
{
    static ZeAmpModel instance;
    static const bool prepared = (instance.prepare (48000.0), true);
    (void) prepared;
    return instance;
}

void requireShapes (const ZeModelWeights& weights)
{
    const auto rowsOf = [] (const ZeModelWeights::Matrix& matrix, int columns)
    {
        for (const auto& row : matrix)
            if (row.size() != (size_t) columns)
                return false;
        return true;
    };

    require (weights.inputWeights.size() == (size_t) ZeModelWeights::gateRows
                 && rowsOf (weights.inputWeights, ZeModelWeights::inputs),
             "input weights of another shape");
    require (weights.recurrentWeights.size() == (size_t) ZeModelWeights::gateRows
                 && rowsOf (weights.recurrentWeights, ZeModelWeights::units),
             "recurrent weights of another shape");
    require (weights.inputBias.size() == (size_t) ZeModelWeights::gateRows
                 && weights.recurrentBias.size() == (size_t) ZeModelWeights::gateRows,
             "biases of another length");
    require (weights.denseWeights.size() == (size_t) ZeModelWeights::units, "dense weights of another length");
}

void loadAndRun (std::string_view text)
{
    auto& amp = model();
    amp.loadModel (text);
    amp.reset (true);
    amp.setGainTarget (0.5f);

    float block[128];
    for (int i = 0; i < 128; ++i)
        block[i] = 0.5f * std::sin (0.0575f * (float) i);
    amp.process (block, 128);
}
} // namespace

// The processor time each input may take (FuzzCostLimit.h), in seconds, fixed and per MB, first for
// the search's checks, then for every check: about ten times the most seen in fifteen runs with the
// machine running three to four times as much work as it has cores: 105 ms searching (texts up to
// 2 kB), 96 ms for a model with every check.
const fuzzsupport::CostLimit fuzzsupport::costLimit { { 1.0, 5.0 }, { 1.0, 10.0 } };

int fuzzsupport::testOneInput (const std::uint8_t* data, std::size_t size)
{
    const std::string_view text (reinterpret_cast<const char*> (data), size);

    try
    {
        requireShapes (ZeModelWeights::fromJson (text));
    }
    catch (const nlohmann::json::exception&)
    {
        return 0;
    }
    catch (const std::runtime_error&)
    {
        return 0;
    }

    if (! fuzzsupport::isSearching())
        loadAndRun (text);

    return 0;
}
