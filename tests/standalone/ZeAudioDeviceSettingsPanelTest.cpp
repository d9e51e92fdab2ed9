/*
 * Checks the audio settings panel that belongs to one device type. It offers fixed sample-rate and
 * buffer-size lists, device combos ending in "<< NONE >>" (ID -1), and channel tick lists that
 * only appear when there is a choice and that keep the channel count within limits via `flipBit`.
 * It also covers the control-panel and reset buttons and a device that has stopped. When a choice
 * cannot be opened, the error goes through the panel's callback instead of a dialog, and the last
 * working set-up is restored. `PanelRig` opens the defaults of one fake type and records whatever
 * the panel reports in `told`. Changes made outside the panel are followed by `updateAllControls`,
 * because the panel reads the manager's state only then.
 */
#include "standalone/ZeAudioDeviceSettingsPanel.h"

#include "processor/ZeConstants.h"
#include "standalone/FakeAudioDeviceType.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
using ChannelList = ZeAudioDeviceSettingsPanel::ChannelSelectorListBox;

// One fake device type in a device manager that has opened its default devices with the
// product's channel counts, and a settings panel for it.
struct PanelRig
{
    // The flag picks between a type with separate input and output devices and one with a single
    // device for both; a test can pass its own `DeviceSetup` to change what the fake lists or
    // refuses.
    explicit PanelRig (bool separateInputsAndOutputs = true, std::shared_ptr<fake::DeviceSetup> s = std::make_shared<fake::DeviceSetup>())
        : setup (std::move (s))
    {
        auto owned = std::make_unique<fake::DeviceType> (separateInputsAndOutputs ? "Fake Driver" : "Fake ASIO",
                                                         separateInputsAndOutputs, setup);
        // Keeps a raw pointer before ownership moves into the manager, because the panel is built
        // on the type itself.
        type = owned.get();
        manager.addAudioDeviceType (std::move (owned));
        // Opens the defaults with one input and two outputs, the counts that the channel tests
        // below start from.
        manager.initialise (1, 2, nullptr, true);
        const auto tell = [this] (const juce::String& error) { told.add (error); };
        // The four counts, read against the tests, hold one input and two outputs active; `tell`
        // is where the panel hands over errors, collected here in `told`.
        panel = std::make_unique<ZeAudioDeviceSettingsPanel> (*type, AudioDeviceSetupDetails { &manager, 1, 1, 2, 2, false, tell });
        panel->setSize (1000, 700);
    }

    // Collects the combo's item texts in order, so a whole list can be compared in one
    // expectation.
    juce::StringArray itemTexts (juce::ComboBox& combo) const
    {
        juce::StringArray texts;
        for (int i = 0; i < combo.getNumItems(); ++i)
            texts.add (combo.getItemText (i));
        return texts;
    }

    void setChannels (const juce::BigInteger& ins, const juce::BigInteger& outs)
    {
        auto config = manager.getAudioDeviceSetup();
        config.useDefaultInputChannels = config.useDefaultOutputChannels = false;
        config.inputChannels = ins;
        config.outputChannels = outs;
        // Explicit channels replace the defaults, so the bits given are the ones the device opens;
        // the panel is refreshed afterwards because this change bypassed it.
        ASSERT_TRUE (manager.setAudioDeviceSetup (config, true).isEmpty());
        panel->updateAllControls();
    }

    std::shared_ptr<fake::DeviceSetup> setup;
    fake::DeviceType* type = nullptr;
    juce::AudioDeviceManager manager;
    std::unique_ptr<ZeAudioDeviceSettingsPanel> panel;
    // What the panel handed over to be told to the player.
    juce::StringArray told;
};

// Turns a list of channel indices into a bit set, e.g. {1, 2} becomes binary 110.
juce::BigInteger bits (const std::vector<int>& set)
{
    juce::BigInteger b;
    for (const int i : set)
        b.setBit (i);
    return b;
}

