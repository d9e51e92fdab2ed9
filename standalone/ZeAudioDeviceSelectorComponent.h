#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "editor/ZeLookAndFeel.h"
#include "standalone/ZeAudioDeviceSettingsPanel.h"

#include <array>
#include <functional>
#include <memory>

// The program's audio and MIDI device page: the audio driver, the settings panel of the current
// driver and the MIDI inputs. The product always uses one input and two output channels, never
// stereo pairs; there is no MIDI output choice. When no driver finds any device (no JACK server
// running, no sound card), the page still lists the drivers, shows the first one, which the device
// manager falls back on, and says on one line at its foot that no device was found.
//
// Choosing a driver lists its devices anew (a JACK server may have started since) and, unless a
// device of it plays then, opens its default input and output, as a first start does. While no
// device plays, the driver's name shows dimmed with no item chosen, so that choosing the same
// driver again is a choice too.
//
// Message thread only; follows every change of the device manager.
class ZeAudioDeviceSelectorComponent : public juce::Component,
                                       public juce::ChangeListener
{
public:
    // A device, rate or buffer size that cannot be opened is handed to `tellError`, with the
    // error text as the device manager gives it (AudioDeviceSetupDetails).
    explicit ZeAudioDeviceSelectorComponent (juce::AudioDeviceManager& deviceManager,
                                             std::function<void (const juce::String& error)> tellError = nullptr);
    ~ZeAudioDeviceSelectorComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void updateAllControls();
    void updateDeviceType();

    //==============================================================================================
    // The MIDI inputs, each with a tick that enables it.
    class ZeMidiInputSelectorComponentListBox : public juce::ListBox,
                                                private juce::ListBoxModel
    {
    public:
        ZeMidiInputSelectorComponentListBox (juce::AudioDeviceManager& deviceManager, const juce::String& noItemsMessage);
        ~ZeMidiInputSelectorComponentListBox() override;

        void paint (juce::Graphics& g) override;

        void updateDevices();
        void flipEnablement (int row);
        int getTickX() const { return getRowHeight(); }

        const juce::Array<juce::MidiDeviceInfo>& getItems() const noexcept { return items; }
        const juce::String& getNoItemsMessage() const noexcept { return noItemsMessage; }

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
        void returnKeyPressed (int row) override;

    private:
        ZeLookAndFeel lookAndFeel;
        juce::AudioDeviceManager& deviceManager;
        juce::String noItemsMessage;
        juce::Array<juce::MidiDeviceInfo> items;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeMidiInputSelectorComponentListBox)
    };

    //==============================================================================================
    juce::ComboBox* getDeviceTypeDropDown() const noexcept { return deviceTypeDropDown.get(); }
    ZeAudioDeviceSettingsPanel* getSettingsPanel() const noexcept { return audioDeviceSettingsComp.get(); }
    ZeMidiInputSelectorComponentListBox* getMidiInputsList() const noexcept { return midiInputsList.get(); }
    juce::Rectangle<float> getMidiArea() const noexcept { return midiArea; }
    const juce::Label& getCaption (int index) const { return *captions[(size_t) index]; }
    const juce::Label& getNoDeviceLabel() const noexcept { return noDeviceLabel; }

private:
    // Opens the driver's default input and output, with the channels the program uses; an error
    // is told through `tellError`.
    void openDefaultDevices (juce::AudioIODeviceType& type);

    juce::AudioDeviceManager& deviceManager;
    std::function<void (const juce::String& error)> tellError;
    ZeLookAndFeel lookAndFeel;
    std::unique_ptr<juce::ComboBox> deviceTypeDropDown;
    juce::Label audioDriverLabel { "AUDIO DRIVER", "AUDIO DRIVER" };
    juce::Label deviceTypeLabel { "Core Audio", "Core Audio" };
    juce::Label midiInputLabel { "MIDI INPUT", "MIDI INPUT" };
    std::array<juce::Label*, 3> captions { &audioDriverLabel, &deviceTypeLabel, &midiInputLabel };
    std::unique_ptr<ZeAudioDeviceSettingsPanel> audioDeviceSettingsComp;
    juce::String audioDeviceSettingsCompType;
    const int minOutputChannels = 2, maxOutputChannels = 2, minInputChannels = 1, maxInputChannels = 1;
    const bool showChannelsAsStereoPairs = false;
    std::unique_ptr<ZeMidiInputSelectorComponentListBox> midiInputsList;
    juce::Rectangle<float> midiArea;
    juce::Label noDeviceLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeAudioDeviceSelectorComponent)
};
