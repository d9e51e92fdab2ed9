// The amplifier-model loader: any text handed to ZeAmpModel::loadModel either loads or throws
// one of the two exception types it documents; a model that loads then runs a block.

#include "dsp/ZeAmpModel.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

namespace
{
ZeAmpModel& model()
{
    static ZeAmpModel instance;
    static const bool prepared = (instance.prepare (48000.0), true);
    (void) prepared;
    return instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& amp = model();
    const std::string_view text (reinterpret_cast<const char*> (data), size);

    try
    {
        amp.loadModel (text);
    }
    catch (const nlohmann::json::exception&)
    {
        return 0;
    }
    catch (const std::runtime_error&)
    {
        return 0;
    }

    amp.reset (true);
    amp.setGainTarget (0.5f);

    float block[128];
    for (int i = 0; i < 128; ++i)
        block[i] = 0.5f * std::sin (0.0575f * (float) i);
    amp.process (block, 128);
    return 0;
}
