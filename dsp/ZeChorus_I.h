#pragma once

#include "dsp/ZeChorus.h"
#include "dsp/ZeModulationStage.h"

// The chorus stage. Its positions: 0 before the overdrive, 1 after the gate, 2 stereo after the
// copy to stereo.
class ZeChorus_I : public ZeModulationStage<ZeChorus>
{
public:
    ZeChorus_I() noexcept
        : ZeModulationStage ({ "isChorusOn", "isChorusMonoStereo", "chorusLevel", "chorusRate", "chorusDepth" })
    {
    }
};