// A single left-free click at (x, 5) in the target's own coordinates; the tests use x = 5 to hit
// the tick and x = 200 to hit the name.
juce::MouseEvent clickAt (juce::Component& target, float x)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), { x, 5.0f }, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &target, &target, now, { x, 5.0f }, now, 1, false };
}
} // namespace

TEST (ZeAudioDeviceSettingsPanel, OffersOnlyThreeSampleRatesAndPowerOfTwoBuffers)
{
    PanelRig rig;
    auto* rates = rig.panel->getSampleRateDropDown();
    auto* buffers = rig.panel->getBufferSizeDropDown();
    ASSERT_NE (rates, nullptr);
    ASSERT_NE (buffers, nullptr);

    EXPECT_EQ (rig.itemTexts (*rates), juce::StringArray ({ "44100 Hz", "48000 Hz", "96000 Hz" }));
    // Item IDs are the values themselves: 48000 for 48000 Hz here, and 1024 for the 1024-sample
    // buffer below.
    EXPECT_EQ (rates->getItemId (1), 48000);
    EXPECT_EQ (rig.itemTexts (*buffers), juce::StringArray ({ "32 samples", "64 samples", "1024 samples" }));
    EXPECT_EQ (buffers->getItemId (2), 1024);

    const auto setup = rig.manager.getAudioDeviceSetup();
    // The rate is shown rounded to whole hertz, and the buffer's selected ID equals its size in
    // samples.
    EXPECT_EQ (rates->getText(), juce::String (juce::roundToInt (setup.sampleRate)) + " Hz");
    EXPECT_EQ (buffers->getSelectedId(), setup.bufferSize);
}

TEST (ZeAudioDeviceSettingsPanel, RateAndBufferThatAreNotOfferedShowAsTextOrNothing)
{
    PanelRig rig;
    auto config = rig.manager.getAudioDeviceSetup();
    config.sampleRate = 88200.0;
    config.bufferSize = 480;
    ASSERT_TRUE (rig.manager.setAudioDeviceSetup (config, true).isEmpty());
    rig.panel->updateAllControls();

    // A rate that is not offered still appears as combo text with no item selected, while a buffer
    // size that is not offered shows nothing at all.
    EXPECT_EQ (rig.panel->getSampleRateDropDown()->getText(), "88200 Hz");
    EXPECT_EQ (rig.panel->getSampleRateDropDown()->getSelectedId(), 0);
    EXPECT_EQ (rig.panel->getBufferSizeDropDown()->getText(), "");
    EXPECT_EQ (rig.panel->getBufferSizeDropDown()->getSelectedId(), 0);
}

TEST (ZeAudioDeviceSettingsPanel, ChoosingRateAndBufferAppliesThemToTheDevice)
{
    PanelRig rig;
    // Because item IDs are the values, picking ID 96000 is applied to the open device straight
    // away.
    rig.panel->getSampleRateDropDown()->setSelectedId (96000, juce::sendNotificationSync);
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getCurrentSampleRate(), 96000.0);

    rig.panel->getBufferSizeDropDown()->setSelectedId (1024, juce::sendNotificationSync);
    EXPECT_EQ (rig.manager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 1024);
}

