#include "standalone/StandaloneFilterWindow.h"

#include "editor/ZePluginAudioProcessorEditor.h"
#include "processor/ZePluginAudioProcessor.h"
#include "standalone/FakeAudioDeviceType.h"
#include "standalone/StandaloneTestWindow.h"
#include "standalone/ZeAudioDeviceWatch.h"
#include "editor/EditorTestSupport.h"

#include <gtest/gtest.h>

using standalone_test::WindowRig;
using Strip = juce::StandaloneFilterWindow::MainContentComponent::NotificationArea;

namespace
{
// The player chooses a fake device with one input and two outputs in the holder's device manager.
fake::Device* chooseFakeDevice (juce::AudioDeviceManager& manager, std::shared_ptr<fake::DeviceSetup> devices,
                                const juce::String& input, const juce::String& output, int bufferSize)
{
    devices->inputChannels = { "In" };
    devices->outputChannels = { "L", "R" };
    manager.addAudioDeviceType (std::make_unique<fake::DeviceType> ("Fake Driver", true, devices));
    manager.getAvailableDeviceTypes().getLast()->scanForDevices();
    manager.setCurrentAudioDeviceType ("Fake Driver", true);
    auto config = manager.getAudioDeviceSetup();
    config.inputDeviceName = input;
    config.outputDeviceName = output;
    config.sampleRate = 48000.0;
    config.bufferSize = bufferSize;
    if (manager.setAudioDeviceSetup (config, true).isNotEmpty())
        return nullptr;
    return dynamic_cast<fake::Device*> (manager.getCurrentAudioDevice());
}
// A window whose holder plays a fake device chosen by the player, of a type that lists what its
// last scan found, as JACK's does; its server quits and starts again.
struct PlayingWindow
{
    PlayingWindow()
    {
        devices->listsWhatWasScanned = true;
        chooseFakeDevice (holder().deviceManager, devices, "Fake In A", "Fake Out A", 64);
    }

    juce::StandalonePluginHolder& holder() { return *rig.window->pluginHolder; }
    ZePluginAudioProcessor& processor() { return *dynamic_cast<ZePluginAudioProcessor*> (holder().processor.get()); }
    ZePluginAudioProcessorEditor& editor() { return *dynamic_cast<ZePluginAudioProcessorEditor*> (rig.content().getEditor()); }
    ConfirmComponent& dialog() { return editor().getTopBar().getConfirmDialog(); }
    fake::Device* device() { return dynamic_cast<fake::Device*> (holder().deviceManager.getCurrentAudioDevice()); }
    bool plays() { return ZeAudioDeviceWatch::plays (device()); }
    // The device plays, and the program knows it.
    bool isPlaying() { return plays() && ! processor().isAudioDeviceOffline(); }
    bool shows (const juce::String& heading)
    {
        return dialog().isVisible() && dialog().isShowingMessage() && dialog().getMessage() == heading;
    }

    void serverQuits() { fake::serverQuits (*devices, holder().deviceManager); }
    void serverStarts() { fake::serverStarts (*devices); }

    WindowRig rig { false };
    std::shared_ptr<fake::DeviceSetup> devices = std::make_shared<fake::DeviceSetup>();
};

// Long enough for the device watch's look after a stopped device has been let alone, on a busy
// machine under the sanitizers.
constexpr int deviceWaitMs = 30000;
} // namespace

