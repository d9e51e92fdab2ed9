#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ZeLookAndFeel.h"

class ZePluginAudioProcessor;

// The remote-control overlay of the stage-mode panel: a table of the 20 stage actions with the
// OSC command and the MIDI message of each, a learn cell per row, and the network address to
// which OSC messages are sent. The owner shows it with showSettings; its Close button hides it.
//
// Message thread only. The MIDI texts and the learn state are read from the processor whenever a
// row is painted, so a repaint is all it takes to follow a learned message.
class StageModeSettingsComponent : public juce::Component,
                                   public juce::TableListBoxModel
{
public:
    explicit StageModeSettingsComponent (ZePluginAudioProcessor& processor);
    ~StageModeSettingsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool rowIsSelected) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent& event) override;

    // Takes up what other instances saved in the stage-mode file, writes the address line for
    // the network as it is now, then shows the panel.
    void showSettings();

    // "OSC Address: " with this machine's address, "::" and the port; or, while another program
    // holds the port, that the port is used by another VARDO.
    juce::String getAddressLine() const;

    // The text a cell shows: column 1 the action's name, 2 its OSC command, 3 its MIDI message
    // (without the controller/note detail), 4 "LEARN" or "LEARNING".
    juce::String getCellText (int rowNumber, int columnId) const;

    // The address to show for this machine (see chooseLocalIpAddress), from the framework's list
    // of the machine's IPv4 addresses.
    static juce::String getLocalIpAddress();

    // The address rule on its own: `addresses` in the framework's order (127.0.0.1 first, then
    // each adapter's addresses). The first private IPv4 address (10/8, 172.16/12, 192.168/16),
    // where a controller on the same network reaches this machine; else the first IPv4 address
    // outside 127/8; else 127.0.0.1, for a controller on this machine.
    static juce::String chooseLocalIpAddress (const juce::Array<juce::IPAddress>& addresses);

    static constexpr int numRows = 20;

    //==============================================================================================
    // The children, reachable for the owner and for tests.
    ZeLookAndFeel lookAndFeel;
    float cornerSize = 10.0f;
    juce::Label oscAddressLabel;
    juce::TextButton closeButton;
    juce::TableListBox table;

private:
    ZePluginAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StageModeSettingsComponent)
};