TEST (ZeAudioDeviceSettingsPanel, SeparateDevicesGetTwoDeviceCombosWithNone)
{
    PanelRig rig;
    auto* outputs = rig.panel->getOutputDeviceDropDown();
    auto* inputs = rig.panel->getInputDeviceDropDown();
    ASSERT_NE (outputs, nullptr);
    ASSERT_NE (inputs, nullptr);

    EXPECT_EQ (rig.itemTexts (*outputs), juce::StringArray ({ "Fake Out A", "Fake Out B", "<< NONE >>" }));
    EXPECT_EQ (rig.itemTexts (*inputs), juce::StringArray ({ "Fake In A", "Fake In B", "<< NONE >>" }));
    // "<< NONE >>" carries ID -1, so a real device's ID is its 1-based place in the list.
    EXPECT_EQ (outputs->getItemId (2), -1);
    EXPECT_EQ (outputs->getSelectedId(), 1);
    EXPECT_EQ (inputs->getSelectedId(), 1);
    EXPECT_EQ (outputs->getComponentID(), "setcb");
    EXPECT_FALSE (outputs->getWantsKeyboardFocus());

    // "AUDIO DEVICE" is only for drivers with one device for both directions.
    EXPECT_FALSE (rig.panel->getCaption (4).isVisible());

    // Picking the second input changes only the input device name in the manager's set-up.
    inputs->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().inputDeviceName, "Fake In B");
    EXPECT_EQ (inputs->getSelectedId(), 2);
}

TEST (ZeAudioDeviceSettingsPanel, SingleDeviceDriverPutsTheDeviceComboInTheTopRow)
{
    PanelRig rig (false);
    auto* device = rig.panel->getOutputDeviceDropDown();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (rig.panel->getInputDeviceDropDown(), nullptr);
    EXPECT_TRUE (rig.panel->getCaption (4).isVisible());
    EXPECT_EQ (rig.panel->getCaption (4).getText(), "AUDIO DEVICE");

    // w 1000, h 700: c 450, m 33, r 49, b 225.
    EXPECT_EQ (device->getBounds(), juce::Rectangle<int> (742, 0, 225, 49));
    EXPECT_EQ (rig.panel->getCaption (4).getBounds(), juce::Rectangle<int> (517, 0, 450, 49));

    // Picking the other device opens it for both directions.
    device->setSelectedId (2, juce::sendNotificationSync);
    const auto setup = rig.manager.getAudioDeviceSetup();
    EXPECT_EQ (setup.outputDeviceName, "Fake Out B");
    EXPECT_EQ (setup.inputDeviceName, "Fake Out B");
}

TEST (ZeAudioDeviceSettingsPanel, GridMatchesTheSelectorColumns)
{
    PanelRig rig;
    auto& panel = *rig.panel;

    // Rows run in steps of 72 from 72, and 350 is half the height; caption text is 0.7 of the
    // 49-pixel row.
    EXPECT_EQ (panel.getCaption (0).getBounds(), juce::Rectangle<int> (33, 72, 450, 49));   // AUDIO INPUT
    EXPECT_EQ (panel.getCaption (1).getBounds(), juce::Rectangle<int> (517, 72, 450, 49));  // AUDIO OUTPUT
    EXPECT_EQ (panel.getCaption (2).getBounds(), juce::Rectangle<int> (33, 350, 450, 49));  // SAMPLE RATE
    EXPECT_EQ (panel.getCaption (3).getBounds(), juce::Rectangle<int> (33, 422, 450, 49));  // BUFFER SIZE
    EXPECT_FLOAT_EQ (panel.getCaption (0).getFont().getHeight(), 0.7f * 49.0f);

    // Each channel area runs from 144 = 72 + 72 to 144 + 183 = 327, stopping above the sample-rate
    // row at 350.
    EXPECT_EQ (panel.getInputArea(), juce::Rectangle<float> (33.0f, 144.0f, 450.0f, 183.0f));
    EXPECT_EQ (panel.getOutputArea(), juce::Rectangle<float> (517.0f, 144.0f, 450.0f, 183.0f));

    EXPECT_EQ (panel.getInputDeviceDropDown()->getBounds(), juce::Rectangle<int> (258, 72, 225, 49));
    EXPECT_EQ (panel.getOutputDeviceDropDown()->getBounds(), juce::Rectangle<int> (742, 72, 225, 49));
    EXPECT_EQ (panel.getSampleRateDropDown()->getBounds(), juce::Rectangle<int> (258, 350, 225, 49));
    EXPECT_EQ (panel.getBufferSizeDropDown()->getBounds(), juce::Rectangle<int> (258, 422, 225, 49));

    ASSERT_NE (panel.getInputChanList(), nullptr);
    ASSERT_NE (panel.getOutputChanList(), nullptr);
    // Lists are inset 5 pixels inside their areas, as in the selector's MIDI column.
    EXPECT_EQ (panel.getInputChanList()->getBounds(), juce::Rectangle<int> (38, 149, 440, 173));
    EXPECT_EQ (panel.getOutputChanList()->getBounds(), juce::Rectangle<int> (522, 149, 440, 173));
    EXPECT_EQ (panel.getInputChanList()->getRowHeight(), 32);  // 183 / 5.6

    // A short panel keeps rows of 24 pixels.
    panel.setSize (600, 300);
    EXPECT_EQ (panel.getOutputChanList()->getRowHeight(), 24);
}