TEST (StandaloneFilterWindow, MutedInputShowsTheStripAboveTheEditor)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    WindowRig rig;
    auto& content = rig.content();
    auto* editor = content.getEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (content.isShowingNotification());
    EXPECT_TRUE ((bool) rig.window->pluginHolder->getMuteInputValue().getValue());
    EXPECT_TRUE (rig.window->pluginHolder->muteInput.load());

    const auto editorSize = editor->getBounds().getHeight();
    EXPECT_EQ (content.getHeight(), editorSize + 32);
    EXPECT_EQ (editor->getY(), 32);

    auto& strip = content.getNotificationArea();
    EXPECT_TRUE (strip.isVisible());
    EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (0, 0, content.getWidth(), 32));
    EXPECT_EQ (strip.unmuteButton.getBounds(), juce::Rectangle<int> (content.getWidth() - 123, 3, 120, 26));
    EXPECT_EQ (strip.unmuteButton.getButtonText(), "UNMUTE INPUT");
    EXPECT_EQ (strip.notificationLabel.getText(), "AUDIO INPUT IS MUTED TO AVOID FEEDBACK LOOP !!");
    EXPECT_EQ (strip.notificationLabel.getBounds(), strip.getLocalBounds());
    EXPECT_FLOAT_EQ (strip.notificationLabel.getFont().getHeight(), 25.6f);

    // The strip's colour and the button's pressed colour.
    juce::Image image (juce::Image::RGB, strip.getWidth(), 32, true);
    juce::Graphics g (image);
    strip.paint (g);
    EXPECT_EQ (image.getPixelAt (5, 5), juce::Colour (0xffac5d49));
    EXPECT_EQ (strip.unmuteButton.findColour (juce::TextButton::textColourOnId), juce::Colour (0xffdfdfdf));
    EXPECT_EQ (strip.unmuteButton.findColour (juce::TextButton::textColourOffId), juce::Colour (0xffebebeb));
}

TEST (StandaloneFilterWindow, UnmuteHidesTheStripAndShrinksTheWindowOnly)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    WindowRig rig;
    auto& content = rig.content();
    const auto editorBounds = content.getEditor()->getBounds();
    const int windowHeight = rig.window->getHeight();

    content.getNotificationArea().unmuteButton.triggerClick();
    harness::runMessageLoop (50);

    EXPECT_FALSE (content.isShowingNotification());
    EXPECT_FALSE (content.getNotificationArea().isVisible());
    EXPECT_FALSE (rig.window->pluginHolder->muteInput.load());
    EXPECT_EQ (content.getEditor()->getBounds(), editorBounds.withY (0));
    EXPECT_EQ (content.getHeight(), editorBounds.getHeight());
    EXPECT_EQ (rig.window->getHeight(), windowHeight - 32);

    // Should the value come back, so does the strip.
    rig.window->pluginHolder->getMuteInputValue() = true;
    harness::runMessageLoop (50);
    EXPECT_TRUE (content.getNotificationArea().isVisible());
    EXPECT_EQ (rig.window->getHeight(), windowHeight);
}

TEST (StandaloneFilterWindow, StoredUnmutedInputStartsWithoutTheStrip)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    WindowRig rig (false);
    EXPECT_FALSE (rig.content().isShowingNotification());
    EXPECT_EQ (rig.content().getHeight(), rig.content().getEditor()->getHeight());
}

TEST (StandaloneFilterWindow, StripGivesNarrowButtonsWhatIsLeft)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    WindowRig rig;
    auto& strip = rig.content().getNotificationArea();
    strip.setSize (100, 32);
    EXPECT_EQ (strip.unmuteButton.getWidth(), 94);
    strip.setSize (6, 32);
    EXPECT_EQ (strip.unmuteButton.getWidth(), 0);
}

TEST (StandaloneFilterWindow, FirstStartIsCentredAndStoredPositionsStayOnScreen)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    const auto user = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    {
        WindowRig rig;
        EXPECT_NEAR (rig.window->getBounds().getCentreX(), user.getCentreX(), 1);
        EXPECT_NEAR (rig.window->getBounds().getCentreY(), user.getCentreY(), 1);
    }
    {
        WindowRig rig (true, { 100000, 100000 });
        EXPECT_TRUE (user.contains (rig.window->getBounds().getTopLeft()));
        EXPECT_EQ (rig.window->getRight(), juce::jmax (user.getX() + rig.window->getWidth(), user.getRight()));
    }
}

TEST (StandaloneFilterWindow, SizesReportedWhileFirstShownLeaveTheEditorAlone)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    WindowRig rig;
    auto& window = *rig.window;
    auto* editor = rig.content().getEditor();
    ASSERT_NE (editor, nullptr);

    // On the desktop, with its final size, before it is shown.
    ASSERT_NE (window.getPeer(), nullptr);
    EXPECT_EQ (window.getPeer()->getBounds().getWidth(), 910);
    EXPECT_EQ (window.getPeer()->getBounds().getHeight(), 732);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 32, 910, 700));
    EXPECT_FALSE (window.isFirstShowing());

    // The message loop does not run here, so the display's report that the window is mapped waits
    // until the test delivers it.
    window.setVisible (true);
    EXPECT_TRUE (window.isFirstShowing());

    // A window manager reporting a passing size, as one handling requests late did at 128 x 128.
    window.setBounds (window.getX(), window.getY(), 128, 128);
    EXPECT_EQ (editor->getBounds().getWidth(), 910);
    EXPECT_EQ (editor->getBounds().getHeight(), 700);

    window.getPeer()->handleBroughtToFront();
    EXPECT_FALSE (window.isFirstShowing());
    EXPECT_EQ (window.getWidth(), 910);
    EXPECT_EQ (window.getHeight(), 732);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 32, 910, 700));

    // From then on the window's size is the player's: the editor follows within its limits.
    window.setBounds (window.getX(), window.getY(), 1040, 832);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 32, 1040, 800));
    window.setBounds (window.getX(), window.getY(), 300, 200);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 32, 806, 620));
}

