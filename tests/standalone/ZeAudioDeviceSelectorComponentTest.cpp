/*
 * Checks the device-type selector page against fake audio drivers, with no real sound hardware
 * involved: a single driver gets a plain caption while several get a drop-down, and the settings
 * panel is rebuilt when the driver changes but always stays the bottom child. The tests also cover
 * the "No audio device found" line and the grid of the MIDI column at 1000 by 700. Each test
 * builds its own `juce::AudioDeviceManager`, fills it with `fake::DeviceType` objects, and then
 * drives the selector through its getters and synchronous combo notifications, so every check runs
 * straight after the change it follows.
 */
#include "standalone/ZeAudioDeviceSelectorComponent.h"

#include "processor/ZeConstants.h"
#include "standalone/FakeAudioDeviceType.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

namespace
{
// Builds a manager with the given number of fake driver types plus a selector for it; each type
// has its own `DeviceSetup` held in `setups`, so a test can later change what that driver lists.
struct SelectorRig
{
    explicit SelectorRig (int numTypes)
    {
        for (int i = 0; i < numTypes; ++i)
        {
            setups.push_back (std::make_shared<fake::DeviceSetup>());
            // Only the first type gets separate input and output devices, and the others get one
            // device for both directions; that is why the second driver's panel in the switching
            // test has no input combo.
            manager.addAudioDeviceType (std::make_unique<fake::DeviceType> (i == 0 ? "Fake Driver" : "Fake ASIO", i == 0, setups.back()));
        }
        // Asks for one input and two output channels with no stored state; the final true lets the
        // manager fall back to a default device.
        manager.initialise (1, 2, nullptr, true);
        selector = std::make_unique<ZeAudioDeviceSelectorComponent> (manager);
        // Every expected rectangle below is worked out for this 1000 by 700 size, so a change here
        // moves them all.
        selector->setSize (1000, 700);
    }

    std::vector<std::shared_ptr<fake::DeviceSetup>> setups;
    juce::AudioDeviceManager manager;
    std::unique_ptr<ZeAudioDeviceSelectorComponent> selector;
};
} // namespace

TEST (ZeAudioDeviceSelectorComponent, OneDriverShowsItsCaptionInsteadOfACombo)
{
    SelectorRig rig (1);
    // With one driver there is nothing to choose, so the selector creates no combo at all.
    EXPECT_EQ (rig.selector->getDeviceTypeDropDown(), nullptr);
    EXPECT_TRUE (rig.selector->getCaption (1).isVisible());
    EXPECT_EQ (rig.selector->getCaption (1).getText(), "Core Audio");
    EXPECT_FALSE (rig.selector->getNoDeviceLabel().isVisible());
    ASSERT_NE (rig.selector->getSettingsPanel(), nullptr);
    // The settings panel covers the whole selector, and the selector's own captions and MIDI list
    // are drawn over it.
    EXPECT_EQ (rig.selector->getSettingsPanel()->getBounds(), juce::Rectangle<int> (0, 0, 1000, 700));
    // The panel lies behind the captions and the MIDI list.
    EXPECT_EQ (rig.selector->getIndexOfChildComponent (rig.selector->getSettingsPanel()), 0);
}

TEST (ZeAudioDeviceSelectorComponent, DriverComboListsTheTypesAndSwitchesBetweenThem)
{
    SelectorRig rig (2);
    auto* combo = rig.selector->getDeviceTypeDropDown();
    ASSERT_NE (combo, nullptr);
    EXPECT_FALSE (rig.selector->getCaption (1).isVisible());
    EXPECT_EQ (combo->getNumItems(), 2);
    EXPECT_EQ (combo->getItemText (0), "Fake Driver");
    EXPECT_EQ (combo->getItemId (1), 2);
    // The combo shows whichever type the manager chose at start-up.
    EXPECT_EQ (combo->getText(), rig.manager.getCurrentAudioDeviceType());
    EXPECT_EQ (combo->getComponentID(), "setcb");
    // The combo sits in the right half of the left column: x 258 is margin 33 plus half of the 450
    // column, and it is 225 wide and one 49-pixel row high.
    EXPECT_EQ (combo->getBounds(), juce::Rectangle<int> (258, 0, 225, 49));

    auto* firstPanel = rig.selector->getSettingsPanel();
    ASSERT_NE (firstPanel, nullptr);
    EXPECT_NE (firstPanel->getInputDeviceDropDown(), nullptr);

    // Sync notification lets the switch, and the rebuild of the panel, finish before the next line
    // reads the result.
    combo->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (rig.manager.getCurrentAudioDeviceType(), "Fake ASIO");
    auto* secondPanel = rig.selector->getSettingsPanel();
    ASSERT_NE (secondPanel, nullptr);
    // "Fake ASIO" was made with a single device for both directions, so the rebuilt panel has only
    // its output combo.
    EXPECT_EQ (secondPanel->getInputDeviceDropDown(), nullptr);
    EXPECT_NE (secondPanel->getOutputDeviceDropDown(), nullptr);
    // The new panel must again go to the back, or it would cover the captions and the MIDI list.
    EXPECT_EQ (rig.selector->getIndexOfChildComponent (secondPanel), 0);
}

