// The OSC hand-off from the receiving thread to the message thread: everything waiting is taken in
// one call, copies of an action merged into its last copy, what does not fit counted; and the
// processor performs merged copies so that the rig ends as every copy would have left it.

#include "StageTestFiles.h"
#include "processor/ZeOscHandoff.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace stagefiles;

namespace
{
using Taken = std::vector<std::pair<int, int>>; // action, copies

Taken take (ZeOscHandoff& handoff)
{
    Taken out;
    handoff.take ([&] (int action, int copies) { out.emplace_back (action, copies); });
    return out;
}

struct MergeCase
{
    const char* name;
    std::vector<int> offered;
    Taken taken;
};

std::ostream& operator<< (std::ostream& out, const MergeCase& c) { return out << c.name; }

class OscHandoffMerge : public testing::TestWithParam<MergeCase> {};

const MergeCase mergeCases[] = {
    { "Nothing", {}, {} },
    { "One", { 3 }, { { 3, 1 } } },
    { "CopiesInARow", { 11, 11, 11 }, { { 11, 3 } } },
    { "DistinctKeepTheirOrder", { 19, 0, 7 }, { { 19, 1 }, { 0, 1 }, { 7, 1 } } },
    { "TwoSendersTakingTurns", { 2, 3, 2, 3, 2, 3 }, { { 2, 3 }, { 3, 3 } } },
    { "AnEarlierCopyGoesWhereTheLastIs", { 2, 3, 2 }, { { 3, 1 }, { 2, 2 } } },
    { "Mixed", { 11, 4, 11, 11, 0, 4, 10 }, { { 11, 3 }, { 0, 1 }, { 4, 2 }, { 10, 1 } } },
    { "NoActionIsIgnored", { -1, 5, StageAction::count, 1000 }, { { 5, 1 } } },
};

INSTANTIATE_TEST_SUITE_P (Sequences, OscHandoffMerge, testing::ValuesIn (mergeCases),
                          [] (const testing::TestParamInfo<MergeCase>& info) { return std::string (info.param.name); });
} // namespace

TEST_P (OscHandoffMerge, TakesEachWaitingActionOnceWithItsCopiesInTheOrderOfTheLastCopies)
{
    ZeOscHandoff handoff;
    for (const int action : GetParam().offered)
        handoff.offer (action);

    EXPECT_EQ (take (handoff), GetParam().taken);
    EXPECT_EQ (handoff.getNumPending(), 0);
    EXPECT_TRUE (take (handoff).empty()) << "each copy once";
    EXPECT_EQ (handoff.takeDropCount(), 0u);
}

// A message thread away while a flood comes: the ring holds what it can, the newest are dropped
// and counted, and one call takes it all. The ring takes actions again at once, across many wraps.
TEST (OscHandoff, AFullRingCountsWhatItDropsAndOneCallEmptiesIt)
{
    ZeOscHandoff handoff;
    for (int i = 0; i < ZeOscHandoff::capacity + 500; ++i)
        EXPECT_TRUE (handoff.offer (2 + i % 2)) << "a drop is news for the message thread too";
    EXPECT_EQ (handoff.getNumPending(), ZeOscHandoff::capacity);
    EXPECT_EQ (handoff.takeDropCount(), 500u);
    EXPECT_EQ (handoff.takeDropCount(), 0u);

    int calls = 0;
    EXPECT_EQ (handoff.take ([&] (int, int) { ++calls; }), ZeOscHandoff::capacity);
    EXPECT_EQ (calls, 2);
    EXPECT_EQ (handoff.getNumPending(), 0);

    // Every action of rounds of 500, taken after every other round: the positions wrap the ring
    // many times and nothing is lost or taken twice.
    std::array<int, StageAction::count> sent {}, received {};
    for (int round = 0; round < 200; ++round)
    {
        for (int i = 0; i < 500; ++i)
        {
            const int action = (round * 7 + i * 3) % StageAction::count;
            handoff.offer (action);
            ++sent[(size_t) action];
        }
        if (round % 2 == 1)
            handoff.take ([&] (int action, int copies) { received[(size_t) action] += copies; });
    }
    EXPECT_EQ (received, sent);
    EXPECT_EQ (handoff.takeDropCount(), 0u);
}

TEST (OscHandoff, ActionsOfferedWhileTakingWaitForTheNextCall)
{
    ZeOscHandoff handoff;
    handoff.offer (1);
    EXPECT_EQ (take (handoff).size(), 1u);

    handoff.offer (4);
    Taken first;
    handoff.take ([&] (int action, int copies)
    {
        first.emplace_back (action, copies);
        handoff.offer (4);
        handoff.offer (9);
    });
    EXPECT_EQ (first, (Taken { { 4, 1 } }));
    EXPECT_EQ (take (handoff), (Taken { { 4, 1 }, { 9, 1 } }));
}

//==================================================================================================
namespace
{
// What the actions change, read back.
struct Rig
{
    int scene, slot, page;
    juce::File preset;
    std::vector<float> values;