TEST (StandaloneFilterWindow, SettingsKeepDevicesMutePositionAndProcessorState)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    juce::String savedState;
    {
        WindowRig rig;
        auto* processor = dynamic_cast<ZePluginAudioProcessor*> (rig.window->getAudioProcessor());
        ASSERT_NE (processor, nullptr);
        EXPECT_EQ (processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);
        EXPECT_EQ (processor->getMainBusNumInputChannels(), 1);
        EXPECT_EQ (processor->getMainBusNumOutputChannels(), 2);

        // A device set-up chosen during the run.
        auto& devices = rig.window->pluginHolder->deviceManager;
        auto setup = std::make_shared<fake::DeviceSetup>();
        setup->outputChannels = { "L", "R", "Rear L", "Rear R" };
        devices.addAudioDeviceType (std::make_unique<fake::DeviceType> ("Fake Driver", true, setup));
        devices.setCurrentAudioDeviceType ("Fake Driver", true);
        auto config = devices.getAudioDeviceSetup();
        config.inputDeviceName = "Fake In B";
        config.outputDeviceName = "Fake Out A";
        config.sampleRate = 96000.0;
        config.bufferSize = 1024;
        config.useDefaultInputChannels = config.useDefaultOutputChannels = false;
        config.inputChannels = juce::BigInteger (0b10);
        config.outputChannels = juce::BigInteger (0b1100);
        ASSERT_TRUE (devices.setAudioDeviceSetup (config, true).isEmpty());

        harness::setParameter (*processor, "isOverdriveOn", 1.0f);
        rig.content().getNotificationArea().unmuteButton.triggerClick();
        harness::runMessageLoop (20);
        rig.window->setTopLeftPosition (123, 45);
        rig.window->pluginHolder->savePluginState();
        rig.window.reset();

        EXPECT_EQ (rig.settings->getIntValue ("windowX"), 123);
        EXPECT_EQ (rig.settings->getIntValue ("windowY"), 45);
        EXPECT_FALSE (rig.settings->getBoolValue ("shouldMuteInput", true));

        // The set-up as JUCE's device manager reads it back at the next start.
        const auto stored = rig.settings->getXmlValue ("audioSetup");
        ASSERT_NE (stored, nullptr);
        EXPECT_TRUE (stored->hasTagName ("DEVICESETUP"));
        EXPECT_EQ (stored->getStringAttribute ("deviceType"), "Fake Driver");
        EXPECT_EQ (stored->getStringAttribute ("audioInputDeviceName"), "Fake In B");
        EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "Fake Out A");
        EXPECT_EQ (stored->getDoubleAttribute ("audioDeviceRate"), 96000.0);
        EXPECT_EQ (stored->getIntAttribute ("audioDeviceBufferSize"), 1024);
        EXPECT_EQ (stored->getStringAttribute ("audioDeviceInChans"), "10");
        EXPECT_EQ (stored->getStringAttribute ("audioDeviceOutChans"), "1100");
        savedState = rig.settings->getValue ("filterState");
    }
    ASSERT_TRUE (savedState.isNotEmpty());

    // The next start restores the state; text that is not a state block is ignored, a size that
    // asks for more than the text holds included (JUCE's own decoder would try to allocate it).
    for (const auto& stored : { savedState, juce::String ("not base 64"), juce::String ("-1.AAAA"),
                                juce::String ("3000000000.AAAA") })
    {
        WindowRig rig;
        rig.window.reset();
        rig.settings->setValue ("filterState", stored);
        rig.window = std::make_unique<juce::StandaloneFilterWindow> ("VARDO", juce::Colours::black, rig.settings.get(), false);
        auto* processor = dynamic_cast<ZePluginAudioProcessor*> (rig.window->getAudioProcessor());
        ASSERT_NE (processor, nullptr);
        EXPECT_EQ (processor->apvts.getRawParameterValue ("isOverdriveOn")->load(), stored == savedState ? 1.0f : 0.0f);
    }
}

