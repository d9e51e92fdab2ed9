#include "dsp/ZeReverbTapAllpass.h"

ZeReverbTapAllpass::ZeReverbTapAllpass() : ZeReverbTapBuffer (size, taps) {}
