#pragma once

// What the fuzz targets share. Every fuzz process works in a HOME of its own below TMPDIR (the
// processor installs its user folder there), and its processor leaves the remote-control port
// closed.

#include "processor/ZePluginAudioProcessor.h"

#include <cstddef>
#include <cstdint>

namespace fuzzsupport
{
// Once, from LLVMFuzzerInitialize: remote-control port closed, private HOME, JUCE started on this thread (which
// libFuzzer runs every input on, so it is the message thread).
void startUp();

// The processor every input of a run shares: made at the first call (after startUp), prepared
// for 48 kHz and blocks of blockSize samples. Deleted at exit before JUCE shuts down.
ZePluginAudioProcessor& processor();
constexpr int blockSize = 256;

// One short block of a fixed guitar-like signal through processBlock, after clearing every
// stage, so what an input does to the audio path does not depend on the inputs before it.
void processCleanBlock (ZePluginAudioProcessor& p);

// Stops the run with a message when a property that must hold does not: libFuzzer takes the
// abort as a crash and keeps the input.
void require (bool condition, const char* what);
} // namespace fuzzsupport
