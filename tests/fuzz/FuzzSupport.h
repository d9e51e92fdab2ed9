#pragma once

// What the fuzz targets share. Every fuzz process works in a HOME of its own below TMPDIR (the
// processor installs its user folder there), and its processor leaves the remote-control port
// closed.

#include "processor/ZePluginAudioProcessor.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fuzzsupport
{
// Once, from LLVMFuzzerInitialize: remote-control port closed, private HOME, JUCE started on this
// thread (which libFuzzer runs every input on, so it is the message thread).
void startUp();

// The processor every input of a run shares: made at the first call (after startUp), prepared
// for 48 kHz and blocks of blockSize samples, its impulse responses shortened. Deleted at exit
// before JUCE shuts down. Building it (user folder, models, impulse responses) costs a thousand
// times what reading one input does.
ZePluginAudioProcessor& processor();
constexpr int blockSize = 256;

// The processor's parameters with the raw values the stages read, in host order; looking them up
// by name for every input would cost more than some readers do.
struct Parameter
{
    juce::RangedAudioParameter* parameter;
    std::atomic<float>* raw;
};
const std::vector<Parameter>& parameters();

// Before each input: what the product keeps between loads back as after construction (no active
// preset, no slot, the first scene, the editor's default size, no notice for the player), so what
// an input does depends on that input alone. hasLoadedState is cleared: a load that applies a
// state sets it.
void startInput (ZePluginAudioProcessor& p);

// Held for the length of one input: at its end, the names that only this input brought into
// JUCE's global string pool (every JSON key and XML attribute becomes a pooled identifier) are let
// go. Left in the pool, a search's thousands of random names make every later identifier lookup
// slower, and each input ends with more allocations than frees, which sends libFuzzer into its
// costly leak check after nearly every input.
struct InputNamesScope
{
    InputNamesScope() = default;
    InputNamesScope (const InputNamesScope&) = delete;
    InputNamesScope& operator= (const InputNamesScope&) = delete;
    ~InputNamesScope();
};

// True while scripts/fuzz.sh searches (VARDO_FUZZ_SEARCH=1): each input then gets the checks
// that cost about as much as reading it. The checks that save and restore a whole state cost ten
// times that; they run on every input of the corpus once the search has ended, and whenever a
// single input runs (ctest, reproducing a failure).
bool isSearching();

// Stops the run with a message when a property that must hold does not: libFuzzer takes the
// abort as a crash and keeps the input.
void require (bool condition, const char* what);
} // namespace fuzzsupport
