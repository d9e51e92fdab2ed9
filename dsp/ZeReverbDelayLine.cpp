#include "dsp/ZeReverbDelayLine.h"

ZeReverbDelayLine::ZeReverbDelayLine() : ZeReverbTapBuffer (size, taps) {}
