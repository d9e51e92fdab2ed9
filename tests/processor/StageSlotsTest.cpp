// Scenes and slots: which preset file a slot selection makes active, scene stepping and the
// stage-mode listeners.

#include "StageTestFiles.h"

#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace stagefiles;

namespace
{
struct CountingListener : ZePluginAudioProcessor::StageModeListener
{
    void stageModeChanged() override { ++calls; }
    int calls = 0;
};

// Scene 1 names presets of this test's own (the factory presets may be installed beside them),
// and "Default" in slot 6; scene 2 points its first slot at a user preset and leaves the others
// empty.
class StageSlots : public testing::Test
{
protected:
    void SetUp() override
    {
        clearUserFolder();
        writeStageMode ([] (juce::var& d)
        {
            const char* presets[] = { "Stage_Funk", "Stage_Text", "Stage_User", "Stage_Case", "Stage_Sub", "Default" };
            for (int m = 0; m < 6; ++m)
                StageModeFile::getScene (d, 0)->setProperty (StageModeFile::slotPresetKey (m), presets[m]);
            StageModeFile::getScene (d, 1)->setProperty ("slot_1_preset", "Stage_User");
        });

        factoryFunk = makePreset ("Factory/Stage_Funk.xml");
        makePreset ("User/Stage_Funk.xml");
        userPreset = makePreset ("User/Stage_User.xml");
        makePreset ("Factory/stage_case.xml");          // differs from "Stage_Case" in case only
        makePreset ("Factory/Stage_Text.txt");          // not a preset file
        makePreset ("Factory/Sub/Stage_Sub.xml");       // not directly in the folder
        makePreset ("User/Stage_Funk.xml.bak");
        makePreset (sentinel.getFileName());

        processor = std::make_unique<ZePluginAudioProcessor>();
        processor->addStageModeListener (&listener);
    }

    void TearDown() override { processor->removeStageModeListener (&listener); }

    // A marker that no selection ever chooses: a selection that loads nothing leaves it active.
    // A preset file of its own, as only those become active.
    void markActive() { processor->setActivePresetFile (sentinel, false, false); }

    std::unique_ptr<ZePluginAudioProcessor> processor;
    CountingListener listener;
    juce::File factoryFunk, userPreset;
    const juce::File sentinel { presetFolder().getChildFile ("sentinel.xml") };
};

struct SlotCase
{
    const char* name;
    int slot;
    const char* expectedRelativePath;   // nullptr: nothing is loaded
};
} // namespace

TEST_F (StageSlots, SelectionMakesTheSlotPresetActive)
{
    const SlotCase cases[] = {
        { "factory before user", 0, "Factory/Stage_Funk.xml" },
        { "not an .xml file", 1, nullptr },
        { "only in user", 2, "User/Stage_User.xml" },
        { "letter case differs", 3, nullptr },
        { "only in a sub-folder", 4, nullptr },
        { "the default preset", 5, "Default.xml" },
        { "no slot", -1, nullptr },
        { "beyond the six", 6, nullptr },
    };

    for (const auto& c : cases)
    {
        markActive();
        const int callsBefore = listener.calls;
        processor->selectSlot (c.slot);

        const auto expected = c.expectedRelativePath != nullptr ? presetFolder().getChildFile (c.expectedRelativePath) : sentinel;
        EXPECT_EQ (processor->getActivePresetFile(), expected) << c.name;
        EXPECT_EQ (processor->currentSlot.load(), c.slot) << c.name << ": the slot lights whether or not it loads";
        EXPECT_EQ (listener.calls, callsBefore + 1) << c.name;
    }

    EXPECT_EQ (processor->getDefaultPresetFile(), presetFolder().getChildFile ("Default.xml"));
}

TEST_F (StageSlots, SlotPresetNamesNeverBecomePaths)
{
    // Slot 3's preset names a file by a path; only listed preset files can be chosen.
    const auto outside = makePreset ("outside.xml");    // what Factory/../outside.xml would reach
    processor->setSlotPreset ("../outside", 2);
    processor->setSlotPreset (presetFolder().getChildFile ("User/Stage_User").getFullPathName(), 3);

    for (int slot : { 2, 3 })
    {
        markActive();
        processor->selectSlot (slot);
        EXPECT_EQ (processor->getActivePresetFile(), sentinel) << slot;
    }
    EXPECT_TRUE (outside.existsAsFile());
}

TEST_F (StageSlots, SelectingTheSelectedSlotLoadsItAgain)
{
    processor->selectSlot (0);
    EXPECT_EQ (processor->getActivePresetFile(), factoryFunk);
    markActive();
    processor->selectSlot (0);
    EXPECT_EQ (processor->getActivePresetFile(), factoryFunk);
    EXPECT_EQ (listener.calls, 2);
}

