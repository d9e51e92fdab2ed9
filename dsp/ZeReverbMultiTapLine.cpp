/*
 * Only sizes the shared tap buffer, with eight positions for early reflections.
 */
#include "dsp/ZeReverbMultiTapLine.h"

ZeReverbMultiTapLine::ZeReverbMultiTapLine() : ZeReverbTapBuffer (size, taps) {}