TEST (StandaloneFilterWindow, MutedHolderFeedsTheProcessorSilence)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    WindowRig rig;
    auto& holder = *rig.window->pluginHolder;
    auto* processor = dynamic_cast<ZePluginAudioProcessor*> (holder.processor.get());
    ASSERT_NE (processor, nullptr);

    auto setup = std::make_shared<fake::DeviceSetup>();
    setup->defaultBufferSize = 256;
    auto* device = chooseFakeDevice (holder.deviceManager, setup, "Fake In A", "Fake Out A", 256);
    ASSERT_NE (device, nullptr);

    // Longer than the announced buffer: the holder hands it over in pieces.
    juce::AudioBuffer<float> input (1, 600), output (2, 600);
    for (int i = 0; i < 600; ++i)
        input.setSample (0, i, 0.5f * std::sin (0.05f * (float) i));

    auto run = [&]
    {
        for (int block = 0; block < 4; ++block)
            device->runBlock (input.getArrayOfReadPointers(), 1, output.getArrayOfWritePointers(), 2, 600);
    };

    run();
    EXPECT_EQ (processor->getMeterLevel (0), 0.0f);

    holder.getMuteInputValue() = false;
    harness::runMessageLoop (50);
    ASSERT_FALSE (holder.muteInput.load());
    run();
    EXPECT_GT (processor->getMeterLevel (0), 0.1f);
    EXPECT_TRUE (std::isfinite (output.getSample (0, 599)));
}

// No device to open at start (JACK not running, the interface unplugged): the editor says so with
// the way to Audio Settings, and the stored set-up stays for the next start, which opens the device
// again. A stored set-up naming no device at all is the player's choice and is not told.
TEST (StandaloneFilterWindow, NoAudioDeviceAtStartIsToldAndTheStoredSetUpStays)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    WindowRig rig;
    auto& holder = *rig.window->pluginHolder;
    auto* editor = dynamic_cast<ZePluginAudioProcessorEditor*> (rig.content().getEditor());
    ASSERT_NE (editor, nullptr);
    auto& dialog = editor->getTopBar().getConfirmDialog();
    EXPECT_FALSE (dialog.isVisible()) << "the rig's set-up names no device";

    auto devices = std::make_shared<fake::DeviceSetup>();
    devices->refusedDevices = { "Fake Out A", "Fake Out B", "Fake In A", "Fake In B" };
    holder.deviceManager.addAudioDeviceType (std::make_unique<fake::DeviceType> ("Fake Driver", true, devices));
    juce::XmlElement stored ("DEVICESETUP");
    stored.setAttribute ("deviceType", "Fake Driver");
    stored.setAttribute ("audioOutputDeviceName", "Fake Out B");
    stored.setAttribute ("audioInputDeviceName", "Fake In B");
    stored.setAttribute ("audioDeviceRate", 48000.0);
    rig.settings->setValue ("audioSetup", &stored);

    // A start while the device is away.
    holder.reloadAudioDeviceState (true, {}, nullptr);
    EXPECT_EQ (holder.deviceManager.getCurrentAudioDevice(), nullptr);
    ASSERT_TRUE (dialog.isShowingMessage());
    EXPECT_EQ (dialog.getMessage(), "NO AUDIO DEVICE COULD BE OPENED");
    // The message covers the gear it names: it says to close it first.
    EXPECT_TRUE (dialog.getDetail().contains ("Press OK, then choose a device in Audio Settings")) << dialog.getDetail();

    // A MIDI input switched on (by the player, or from the stored set-up) makes the device manager
    // write its set-up anew from what it has open: nothing. The stored one is what stays.
    holder.deviceManager.setMidiInputDeviceEnabled ("no such port", true);
    holder.saveAudioDeviceState();
    const auto kept = rig.settings->getXmlValue ("audioSetup");
    ASSERT_NE (kept, nullptr);
    EXPECT_TRUE (kept->isEquivalentTo (&stored, false)) << kept->toString();

    // The next start, with the device back, opens it and has nothing to say.
    dialog.getOkButton().triggerClick();
    harness::runMessageLoop (20);
    devices->refusedDevices.clear();
    holder.reloadAudioDeviceState (true, {}, nullptr);
    auto* device = holder.deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_EQ (device->getName(), "Fake Out B");
    EXPECT_FALSE (dialog.isVisible());
}

