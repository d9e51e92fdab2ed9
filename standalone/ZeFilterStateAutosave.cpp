#include "standalone/ZeFilterStateAutosave.h"

#include "standalone/ZeFilterStateText.h"

ZeFilterStateAutosave::ZeFilterStateAutosave (juce::PropertySet& settingsToUse, ReadState read)
    : settings (settingsToUse), readState (std::move (read))
{
}

ZeFilterStateAutosave::~ZeFilterStateAutosave()
{
    stopTimer();
}

void ZeFilterStateAutosave::start()
{
    startTimer (readIntervalMilliseconds);
}

void ZeFilterStateAutosave::timerCallback()
{
    readAt (juce::Time::getMillisecondCounterHiRes());
}

void ZeFilterStateAutosave::readAt (double nowMilliseconds)
{
    juce::MemoryBlock state;
    readState (state);
    if (state.isEmpty())
        return;

    // The first read counts as a change too: what the settings hold may not be what is playing.
    if (state != lastRead)
    {
        lastRead = std::move (state);
        lastChange = nowMilliseconds;
        waitingToSettle = true;
        return;
    }

    if (! waitingToSettle || nowMilliseconds - lastChange < settleMilliseconds)
        return;

    waitingToSettle = false;
    // The same text a quit stores. A state that went back to what the settings hold leaves them
    // unchanged, and the settings file then has nothing to write.
    settings.setValue (ZeFilterStateText::settingsKey, ZeFilterStateText::encode (lastRead));
}
