#pragma once

#include <juce_events/juce_events.h>

#include <functional>

// Keeps the processor's state in the standalone program's settings ("filterState") while the
// program runs, so that a program that is killed, crashes or loses its power comes back with the
// sound it had a few seconds before, not with the sound of its last clean exit.
//
// The state is read on a slow timer and compared, byte for byte, with the previous read. That sees
// every change that reaches the state (parameters, presets, stage actions, impulse responses, a
// restored state, the editor's size) and needs nothing from the audio thread, where a parameter
// listener would have to run under a host's automation. Once the state has stayed the same for
// settleMilliseconds, its text goes into the settings, as the holder stores it on a quit. A state
// that keeps changing (a knob being turned) is not stored until it stops; text equal to what the
// settings hold is no change to them, so an idle program stores nothing and writes nothing.
//
// Only the settings in memory change here. The settings file writes itself later, after its own
// delay, through a temporary file moved over the old one: a program killed during that write
// leaves the previous file whole.
//
// Message thread only.
class ZeFilterStateAutosave : private juce::Timer
{
public:
    // Fills the block with the processor's current state; leaves it empty when there is none.
    using ReadState = std::function<void (juce::MemoryBlock&)>;

    // A read is the copy a quit makes, a few kilobytes that take well under a tenth of a
    // millisecond, so twice a second costs nothing at idle. The settle time lets a knob being
    // turned in small steps count as one change.
    static constexpr int readIntervalMilliseconds = 500;
    static constexpr double settleMilliseconds = 1500.0;

    // The settings must outlive this object.
    ZeFilterStateAutosave (juce::PropertySet& settings, ReadState readState);
    ~ZeFilterStateAutosave() override;

    void start();

    // One read of the state at a time in milliseconds on a steady clock: the timer gives the
    // system's, a test its own.
    void readAt (double nowMilliseconds);

private:
    void timerCallback() override;

    juce::PropertySet& settings;
    ReadState readState;
    juce::MemoryBlock lastRead;
    double lastChange = 0.0;
    bool waitingToSettle = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeFilterStateAutosave)
};