TEST (ZeAudioDeviceSettingsPanel, ChannelListsOnlyWhenThereIsAChoice)
{
    {
        PanelRig rig;
        ASSERT_NE (rig.panel->getInputChanList(), nullptr);
        ASSERT_NE (rig.panel->getOutputChanList(), nullptr);
        // The default fake has 2 input and 4 output channels, and with one input and two outputs
        // needed, each direction has a choice.
        EXPECT_EQ (rig.panel->getInputChanList()->getItems(), juce::StringArray ({ "In 1", "In 2" }));
        EXPECT_EQ (rig.panel->getOutputChanList()->getItems(), juce::StringArray ({ "Out 1", "Out 2", "Out 3", "Out 4" }));
    }

    auto setup = std::make_shared<fake::DeviceSetup>();
    setup->inputChannels = { "Mono In" };
    setup->outputChannels = { "Left", "Right" };
    PanelRig rig (true, setup);
    // A single input channel and exactly two outputs leave nothing to choose, so neither list is
    // created.
    EXPECT_EQ (rig.panel->getInputChanList(), nullptr);
    EXPECT_EQ (rig.panel->getOutputChanList(), nullptr);

    // The rounded areas are drawn anyway.
    juce::Image image (juce::Image::ARGB, 1000, 700, true);
    juce::Graphics g (image);
    rig.panel->paint (g);
    // x 200 and 700 fall inside the input and output areas, and x 500 falls in the 34-pixel gap
    // between the columns.
    EXPECT_EQ (image.getPixelAt (200, 230).getAlpha(), 0xb2);
    EXPECT_EQ (image.getPixelAt (700, 230).getAlpha(), 0xb2);
    EXPECT_EQ (image.getPixelAt (500, 230).getAlpha(), 0);
}

TEST (ZeAudioDeviceSettingsPanel, ClickingAnInputTickMovesTheOneActiveInput)
{
    PanelRig rig;
    auto* list = rig.panel->getInputChanList();
    ASSERT_NE (list, nullptr);
    list->setBounds (0, 0, 300, 200);
    ASSERT_EQ (rig.manager.getAudioDeviceSetup().inputChannels, bits ({ 0 }));

    // On the name: only selects.
    list->listBoxItemClicked (1, clickAt (*list, 200.0f));
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().inputChannels, bits ({ 0 }));

    // On the tick of the active channel: nothing.
    list->listBoxItemClicked (0, clickAt (*list, 5.0f));
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().inputChannels, bits ({ 0 }));

    list = rig.panel->getInputChanList();
    // With one input allowed, ticking channel 1 moves the single active input there.
    list->listBoxItemClicked (1, clickAt (*list, 5.0f));
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().inputChannels, bits ({ 1 }));
}