TEST (ZeAudioDeviceSelectorComponent, NoDeviceOnAnyDriverListsTheDriversAndSaysSo)
{
    // Two drivers that find nothing, as with no JACK server running and no sound card.
    auto nothing = std::make_shared<fake::DeviceSetup>();
    // Both drivers share this one setup, so emptying it leaves neither driver with any device.
    nothing->inputDevices.clear();
    nothing->outputDevices.clear();
    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<fake::DeviceType> ("Fake ALSA", true, nothing));
    manager.addAudioDeviceType (std::make_unique<fake::DeviceType> ("Fake JACK", true, nothing));
    manager.initialise (1, 2, nullptr, true);
    // With nothing to open, the manager ends up with no device and no current type, which is the
    // state the selector has to cope with.
    ASSERT_EQ (manager.getCurrentAudioDevice(), nullptr);
    ASSERT_EQ (manager.getCurrentAudioDeviceType(), "");

    ZeAudioDeviceSelectorComponent selector (manager);
    selector.setSize (1000, 700);

    auto* combo = selector.getDeviceTypeDropDown();
    ASSERT_NE (combo, nullptr);
    EXPECT_EQ (combo->getNumItems(), 2);
    // Shown dimmed, with no item chosen, while none of its devices plays.
    EXPECT_EQ (combo->getSelectedId(), 0);
    // With no item selected, the combo falls back to showing the first driver's name as its text.
    EXPECT_EQ (combo->getTextWhenNothingSelected(), "Fake ALSA");
    ASSERT_NE (selector.getSettingsPanel(), nullptr);
    EXPECT_EQ (selector.getSettingsPanel()->getOutputDeviceDropDown()->getText(), "<< NONE >>");

    // One line across the foot of the page, below both columns.
    const auto& line = selector.getNoDeviceLabel();
    EXPECT_TRUE (line.isVisible());
    EXPECT_EQ (line.getText(), "No audio device found");
    // The expected rectangle works out as x 33 = margin, y 651 = 700 - 49 (the last row), and
    // width 934 = 1000 - 2 × 33.
    EXPECT_EQ (line.getBounds(), juce::Rectangle<int> (33, 651, 934, 49));
    EXPECT_FLOAT_EQ (line.getFont().getHeight(), 0.7f * 49.0f);
    EXPECT_LE (line.getBounds().getY(), 700 - 49);
    // The MIDI list ends at 427 + 173 = 600, so a label at 651 lies clear below it.
    EXPECT_GE (line.getBounds().getY(), selector.getMidiInputsList()->getBottom());

    // The other driver can still be chosen; once a device shows up, the line goes.
    combo->setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (manager.getCurrentAudioDeviceType(), "Fake JACK");
    // The fake lists a device only after this change, and the label is only re-checked once
    // `updateAllControls` runs.
    nothing->outputDevices = { "Fake Out A" };
    selector.updateAllControls();
    EXPECT_FALSE (selector.getNoDeviceLabel().isVisible());
}

// Choosing a driver opens its default input and output, as a first start does: the driver that is
// already current but has no device open (JACK chosen after the program started without it), and
// a driver whose devices appeared after the program started, listed anew as it is chosen.
TEST (ZeAudioDeviceSelectorComponent, ChoosingADriverOpensItsDefaultDevices)
{
    // Case 1 picks the type that is already current again, and case 2 switches to the other type.
    const struct
    {
        const char* name;
        int driverChosen;
    } cases[] = { { "the current driver again", 1 }, { "another driver", 2 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Two drivers whose lists were empty when the program started.
        std::vector<std::shared_ptr<fake::DeviceSetup>> setups;
        juce::AudioDeviceManager manager;
        for (const auto* type : { "Fake JACK", "Fake ALSA" })
        {
            auto setup = std::make_shared<fake::DeviceSetup>();
            // This makes the fake list only what its last scan found, so the devices added below
            // appear only if choosing the driver scans again.
            setup->listsWhatWasScanned = true;
            setup->inputDevices.clear();
            setup->outputDevices.clear();
            setups.push_back (setup);
            manager.addAudioDeviceType (std::make_unique<fake::DeviceType> (type, true, setup));
        }
        juce::XmlElement stored ("DEVICESETUP");
        stored.setAttribute ("deviceType", "Fake JACK");
        stored.setAttribute ("audioOutputDeviceName", "system");
        stored.setAttribute ("audioInputDeviceName", "system");
        // The stored set-up names "system" devices that do not exist yet; with false there is no
        // fallback, so the type stays "Fake JACK" with no device open.
        manager.initialise (1, 2, &stored, false);
        ASSERT_EQ (manager.getCurrentAudioDevice(), nullptr);
        ASSERT_EQ (manager.getCurrentAudioDeviceType(), "Fake JACK");

        ZeAudioDeviceSelectorComponent selector (manager);
        selector.setSize (1000, 700);

        // The server starts; the player chooses the driver.
        for (auto& setup : setups)
        {
            setup->inputDevices = { "system", "other" };
            setup->outputDevices = { "system", "other" };
        }
        // Item IDs follow the order the types were added, so 1 is "Fake JACK" and 2 is "Fake
        // ALSA".
        selector.getDeviceTypeDropDown()->setSelectedId (c.driverChosen, juce::sendNotificationSync);

        auto* device = dynamic_cast<fake::Device*> (manager.getCurrentAudioDevice());
        ASSERT_NE (device, nullptr);
        EXPECT_TRUE (device->isPlaying());
        EXPECT_EQ (device->getTypeName(), c.driverChosen == 1 ? "Fake JACK" : "Fake ALSA");
        EXPECT_EQ (device->getInputName(), "system");
        EXPECT_EQ (device->getOutputName(), "system");
        // One input and two outputs are the counts asked for in `initialise`, so the new device is
        // opened as a first start would open it.
        EXPECT_EQ (device->getActiveInputChannels().countNumberOfSetBits(), 1);
        EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2);
        auto* panel = selector.getSettingsPanel();
        ASSERT_NE (panel, nullptr);
        EXPECT_EQ (panel->getOutputDeviceDropDown()->getText(), "system");
        EXPECT_EQ (panel->getInputDeviceDropDown()->getText(), "system");
    }
}