// A device that stops as the program plays (a JACK server that quits): the editor says so at once
// and the meters show no level; once the device is back it plays again by itself, with the
// stored set-up, the meters follow the sound again and the message goes.
TEST (StandaloneFilterWindow, AStoppedDeviceIsToldAtOnceAndPlaysAgainWhenItIsBack)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    WindowRig rig (false);
    auto& holder = *rig.window->pluginHolder;
    auto* processor = dynamic_cast<ZePluginAudioProcessor*> (holder.processor.get());
    auto* editor = dynamic_cast<ZePluginAudioProcessorEditor*> (rig.content().getEditor());
    ASSERT_NE (processor, nullptr);
    ASSERT_NE (editor, nullptr);
    auto& dialog = editor->getTopBar().getConfirmDialog();
    EXPECT_TRUE (processor->isAudioDeviceOffline()) << "the rig's set-up names no device";

    auto devices = std::make_shared<fake::DeviceSetup>();
    devices->listsWhatWasScanned = true;
    ASSERT_NE (chooseFakeDevice (holder.deviceManager, devices, "Fake In B", "Fake Out B", 64), nullptr);
    ASSERT_TRUE (editortest::waitFor ([&] { return ! processor->isAudioDeviceOffline(); }));
    EXPECT_FALSE (dialog.isVisible());

    juce::AudioBuffer<float> input (1, 64), output (2, 64);
    for (int i = 0; i < 64; ++i)
        input.setSample (0, i, 0.5f);
    const auto play = [&]
    {
        auto* device = dynamic_cast<fake::Device*> (holder.deviceManager.getCurrentAudioDevice());
        ASSERT_NE (device, nullptr);
        for (int block = 0; block < 8; ++block)
            device->runBlock (input.getArrayOfReadPointers(), 1, output.getArrayOfWritePointers(), 2, 64);
    };
    play();
    ASSERT_GT (processor->getMeterLevel (0), 0.1f);

    // The server quits.
    devices->inputDevices.clear();
    devices->outputDevices.clear();
    dynamic_cast<fake::Device*> (holder.deviceManager.getCurrentAudioDevice())->goAway();
    harness::runMessageLoop (30);
    ASSERT_TRUE (dialog.isShowingMessage());
    EXPECT_EQ (dialog.getMessage(), "THE AUDIO DEVICE STOPPED: NO SOUND");
    EXPECT_TRUE (dialog.getDetail().startsWith ("Fake Driver: Fake Out B. It plays again by itself")) << dialog.getDetail();
    EXPECT_TRUE (dialog.getDetail().contains ("press OK, then choose a device in Audio Settings"));
    EXPECT_TRUE (processor->isAudioDeviceOffline());
    EXPECT_EQ (processor->getMeterLevel (0), 0.0f);

    // It starts again: the program opens the stored set-up at its next look, within a second.
    devices->inputDevices = { "Fake In A", "Fake In B" };
    devices->outputDevices = { "Fake Out A", "Fake Out B" };
    ASSERT_TRUE (editortest::waitFor ([&] { return ZeAudioDeviceWatch::plays (holder.deviceManager.getCurrentAudioDevice()); }));
    auto* back = dynamic_cast<fake::Device*> (holder.deviceManager.getCurrentAudioDevice());
    EXPECT_EQ (back->getInputName(), "Fake In B");
    EXPECT_EQ (back->getOutputName(), "Fake Out B");
    EXPECT_EQ (back->getCurrentBufferSizeSamples(), 64);
    ASSERT_TRUE (editortest::waitFor ([&] { return ! processor->isAudioDeviceOffline(); }));
    play();
    EXPECT_GT (processor->getMeterLevel (0), 0.1f);

    // What the message said is past: it goes unread. The stored set-up is still the player's.
    EXPECT_TRUE (editortest::waitFor ([&] { return ! dialog.isVisible(); }));
    EXPECT_TRUE (processor->playerNotices.isEmpty());
    const auto stored = holder.deviceManager.createStateXml();
    ASSERT_NE (stored, nullptr);
    EXPECT_EQ (stored->getStringAttribute ("audioOutputDeviceName"), "Fake Out B");
}