TEST (ZeAudioDeviceSettingsPanel, ActivatingAnOutputDropsTheLowestOrHighest)
{
    PanelRig rig;
    rig.setChannels (bits ({ 0 }), bits ({ 1, 2 }));
    // Ticking channel 3 with {1, 2} already at the two-output limit drops the lowest bit, 1;
    // ticking channel 0 instead drops the highest bit, 2.
    rig.panel->getOutputChanList()->flipEnablement (3);
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().outputChannels, bits ({ 2, 3 }));

    rig.setChannels (bits ({ 0 }), bits ({ 1, 2 }));
    rig.panel->getOutputChanList()->flipEnablement (0);
    EXPECT_EQ (rig.manager.getAudioDeviceSetup().outputChannels, bits ({ 0, 1 }));
}

// One `flipBit` call: starting bits, the index flipped, the allowed range of set bits, and the
// expected result.
struct FlipBitCase
{
    std::vector<int> before;
    int index, minimum, maximum;
    std::vector<int> after;
};

class ChannelFlipBit : public ::testing::TestWithParam<FlipBitCase>
{
};

TEST_P (ChannelFlipBit, KeepsWithinTheLimits)
{
    const auto& c = GetParam();
    auto b = bits (c.before);
    ChannelList::flipBit (b, c.index, c.minimum, c.maximum);
    // Both sides are compared as binary strings, so a failure prints readable bit patterns.
    EXPECT_EQ (b.toString (2), bits (c.after).toString (2));
}

// Traced cases: {1,2} flip 3 at max 2 gives {2,3}; flip 0 gives {0,1}; clearing 1 at min 2 changes
// nothing; {0} flip 1 at max 1 moves to {1}; clearing 1 from {0,1,2} at min 1 is allowed; {0} flip
// 2 below max 4 adds it; an empty set with max 0 still gains bit 2.
INSTANTIATE_TEST_SUITE_P (ZeAudioDeviceSettingsPanel, ChannelFlipBit,
                          ::testing::Values (FlipBitCase { { 1, 2 }, 3, 2, 2, { 2, 3 } },
                                             FlipBitCase { { 1, 2 }, 0, 2, 2, { 0, 1 } },
                                             FlipBitCase { { 1, 2 }, 1, 2, 2, { 1, 2 } },  // at the minimum
                                             FlipBitCase { { 0 }, 1, 1, 1, { 1 } },
                                             FlipBitCase { { 0, 1, 2 }, 1, 1, 4, { 0, 2 } },
                                             FlipBitCase { { 0 }, 2, 1, 4, { 0, 2 } },
                                             FlipBitCase { {}, 2, 0, 0, { 2 } }),
                          [] (const ::testing::TestParamInfo<FlipBitCase>& info) { return "Case" + std::to_string (info.index); });

TEST (ZeAudioDeviceSettingsPanel, ControlPanelButtonsOnlyForDevicesWithAPanel)
{
    {
        PanelRig rig;
        EXPECT_EQ (rig.panel->getShowUIButton(), nullptr);
        EXPECT_EQ (rig.panel->getResetDeviceButton(), nullptr);
    }

    auto setup = std::make_shared<fake::DeviceSetup>();
    // Only this flag differs, so the buttons depend on the device reporting a control panel.
    setup->hasControlPanel = true;
    PanelRig rig (false, setup);
    auto* show = rig.panel->getShowUIButton();
    auto* reset = rig.panel->getResetDeviceButton();
    ASSERT_NE (show, nullptr);
    ASSERT_NE (reset, nullptr);
    EXPECT_EQ (show->getButtonText(), "CONTROL PANEL");
    EXPECT_EQ (show->getTooltip(), "Opens the device's own control panel");
    EXPECT_EQ (reset->getButtonText(), "RESET DEVICE");
    EXPECT_EQ (show->getComponentID(), "stxt");
    EXPECT_EQ (show->findColour (juce::TextButton::textColourOnId), juce::Colour (0xffdfdfdf));

    // bw 202, height 42, gap 11, top 494.
    EXPECT_EQ (show->getBounds(), juce::Rectangle<int> (44, 494, 202, 42));
    EXPECT_EQ (reset->getBounds(), juce::Rectangle<int> (270, 494, 202, 42));

    const int opensBefore = setup->opens;
    reset->triggerClick();
    // Runs the message loop so anything queued by the click is handled before the open count is
    // read.
    harness::runMessageLoop (50);
    EXPECT_EQ (setup->opens, opensBefore + 1);
    EXPECT_NE (rig.manager.getCurrentAudioDevice(), nullptr);

    if (! fake::hasDisplay())
        GTEST_SKIP() << "the control panel's click blocker needs a display";

    const int opensBeforePanel = setup->opens;
    // Showing the panel that reports a change counts as one extra open, so the device is reopened
    // afterwards.
    rig.panel->showDeviceUIPanel();
    EXPECT_EQ (setup->controlPanelShown, 1);
    EXPECT_EQ (setup->opens, opensBeforePanel + 1);

    // A panel that reports no change leaves the device alone.
    setup->controlPanelResult = false;
    // After a panel that reports no change, the count stays the same, so the device is not
    // reopened.
    rig.panel->showDeviceUIPanel();
    EXPECT_EQ (setup->controlPanelShown, 2);
    EXPECT_EQ (setup->opens, opensBeforePanel + 1);
}