TEST (ZeAudioDeviceSelectorComponent, GridOfTheMidiColumn)
{
    SelectorRig rig (1);
    // Caption 0 spans the whole left column (33 to 483), and caption 2 starts the right column at
    // 517 = 483 + 34, on row y 350 = half of 700.
    EXPECT_EQ (rig.selector->getCaption (0).getBounds(), juce::Rectangle<int> (33, 0, 450, 49));
    EXPECT_EQ (rig.selector->getCaption (1).getBounds(), juce::Rectangle<int> (258, 0, 225, 49));
    EXPECT_EQ (rig.selector->getCaption (2).getBounds(), juce::Rectangle<int> (517, 350, 450, 49));
    // The area starts one row step below caption 2 (350 + 72 = 422) and is 183 high.
    EXPECT_EQ (rig.selector->getMidiArea(), juce::Rectangle<float> (517.0f, 422.0f, 450.0f, 183.0f));

    auto* midi = rig.selector->getMidiInputsList();
    // The list is inset 5 pixels on each side of the area: 517 + 5 = 522, 450 - 10 = 440 and 183 -
    // 10 = 173.
    EXPECT_EQ (midi->getBounds(), juce::Rectangle<int> (522, 427, 440, 173));
    EXPECT_EQ (midi->getRowHeight(), 32);

    // Short windows keep rows of 24 pixels.
    rig.selector->setSize (600, 300);
    EXPECT_EQ (rig.selector->getMidiInputsList()->getRowHeight(), 24);
}

TEST (ZeAudioDeviceSelectorComponent, EmptyMidiListSaysSoAcrossTheWholeList)
{
    SelectorRig rig (1);
    auto* midi = rig.selector->getMidiInputsList();
    // The list shows the machine's real MIDI inputs, so the empty-list check can only run where
    // there are none.
    if (! midi->getItems().isEmpty())
        GTEST_SKIP() << "this machine has MIDI inputs";

    EXPECT_EQ (midi->getNumRows(), 0);
    EXPECT_EQ (midi->getNoItemsMessage(), "(No MIDI inputs available)");

    juce::Image image (juce::Image::ARGB, midi->getWidth(), midi->getHeight(), true);
    juce::Graphics g (image);
    midi->paint (g);

    // Text in textColour, centred across the list, as high as a row.
    int top = image.getHeight(), bottom = -1, left = image.getWidth(), right = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == textColour)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }

    ASSERT_GE (bottom, 0) << "no text drawn";
    // The box's centre must lie within 6 pixels of the list's centre on both axes, and its height
    // must exceed half a row, so the message counts as as tall as a row.
    EXPECT_NEAR ((top + bottom) / 2.0, image.getHeight() / 2.0, 6.0);
    EXPECT_NEAR ((left + right) / 2.0, image.getWidth() / 2.0, 6.0);
    EXPECT_GT (bottom - top, midi->getRowHeight() / 2);
}

TEST (ZeAudioDeviceSelectorComponent, PaintsTheRoundedMidiArea)
{
    SelectorRig rig (1);
    juce::Image image (juce::Image::ARGB, 1000, 700, true);
    juce::Graphics g (image);
    rig.selector->paint (g);
    // (740, 510) lies inside the MIDI area (517–967 by 422–605) and is painted with alpha 0xb2;
    // (740, 410) lies in the gap between caption 2, which ends at 399, and the area, and stays
    // clear.
    EXPECT_EQ (image.getPixelAt (740, 510).getAlpha(), 0xb2);
    EXPECT_EQ (image.getPixelAt (740, 410).getAlpha(), 0);
}
