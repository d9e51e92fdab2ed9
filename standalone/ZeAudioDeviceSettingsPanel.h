#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "editor/ZeLookAndFeel.h"

#include <array>
#include <functional>
#include <memory>

// The device manager a device page works on, the channel limits it enforces, and who tells the
// player that a device, rate or buffer size could not be opened (the error text as the device
// manager gives it). The product tells it in its own message, never in a box of the framework's:
// one that stays up after the device is back would say what is no longer true.
struct AudioDeviceSetupDetails
{
    juce::AudioDeviceManager* manager = nullptr;
    int minNumInputChannels = 0;
    int maxNumInputChannels = 0;
    int minNumOutputChannels = 0;
    int maxNumOutputChannels = 0;
    bool useStereoPairs = false;
    std::function<void (const juce::String& error)> tellError = nullptr;
};

// The column grid of the device pages (selector and settings panel): two columns of 0.45 of the
// width, margins splitting the rest (1 - 2 x 0.45 in single precision).
inline constexpr float columnShare = 0.45f;
inline constexpr float marginShare = 0.100000024f;

// Draws one row's text of the device pages' lists: the owner's ListBox text colour (half alpha when
// the channel or device is off), 0.6 of the row height, left-aligned and on one line.
void drawTextLayout (juce::Graphics& g, juce::Component& owner, const juce::String& text,
                     juce::Rectangle<int> bounds, bool enabled);

// The device pages' lists of things to switch on and off: no outline, see-through, and ticks,
// scroll bar and text in the text colour.
void setUpSwitchList (juce::ListBox& list, juce::LookAndFeel& lookAndFeel);

// One row of such a list: its tick box ending at tickX, then the text.
void drawSwitchRow (juce::Graphics& g, juce::ListBox& owner, const juce::String& text, int tickX,
                    int width, int height, bool enabled);

// The settings of one audio device type: devices, active channels, sample rate (44.1, 48 and
// 96 kHz only), buffer size (powers of two from 32 to 1024) and, for devices that have one, the
// device's own control panel and a reset. Laid over the whole device page, in its two-column grid.
//
// A device that stopped (a JACK server that quit) shows its name followed by "(stopped)" with no
// item chosen, and no rate, buffer size or channels: choosing it again opens it anew.
//
// Message thread only. Every change of the device manager rebuilds the controls.
class ZeAudioDeviceSettingsPanel : public juce::Component,
                                   public juce::ChangeListener
{
public:
    ZeAudioDeviceSettingsPanel (juce::AudioIODeviceType& type, const AudioDeviceSetupDetails& setup);
    ~ZeAudioDeviceSettingsPanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void updateAllControls();
    void updateOutputsComboBox();
    void updateInputsComboBox();
    void addNamesToDeviceBox (juce::ComboBox& combo, bool isInputs);
    void showCorrectDeviceName (juce::ComboBox* combo, bool isInput);
    void updateControlPanelButton();
    void updateResetButton();
    void updateSampleRateComboBox (juce::AudioIODevice* currentDevice);
    void updateBufferSizeComboBox (juce::AudioIODevice* currentDevice);
    // Exactly one of the flags is set: which control changed. A change the device cannot take is
    // told (the set-up's tellError), and the set-up that worked before stays (and is what gets
    // stored).
    void updateConfig (bool updateOutputDevice, bool updateInputDevice, bool updateSampleRate, bool updateBufferSize);
    bool showDeviceControlPanel();
    void showDeviceUIPanel();
    void resetDevice();

    //==============================================================================================
    // One channel list (inputs or outputs) with a tick per channel.
    class ChannelSelectorListBox : public juce::ListBox,
                                   private juce::ListBoxModel
    {
    public:
        enum BoxType
        {
            audioInputType,
            audioOutputType
        };

        ChannelSelectorListBox (const AudioDeviceSetupDetails& setup, BoxType boxType, const juce::String& noItemsMessage);
        ~ChannelSelectorListBox() override;

        void paint (juce::Graphics& g) override;

        void refresh();
        void flipEnablement (int row);
        // Sets or clears one channel bit within the limits: a full set gives up its lowest bit when
        // the new one lies above it, else its highest; the last bits down to the minimum stay.
        static void flipBit (juce::BigInteger& bits, int index, int minNumber, int maxNumber);
        int getTickX() const { return getRowHeight(); }

        const juce::StringArray& getItems() const noexcept { return items; }

        int getNumRows() override;
        void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
        void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
        void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;
        void returnKeyPressed (int row) override;

    private:
        bool isChannelActive (int row) const;

        ZeLookAndFeel lookAndFeel;
        AudioDeviceSetupDetails setup;
        BoxType boxType;
        juce::String noItemsMessage;
        juce::StringArray items;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelSelectorListBox)
    };

    //==============================================================================================
    juce::ComboBox* getOutputDeviceDropDown() const noexcept { return outputDeviceDropDown.get(); }
    juce::ComboBox* getInputDeviceDropDown() const noexcept { return inputDeviceDropDown.get(); }
    juce::ComboBox* getSampleRateDropDown() const noexcept { return sampleRateDropDown.get(); }
    juce::ComboBox* getBufferSizeDropDown() const noexcept { return bufferSizeDropDown.get(); }
    juce::TextButton* getShowUIButton() const noexcept { return showUIButton.get(); }
    juce::TextButton* getResetDeviceButton() const noexcept { return resetDeviceButton.get(); }
    ChannelSelectorListBox* getInputChanList() const noexcept { return inputChanList.get(); }
    ChannelSelectorListBox* getOutputChanList() const noexcept { return outputChanList.get(); }
    juce::Rectangle<float> getInputArea() const noexcept { return inputArea; }
    juce::Rectangle<float> getOutputArea() const noexcept { return outputArea; }
    const juce::Label& getCaption (int index) const { return *captions[(size_t) index]; }

private:
    // No device plays, though the set-up names one: it stopped (and may have been closed since).
    bool isStopped() const;
    // The error text for a chosen device that opened with none of its kind of channels; empty
    // when the device has what the set-up asks for.
    juce::String findMissingChannels (const juce::AudioDeviceManager::AudioDeviceSetup& chosen) const;
    std::unique_ptr<juce::ComboBox> makeComboBox();
    std::unique_ptr<juce::TextButton> makeButton (const juce::String& text, const juce::String& tooltip);

    ZeLookAndFeel lookAndFeel;
    juce::AudioIODeviceType& type;
    AudioDeviceSetupDetails setup;

    std::unique_ptr<juce::ComboBox> outputDeviceDropDown, inputDeviceDropDown, sampleRateDropDown, bufferSizeDropDown;
    juce::Label inputLabel { "AUDIO INPUT", "AUDIO INPUT" };
    juce::Label outputLabel { "AUDIO OUTPUT", "AUDIO OUTPUT" };
    juce::Label sampleRateLabel { "SAMPLE RATE", "SAMPLE RATE" };
    juce::Label bufferSizeLabel { "BUFFER SIZE", "BUFFER SIZE" };
    juce::Label deviceLabel { "AUDIO DEVICE", "AUDIO DEVICE" };
    std::array<juce::Label*, 5> captions { &inputLabel, &outputLabel, &sampleRateLabel, &bufferSizeLabel, &deviceLabel };
    std::unique_ptr<juce::TextButton> showUIButton, resetDeviceButton;
    juce::Rectangle<float> inputArea, outputArea;
    std::unique_ptr<ChannelSelectorListBox> inputChanList, outputChanList;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeAudioDeviceSettingsPanel)
};