TEST (ZeAudioDeviceSettingsPanel, NoDeviceLeavesOnlyCaptionsAndNone)
{
    PanelRig rig;
    // ID -1 is "<< NONE >>"; with both directions set to none, the manager closes the device.
    rig.panel->getOutputDeviceDropDown()->setSelectedId (-1, juce::sendNotificationSync);
    rig.panel->getInputDeviceDropDown()->setSelectedId (-1, juce::sendNotificationSync);
    rig.panel->updateAllControls();

    EXPECT_EQ (rig.manager.getCurrentAudioDevice(), nullptr);
    // With no device, there is nothing to show a rate, buffer or channel for, so those controls
    // are removed and only the captions and device combos remain.
    EXPECT_EQ (rig.panel->getSampleRateDropDown(), nullptr);
    EXPECT_EQ (rig.panel->getBufferSizeDropDown(), nullptr);
    EXPECT_EQ (rig.panel->getInputChanList(), nullptr);
    EXPECT_EQ (rig.panel->getOutputChanList(), nullptr);
    EXPECT_EQ (rig.panel->getOutputDeviceDropDown()->getText(), "<< NONE >>");
    EXPECT_EQ (rig.panel->getInputDeviceDropDown()->getText(), "<< NONE >>");
    EXPECT_TRUE (rig.panel->getCaption (0).isVisible());
}

