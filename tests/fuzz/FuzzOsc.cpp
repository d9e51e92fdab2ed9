// The remote-control path: the body of a UDP datagram, judged by the receiver's own OSC reader and
// address table, queued, and taken by the processor on the message thread, as the receiving thread
// and the message thread do. Each input starts
// from the first scene, no slot, the first effect page and a fresh tap-tempo count; taps come
// 500 ms apart.

#include "FuzzCostLimit.h"
#include "FuzzSupport.h"

#include "processor/StageModeFile.h"

namespace
{
double tapClock = 0.0;
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::startUp();
    auto& p = fuzzsupport::processor();
    p.tapTempoClock = [] { return tapClock += 500.0; };
    return 0;
}

// The processor time each input may take (FuzzCostLimit.h), in seconds, fixed and per MB, first for
// the search's checks, then for every check: about ten times the most seen in fifteen runs with the
// machine running three to four times as much work as it has cores: 74 ms for a packet.
const fuzzsupport::CostLimit fuzzsupport::costLimit { { 1.0, 5.0 }, { 1.0, 5.0 } };

int fuzzsupport::testOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& p = fuzzsupport::processor();
    fuzzsupport::startInput (p);
    p.visibleFxTab.store (1);
    tapClock = 0.0;
    p.delay.previousTapTime = 0.0;
    p.delay.lastTapTime = 0.0;

    const int action = p.oscReceiver.findAction (data, size);
    const auto address = ZeOscReceiver::readMessageAddress (data, size);
    fuzzsupport::require (action < 0 || (address.has_value() && p.oscAddresses[action] == *address),
                          "an OSC datagram picked an action its address does not name");

    if (action >= 0)
    {
        fuzzsupport::require (p.pendingOsc.offer (action), "an OSC action was not queued");
        p.handleRemoteActions();
        fuzzsupport::require (p.pendingOsc.getNumPending() == 0, "an OSC action was left in the queue");

        fuzzsupport::require (p.currentScene.load() >= 0 && p.currentScene.load() < StageModeFile::sceneCount,
                              "scene out of range after an OSC message");
        fuzzsupport::require (p.currentSlot.load() >= -1 && p.currentSlot.load() < StageModeFile::slotCount,
                              "slot out of range after an OSC message");
    }

    return 0;
}
