#pragma once

#include "dsp/ZePhaser.h"
#include "dsp/ZeModulationStage.h"

// The phaser stage. Its positions: 0 right after the compressor, 1 right after the gate, 2 stereo
// right after the copy to stereo.
class ZePhaser_I : public ZeModulationStage<ZePhaser>
{
public:
    ZePhaser_I() noexcept
        : ZeModulationStage ({ "isPhaserOn", "isPhaserMonoStereo", "phaserLevel", "phaserRate", "phaserDepth" })
    {
    }
};
