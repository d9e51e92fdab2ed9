/*
 * Diffuser with one position, running the buffer's shared all-pass rounds in place.
 */
#include "dsp/ZeReverbAllpass.h"

ZeReverbAllpass::ZeReverbAllpass() : ZeReverbTapBuffer (size, 1) {}

void ZeReverbAllpass::processRun (float* samples, int count) noexcept
{
    allpassRun (samples, count, gain);
}