// A JACK server restarted five times: each stop is told, and each return takes the message away
// again, so the rig that plays has nothing to click through; there is never more than one.
TEST (StandaloneFilterWindow, AServerRestartedFiveTimesLeavesNothingToClickThrough)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    PlayingWindow w;
    ASSERT_TRUE (editortest::waitFor ([&] { return w.isPlaying(); }));

    for (int restart = 0; restart < 5; ++restart)
    {
        SCOPED_TRACE (restart);
        w.serverQuits();
        ASSERT_TRUE (editortest::waitFor ([&] { return w.shows ("THE AUDIO DEVICE STOPPED: NO SOUND"); }));
        EXPECT_EQ (w.processor().playerNotices.size(), 1u);

        w.serverStarts();
        ASSERT_TRUE (editortest::waitFor ([&] { return w.isPlaying() && ! w.dialog().isVisible(); }, deviceWaitMs));
        EXPECT_TRUE (w.processor().playerNotices.isEmpty());
    }
}

// No device opened at start: the message's words fit the case. Nothing was ever chosen (a first
// start without JACK): no word of a device opening by itself. The chosen device is not listed: it
// opens by itself once it is. It is listed but did not open, or its driver is not here: the way
// to another. The player's choice of no device: nothing to say.
TEST (StandaloneFilterWindow, NoAudioDeviceAtStartIsToldInTheWordsOfItsCase)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    const auto storedSetUp = [] (const juce::String& type, const juce::String& input, const juce::String& output)
    {
        auto stored = std::make_shared<juce::XmlElement> ("DEVICESETUP");
        stored->setAttribute ("deviceType", type);
        stored->setAttribute ("audioInputDeviceName", input);
        stored->setAttribute ("audioOutputDeviceName", output);
        return stored;
    };
    const struct
    {
        const char* what;
        std::shared_ptr<juce::XmlElement> stored;
        juce::StringArray listedOutputs;
        const char* detail;
    } cases[] = {
        { "nothing stored", nullptr, { "Fake Out A", "Fake Out B" },
          "None was chosen before. Press OK, then choose one in Audio Settings (the gear at the top right)." },
        { "stored device not listed", storedSetUp ("Fake Driver", "Fake In B", "Fake Out B"), { "Fake Out A" },
          "Fake Driver: Fake Out B is not there. It opens by itself when it appears. Or press OK, then choose another in "
          "Audio Settings (the gear at the top right)." },
        { "stored device listed but shut", storedSetUp ("Fake Driver", "Fake In B", "Fake Out B"), { "Fake Out A", "Fake Out B" },
          "Fake Driver: Fake Out B did not open. Press OK, then choose a device in Audio Settings (the gear at the top right)." },
        { "stored driver not here", storedSetUp ("ASIO", "", "Speakers"), { "Fake Out A" },
          "ASIO: Speakers did not open. Press OK, then choose a device in Audio Settings (the gear at the top right)." },
        { "no device chosen", storedSetUp ("Fake Driver", "", ""), { "Fake Out A" }, nullptr },
    };

    WindowRig rig;
    auto& holder = *rig.window->pluginHolder;
    auto* processor = dynamic_cast<ZePluginAudioProcessor*> (holder.processor.get());
    ASSERT_NE (processor, nullptr);
    auto devices = std::make_shared<fake::DeviceSetup>();
    holder.deviceManager.addAudioDeviceType (std::make_unique<fake::DeviceType> ("Fake Driver", true, devices));
    // Whatever is listed does not open: no fallback plays either.
    devices->refusedDevices = { "Fake Out A", "Fake Out B", "Fake In A", "Fake In B" };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        devices->outputDevices = c.listedOutputs;
        if (c.stored != nullptr)
            rig.settings->setValue ("audioSetup", c.stored.get());
        else
            rig.settings->removeValue ("audioSetup");
        harness::takeNotices (*processor);

        holder.reloadAudioDeviceState (true, {}, nullptr);
        ASSERT_EQ (holder.deviceManager.getCurrentAudioDevice(), nullptr);
        const auto told = harness::takeNotices (*processor);
        if (c.detail == nullptr)
        {
            EXPECT_TRUE (told.empty());
            continue;
        }
        ASSERT_EQ (told.size(), 1u);
        EXPECT_EQ (told[0].heading, "NO AUDIO DEVICE COULD BE OPENED");
        EXPECT_EQ (told[0].detail, c.detail);
    }
}