// A device that stopped (a JACK server that quit, and started again): the page says so with its
// name and shows no rate, buffer size or channels, where it once showed "0 Hz"; choosing the same
// device again opens it anew, with the stored rate and buffer size.
TEST (ZeAudioDeviceSettingsPanel, AStoppedDeviceSaysSoAndChoosingItAgainOpensIt)
{
    PanelRig rig;
    auto config = rig.manager.getAudioDeviceSetup();
    config.inputDeviceName = "Fake In B";
    config.sampleRate = 48000.0;
    config.bufferSize = 64;
    ASSERT_TRUE (rig.manager.setAudioDeviceSetup (config, true).isEmpty());
    rig.panel->updateAllControls();
    auto* stopped = dynamic_cast<fake::Device*> (rig.manager.getCurrentAudioDevice());
    ASSERT_NE (stopped, nullptr);

    auto& output = *rig.panel->getOutputDeviceDropDown();
    auto& input = *rig.panel->getInputDeviceDropDown();
    // Makes the fake behave as if it had gone away while it is still open.
    stopped->goAway();

    // Stopped and still held by the device manager, then closed (as the program's watch does).
    for (const bool closed : { false, true })
    {
        SCOPED_TRACE (closed ? "closed" : "held");
        if (closed)
            rig.manager.closeAudioDevice();
        rig.panel->updateAllControls();
        // The stored name is shown with " (stopped)" and no item is selected, so choosing item 1
        // again counts as a change and reopens the device.
        EXPECT_EQ (output.getText(), "Fake Out A (stopped)");
        EXPECT_EQ (input.getText(), "Fake In B (stopped)");
        EXPECT_EQ (output.getSelectedId(), 0);
        EXPECT_EQ (input.getSelectedId(), 0);
        EXPECT_EQ (rig.panel->getSampleRateDropDown(), nullptr);
        EXPECT_EQ (rig.panel->getBufferSizeDropDown(), nullptr);
        EXPECT_EQ (rig.panel->getInputChanList(), nullptr);
    }

    const int opens = rig.setup->opens;
    // Picking the stopped output opens the device once more, keeping the chosen input and the
    // stored 48000 Hz and 64 samples.
    output.setSelectedId (1, juce::sendNotificationSync);
    auto* device = dynamic_cast<fake::Device*> (rig.manager.getCurrentAudioDevice());
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (rig.setup->opens, opens + 1);
    EXPECT_TRUE (device->isPlaying());
    EXPECT_EQ (device->getOutputName(), "Fake Out A");
    EXPECT_EQ (device->getInputName(), "Fake In B") << "the input stays the one chosen";
    EXPECT_EQ (device->getCurrentSampleRate(), 48000.0);
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 64);
    rig.panel->updateAllControls();
    EXPECT_EQ (output.getText(), "Fake Out A");
    EXPECT_EQ (input.getText(), "Fake In B");
    ASSERT_NE (rig.panel->getSampleRateDropDown(), nullptr);
    EXPECT_EQ (rig.panel->getSampleRateDropDown()->getText(), "48000 Hz");
}

// One failing choice: a label, a change made to the fake before the choice, the combo to use, the
// item ID to pick, and the exact text the panel must report.
struct FailedChoice
{
    const char* what;
    std::function<void (fake::DeviceSetup&)> breakDevice;
    std::function<juce::ComboBox* (ZeAudioDeviceSettingsPanel&)> combo;
    int itemId;
    const char* message;
};

// Lets gtest print a case by its label instead of as raw bytes.
void PrintTo (const FailedChoice& choice, std::ostream* out)
{
    *out << choice.what;
}

class DeviceThatCannotOpen : public ::testing::TestWithParam<FailedChoice>
{
};

TEST_P (DeviceThatCannotOpen, IsToldWithoutABoxOfTheFrameworksAndKeepsTheLastWorkingSetUp)
{
    const auto& choice = GetParam();
    auto setup = std::make_shared<fake::DeviceSetup>();
    setup->inputDevices.add ("Gone In");
    setup->outputDevices.add ("Gone Out");
    // The extra devices are listed but unreachable, so picking them (item 3, after the two working
    // ones) fails with "no channels could be opened".
    setup->unreachableDevices = { "Gone In", "Gone Out" };
    PanelRig rig (true, setup);
    // Runs after the rig has opened its defaults, so refusals set here only affect the choice made
    // below.
    choice.breakDevice (*setup);

    // The working set-up, as chosen in an earlier session.
    auto working = rig.manager.getAudioDeviceSetup();
    working.sampleRate = 48000.0;
    working.bufferSize = 64;
    ASSERT_TRUE (rig.manager.setAudioDeviceSetup (working, true).isEmpty());
    working = rig.manager.getAudioDeviceSetup();
    // The stored state from before the failed choice, which must come back unchanged.
    const auto storedBefore = rig.manager.createStateXml();
    ASSERT_NE (storedBefore, nullptr);

    auto* combo = choice.combo (*rig.panel);
    ASSERT_NE (combo, nullptr);
    combo->setSelectedId (choice.itemId, juce::sendNotificationSync);

    harness::runMessageLoop (50);
    // No modal box may be left open, and `told` must hold this one message and nothing else.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    EXPECT_EQ (rig.told, juce::StringArray (choice.message));

    // The device that worked is open again, with its channels, and it is what the settings keep.
    auto* device = rig.manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
    EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 1);
    // After the failure, the manager is back on the exact earlier set-up, including 48000 Hz and
    // 64 samples.
    EXPECT_TRUE (rig.manager.getAudioDeviceSetup() == working);
    const auto storedAfter = rig.manager.createStateXml();
    ASSERT_NE (storedAfter, nullptr);
    // Compares the XML the settings would store; the failing choice must not end up there. The XML
    // is printed if they differ.
    EXPECT_TRUE (storedAfter->isEquivalentTo (storedBefore.get(), false)) << storedAfter->toString();

    EXPECT_EQ (rig.panel->getOutputDeviceDropDown()->getText(), "Fake Out A");
    EXPECT_EQ (rig.panel->getInputDeviceDropDown()->getText(), "Fake In A");
}