    bool operator== (const Rig& o) const
    {
        return scene == o.scene && slot == o.slot && page == o.page && preset == o.preset && values == o.values;
    }
};

void PrintTo (const Rig& r, std::ostream* out)
{
    *out << "scene " << r.scene << ", slot " << r.slot << ", page " << r.page << ", " << r.preset.getFileName() << ",";
    for (const float v : r.values)
        *out << " " << v;
}

const char* const switchedIds[] = { "isCompOn", "isOverdriveOn", "ch1orCh2", "isDelayOn",
                                    "isReverbOn", "isChorusOn", "isPhaserOn", "isDynControlOn" };

Rig rigOf (ZePluginAudioProcessor& p)
{
    Rig rig { p.currentScene.load(), p.currentSlot.load(), p.visibleFxTab.load(), p.getActivePresetFile(), {} };
    for (const auto* id : switchedIds)
        rig.values.push_back (p.apvts.getRawParameterValue (id)->load());
    return rig;
}

struct CopiesCase
{
    const char* name;
    std::vector<const char*> actions; // keys of StageAction
};

std::ostream& operator<< (std::ostream& out, const CopiesCase& c) { return out << c.name; }

class OscRemoteCopies : public testing::TestWithParam<CopiesCase>
{
protected:
    // Scene 0 and 1 with a preset in every slot, the second page shown, the first slot chosen.
    std::unique_ptr<ZePluginAudioProcessor> makeProcessor()
    {
        auto p = std::make_unique<ZePluginAudioProcessor>();
        p->visibleFxTab.store (2);
        harness::setParameter (*p, "fxVisible", 2.0f);
        p->performStageAction (2);
        return p;
    }

    static int indexOf (const char* key)
    {
        for (int i = 0; i < StageAction::count; ++i)
            if (juce::String (StageAction::keys[i]) == key)
                return i;
        ADD_FAILURE() << key;
        return -1;
    }
};

const CopiesCase copiesCases[] = {
    { "SwitchesPressedOddAndEvenTimes", { "compressor", "compressor", "compressor", "delay", "delay", "overdrive" } },
    { "TheTunerTwiceFromAnotherPage", { "tuner", "tuner" } },
    { "TheTunerThrice", { "tuner", "tuner", "tuner" } },
    { "SceneStepsBothWays", { "next_scene", "next_scene", "prev_scene", "next_scene" } },
    { "SceneStepsRoundTheRing", std::vector<const char*> (65, "next_scene") },
    { "SlotStepsRoundTheRing", { "slot_3", "next_slot", "next_slot", "next_slot", "next_slot", "next_slot", "next_slot", "next_slot" } },
    { "SlotStepsBack", { "prev_slot", "prev_slot", "prev_slot" } },
    { "ASlotChosenAgainAndAgain", { "slot_4", "slot_4", "slot_4", "slot_4" } },
    { "TwoSlotsTakingTurns", { "slot_1", "slot_2", "slot_1", "slot_2", "slot_1", "slot_2" } },
    { "ASwitchAfterTheLastLoad", { "slot_5", "slot_5", "reverb", "reverb", "reverb" } },
    { "ASceneThenItsSlot", { "next_scene", "slot_2", "slot_2", "dyn_control" } },
};

INSTANTIATE_TEST_SUITE_P (Sequences, OscRemoteCopies, testing::ValuesIn (copiesCases),
                          [] (const testing::TestParamInfo<CopiesCase>& info) { return std::string (info.param.name); });
} // namespace

// Copies that came together are performed as few times as leave the rig where performing every
// one of them, one after the other, leaves it.
TEST_P (OscRemoteCopies, LeaveTheRigAsEveryCopyWould)
{
    clearUserFolder();
    writeStageMode ([] (juce::var& d)
    {
        for (int scene = 0; scene < 2; ++scene)
            for (int m = 0; m < 6; ++m)
                StageModeFile::getScene (d, scene)->setProperty (StageModeFile::slotPresetKey (m), "Stage_" + juce::String (scene * 6 + m));
    });
    for (int i = 0; i < 12; ++i)
        makePreset ("User/Stage_" + juce::String (i) + ".xml");

    auto oneByOne = makeProcessor();
    auto together = makeProcessor();
    for (const auto* key : GetParam().actions)
    {
        oneByOne->performStageAction (indexOf (key));
        together->pendingOsc.offer (indexOf (key));
    }
    together->handleRemoteActions();

    EXPECT_EQ (rigOf (*together), rigOf (*oneByOne));
    EXPECT_EQ (together->pendingOsc.getNumPending(), 0);
}

// The tap is timed when it is performed: taps that came together would all land at one instant and
// set the fastest tempo. One counts; the next tap on its own sets the tempo from it.
TEST (OscRemoteTaps, TapsThatCameTogetherCountOnce)
{
    clearUserFolder();
    ZePluginAudioProcessor p;
    double now = 10000.0;
    p.tapTempoClock = [&] { return now; };
    const float before = p.apvts.getRawParameterValue ("delayBpm")->load();

    for (int i = 0; i < 5; ++i)
        p.pendingOsc.offer (19);
    p.handleRemoteActions();
    EXPECT_EQ (p.apvts.getRawParameterValue ("delayBpm")->load(), before) << "the first tap after a pause only starts the count";

    now += 500.0;
    p.pendingOsc.offer (19);
    p.handleRemoteActions();
    EXPECT_NEAR (p.apvts.getRawParameterValue ("delayBpm")->load(), 120.0f, 0.01f);
}