TEST_F (StageSlots, ScenesWrapAndClearTheSlot)
{
    processor->selectSlot (1);
    markActive();
    const int calls = listener.calls;

    processor->previousScene();
    EXPECT_EQ (processor->currentScene.load(), 63);
    EXPECT_EQ (processor->currentSlot.load(), -1);
    processor->nextScene();
    EXPECT_EQ (processor->currentScene.load(), 0);

    for (int i = 0; i < 63; ++i)
        processor->nextScene();
    EXPECT_EQ (processor->currentScene.load(), 63);
    processor->nextScene();
    EXPECT_EQ (processor->currentScene.load(), 0);

    EXPECT_EQ (listener.calls, calls + 66);
    EXPECT_EQ (processor->getActivePresetFile(), sentinel) << "scene steps load no preset";
}

TEST_F (StageSlots, SlotsBelongToTheCurrentScene)
{
    processor->nextScene();
    processor->selectSlot (0);
    EXPECT_EQ (processor->getActivePresetFile(), userPreset);

    markActive();
    const int calls = listener.calls;
    processor->selectSlot (1);
    EXPECT_EQ (processor->getActivePresetFile(), sentinel) << "an empty slot loads nothing";
    EXPECT_EQ (processor->currentSlot.load(), 1);
    EXPECT_EQ (listener.calls, calls + 1);
}

// A listener registered twice is called once per change, and one removal ends its calls; a null
// listener is never registered.
TEST_F (StageSlots, ListenersAreAddedOnceAndNeverNull)
{
    CountingListener twice;
    const int registered = processor->stageModeListeners.size();
    processor->addStageModeListener (&twice);
    processor->addStageModeListener (&twice);
    processor->addStageModeListener (nullptr);
    EXPECT_EQ (processor->stageModeListeners.size(), registered + 1);

    processor->nextScene();
    EXPECT_EQ (twice.calls, 1);
    EXPECT_EQ (listener.calls, 1);

    processor->removeStageModeListener (&twice);
    EXPECT_EQ (processor->stageModeListeners.size(), registered);
    processor->nextScene();
    EXPECT_EQ (twice.calls, 1);
    EXPECT_EQ (listener.calls, 2);
}

// A slot naming a file that holds no preset is selected like one whose file is missing, but the
// player is told: the sound, the active preset and its marker stay, and stepping goes on past it.
// So it goes whether the slot is chosen here or by a program change on a host thread.
TEST_F (StageSlots, ASlotWhosePresetCannotBeReadIsSelectedAndLoadsNothing)
{
    const auto broken = presetFolder().getChildFile ("User/Stage_Broken.xml");
    writeText (broken, "<?xml version=\"1.0\"?><VARDO_STATE/>");
    processor->nextScene();
    processor->setSlotPreset ("Stage_Broken", 1);

    juce::Array<juce::File> told;
    processor->onPresetUnreadable = [&] (const juce::File& file)
    {
        EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
        told.add (file);
    };

    const std::function<void()> selections[] = {
        [&] { processor->selectSlot (1); },
        [&] { std::thread host ([&] { processor->setCurrentProgram (4); }); host.join(); },
    };
    for (const auto& select : selections)
    {
        processor->selectSlot (0);
        ASSERT_EQ (processor->getActivePresetFile(), userPreset);
        for (int i = 0; i < 6000 && ! processor->isPresetReady(); ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        harness::setParameter (*processor, "odDrive", 0.9f);
        ASSERT_TRUE (processor->isPresetModified());
        told.clear();
        const int calls = listener.calls;

        select();
        for (int i = 0; i < 6000 && listener.calls == calls; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

        EXPECT_EQ (listener.calls, calls + 1);
        EXPECT_EQ (processor->currentSlot.load(), 1);
        EXPECT_EQ (processor->getActivePresetFile(), userPreset);
        EXPECT_FLOAT_EQ (processor->apvts.getRawParameterValue ("odDrive")->load(), 0.9f);
        EXPECT_TRUE (processor->isPresetModified());
        ASSERT_EQ (told.size(), 1);
        EXPECT_EQ (told.getFirst(), broken);
    }

    // next_slot steps on to the slot after it (an empty one, which loads nothing).
    processor->performStageAction (8);
    EXPECT_EQ (processor->currentSlot.load(), 2);
    EXPECT_EQ (processor->getActivePresetFile(), userPreset);
}

TEST_F (StageSlots, ChoosingAPresetElsewhereClearsTheSlot)
{
    processor->selectSlot (3);
    processor->setActivePresetFile (userPreset, false, true);
    EXPECT_EQ (processor->currentSlot.load(), -1);
}