// In the last three cases `refuseOpen` rejects only the chosen buffer size or rate, so the
// rollback to 64 samples and 48000 Hz opens without error.
INSTANTIATE_TEST_SUITE_P (
    ZeAudioDeviceSettingsPanel, DeviceThatCannotOpen,
    ::testing::Values (
        FailedChoice { "output device with no channels", [] (fake::DeviceSetup&) {},
                       [] (ZeAudioDeviceSettingsPanel& p) { return p.getOutputDeviceDropDown(); }, 3,
                       "Gone Out: no output channels could be opened" },
        FailedChoice { "input device with no channels", [] (fake::DeviceSetup&) {},
                       [] (ZeAudioDeviceSettingsPanel& p) { return p.getInputDeviceDropDown(); }, 3,
                       "Gone In: no input channels could be opened" },
        FailedChoice { "output device that refuses to open", [] (fake::DeviceSetup& s) { s.refusedDevices = { "Fake Out B" }; },
                       [] (ZeAudioDeviceSettingsPanel& p) { return p.getOutputDeviceDropDown(); }, 2, "Device refused" },
        FailedChoice { "buffer size the device refuses",
                       [] (fake::DeviceSetup& s)
                       { s.refuseOpen = [] (double, int size) { return size == 1024 ? juce::String ("Buffer refused") : juce::String(); }; },
                       [] (ZeAudioDeviceSettingsPanel& p) { return p.getBufferSizeDropDown(); }, 1024, "Buffer refused" },
        FailedChoice { "sample rate the device refuses",
                       [] (fake::DeviceSetup& s)
                       { s.refuseOpen = [] (double rate, int) { return rate == 96000.0 ? juce::String ("Rate refused") : juce::String(); }; },
                       [] (ZeAudioDeviceSettingsPanel& p) { return p.getSampleRateDropDown(); }, 96000, "Rate refused" }),
    [] (const ::testing::TestParamInfo<FailedChoice>& info) { return "Case" + std::to_string (info.index); });

TEST (ZeAudioDeviceSettingsPanel, RowTextOfAnOffChannelHasHalfTheAlpha)
{
    juce::Component owner;
    owner.setColour (juce::ListBox::textColourId, textColour);

    auto maxAlpha = [&owner] (bool enabled)
    {
        juce::Image image (juce::Image::ARGB, 200, 30, true);
        juce::Graphics g (image);
        // Draws the row text on its own, once as an active channel and once as an inactive one,
        // and keeps the strongest alpha found.
        drawTextLayout (g, owner, "Out 1", { 0, 0, 200, 30 }, enabled);
        int best = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 200; ++x)
                best = juce::jmax (best, (int) image.getPixelAt (x, y).getAlpha());
        return best;
    };

    const int on = maxAlpha (true);
    const int off = maxAlpha (false);
    EXPECT_GE (on, 250);
    // The inactive row's text peaks at about half alpha, 128 out of 255, while the active one is
    // nearly opaque.
    EXPECT_NEAR (off, 128, 2);
}
