#include "dsp/ZeReverbAllpass.h"

ZeReverbAllpass::ZeReverbAllpass() : ZeReverbTapBuffer (size, 1) {}
