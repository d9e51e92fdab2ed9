/*
 * A four-position tap buffer running the same shared all-pass rounds in place.
 */
#include "dsp/ZeReverbTapAllpass.h"

ZeReverbTapAllpass::ZeReverbTapAllpass() : ZeReverbTapBuffer (size, taps) {}

void ZeReverbTapAllpass::processRun (float* samples, int count) noexcept
{
    allpassRun (samples, count, gain);
}