// With the device page open when the server stops, the player chooses a device of the list that
// is no longer there: no box of the framework's comes up. The editor's message says why and what
// comes next, in place of the one about the stop, and goes once the device plays again. Refused
// while a device plays, the message says that it plays on, and goes once another device plays.
TEST (StandaloneFilterWindow, ADeviceThatCannotOpenIsToldInTheEditorNeverInABoxOfTheFrameworks)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    PlayingWindow w;
    ASSERT_TRUE (editortest::waitFor ([&] { return w.isPlaying(); }));
    auto& page = w.editor().getIOSettings();
    page.showAudioSettings();
    ASSERT_NE (page.getDeviceSelector(), nullptr);
    auto* panel = page.getDeviceSelector()->getSettingsPanel();
    ASSERT_NE (panel, nullptr);
    auto* outputs = panel->getOutputDeviceDropDown();
    ASSERT_NE (outputs, nullptr);

    const auto noBoxOfTheFrameworks = [&]
    {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (dynamic_cast<juce::AlertWindow*> (desktop.getComponent (i)) != nullptr)
                return false;
        return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
    };

    w.serverQuits();
    ASSERT_TRUE (editortest::waitFor ([&] { return w.shows ("THE AUDIO DEVICE STOPPED: NO SOUND"); }));
    // The list as it was when the server stopped.
    ASSERT_EQ (outputs->getItemText (1), "Fake Out B");
    outputs->setSelectedId (2, juce::sendNotificationSync);
    harness::runMessageLoop (50);
    EXPECT_TRUE (noBoxOfTheFrameworks());
    ASSERT_TRUE (editortest::waitFor ([&] { return w.shows ("THE AUDIO DEVICE COULD NOT BE OPENED: NO SOUND"); }));
    EXPECT_EQ (w.dialog().getDetail(), "No such device: Fake Out B. Fake Driver: Fake Out A plays again by itself when it is back. "
                                       "Or choose another device.");
    EXPECT_EQ (w.processor().playerNotices.size(), 1u);

    w.serverStarts();
    ASSERT_TRUE (editortest::waitFor ([&] { return w.isPlaying() && ! w.dialog().isVisible(); }, deviceWaitMs));
    EXPECT_EQ (w.device()->getOutputName(), "Fake Out A");
    EXPECT_TRUE (w.processor().playerNotices.isEmpty());

    w.devices->refusedDevices = { "Fake Out B" };
    outputs->setSelectedId (2, juce::sendNotificationSync);
    harness::runMessageLoop (50);
    EXPECT_TRUE (noBoxOfTheFrameworks());
    ASSERT_TRUE (editortest::waitFor ([&] { return w.shows ("THE AUDIO DEVICE COULD NOT BE CHANGED"); }));
    EXPECT_EQ (w.dialog().getDetail(), "Device refused. Fake Driver: Fake Out A plays on as before.");
    ASSERT_TRUE (w.plays());

    w.devices->refusedDevices.clear();
    outputs->setSelectedId (2, juce::sendNotificationSync);
    ASSERT_TRUE (editortest::waitFor ([&] { return ! w.dialog().isVisible(); }));
    EXPECT_EQ (w.device()->getOutputName(), "Fake Out B");
    EXPECT_TRUE (noBoxOfTheFrameworks());
}

// The native title bar leaves the framework's Options button no room: it is hidden, so that
// neither a click nor the keyboard reaches its menu and the framework's dialogs behind it.
TEST (StandaloneFilterWindow, TheFrameworksOptionsMenuIsOutOfReach)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the window needs a display";

    WindowRig rig;
    ASSERT_TRUE (rig.window->isUsingNativeTitleBar());
    juce::Button* options = nullptr;
    for (auto* child : rig.window->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Options")
            options = button;
    ASSERT_NE (options, nullptr);
    EXPECT_FALSE (options->isVisible());
}
