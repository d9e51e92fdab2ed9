/*
 * The remote-control overlay as a table model over the stage actions, with an address line and a
 * Close button. Every cell's text is read from the processor when it is painted, so a click on a
 * learn cell only stores the row in the processor and repaints. showSettings takes up the shared
 * file and rewrites the address line before showing the panel. resized scales every child from the
 * panel's width and height, and paint fills the panel and then the area behind the table.
 */
#include "editor/StageModeSettingsComponent.h"

#include "processor/StageAction.h"
#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"

namespace
{
// The pressed look of icon buttons: the text colour darkened by 0.05 (channels times 1 / 1.05).
juce::Colour pressedTextColour()
{
    // 0.952381 is 1 / 1.05, and the cast truncates: a channel of 200 gives 190.476, so 190. Alpha
    // is kept as it is.
    const auto darken = [] (juce::uint8 c) { return (juce::uint8) (c * 0.952381f); };
    return juce::Colour (darken (textColour.getRed()), darken (textColour.getGreen()),
                         darken (textColour.getBlue()), textColour.getAlpha());
}

// The IDs start at 1 because a JUCE table header does not accept column ID 0.
enum Column
{
    nameColumn = 1,
    oscColumn,
    midiColumn,
    learnColumn
};
} // namespace

StageModeSettingsComponent::StageModeSettingsComponent (ZePluginAudioProcessor& p)
    : audioProcessor (p)
{
    // A text-coloured scroll thumb on a transparent track, and a transparent list, so paint's fill
    // behind the table shows through.
    lookAndFeel.setColour (juce::ScrollBar::thumbColourId, textColour);
    lookAndFeel.setColour (juce::ScrollBar::backgroundColourId, juce::Colours::transparentBlack);
    lookAndFeel.setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    lookAndFeel.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    setLookAndFeel (&lookAndFeel);

    oscAddressLabel.setJustificationType (juce::Justification::centred);
    oscAddressLabel.setColour (juce::Label::textColourId, textColour);
    oscAddressLabel.setEditable (false);
    addAndMakeVisible (oscAddressLabel);

    closeButton.setButtonText (ZeGlyph::delete_);
    closeButton.setTooltip ("Close");
    closeButton.setComponentID ("icn");
    closeButton.setColour (juce::TextButton::textColourOnId, pressedTextColour());
    closeButton.setColour (juce::TextButton::textColourOffId, textColour);
    closeButton.setWantsKeyboardFocus (false);
    closeButton.setMouseClickGrabsKeyboardFocus (false);
    // The parent is repainted before the panel hides. Nothing else is reset: a pending learn stays
    // in the processor.
    closeButton.onClick = [this]
    {
        if (auto* parent = getParentComponent())
            parent->repaint();
        setVisible (false);
    };
    addAndMakeVisible (closeButton);

    // Fixed columns: no resizing, moving, sorting or column menu.
    auto& header = table.getHeader();
    const int columnFlags = juce::TableHeaderComponent::visible;
    // Each width of 100 only holds until resized sets the real widths. A minimum of 0 and a
    // maximum of -1 leave the width unbounded.
    header.addColumn ("Command Name", nameColumn, 100, 0, -1, columnFlags);
    header.addColumn ("OSC", oscColumn, 100, 0, -1, columnFlags);
    header.addColumn ("MIDI MSG", midiColumn, 100, 0, -1, columnFlags);
    header.addColumn ({}, learnColumn, 100, 0, -1, columnFlags);
    header.setColour (juce::TableHeaderComponent::backgroundColourId, juce::Colours::transparentBlack);
    header.setColour (juce::TableHeaderComponent::highlightColourId, juce::Colours::transparentBlack);
    header.setColour (juce::TableHeaderComponent::outlineColourId, textColour);
    header.setColour (juce::TableHeaderComponent::textColourId, textColour);
    table.setAutoSizeMenuOptionShown (false);
    table.setModel (this);
    addAndMakeVisible (table);
}

StageModeSettingsComponent::~StageModeSettingsComponent()
{
    // The table would otherwise keep pointing at this model while the members are destroyed.
    table.setModel (nullptr);
    // The look-and-feel member must no longer be in use by this component when it is destroyed.
    setLookAndFeel (nullptr);
}

//==================================================================================================
void StageModeSettingsComponent::showSettings()
{
    // What another instance learned meanwhile is in the table too.
    audioProcessor.followStageModeFile();
    oscAddressLabel.setText (getAddressLine(), juce::dontSendNotification);
    repaint();
    setVisible (true);
}

juce::String StageModeSettingsComponent::getAddressLine() const
{
    const auto port = juce::String (audioProcessor.getRemoteControlPort());

    // The address of this machine would send the player's messages to the instance that holds
    // the port, not to this one.
    if (audioProcessor.isRemoteControlPortTaken())
        return "OSC port " + port + " is used by another VARDO";

    return "OSC Address: " + getLocalIpAddress() + "::" + port;
}

juce::String StageModeSettingsComponent::getLocalIpAddress()
{
    // false leaves out IPv6 addresses.
    return chooseLocalIpAddress (juce::IPAddress::getAllAddresses (false));
}

juce::String StageModeSettingsComponent::chooseLocalIpAddress (const juce::Array<juce::IPAddress>& addresses)
{
    const auto isIPv4 = [] (const juce::IPAddress& a) { return ! a.isIPv6 && ! a.isNull(); };
    // Only the first byte is checked, so any 127.x.y.x address counts as loopback.
    const auto isLoopback = [] (const juce::IPAddress& a) { return a.address[0] == 127; };

    // The private ranges of RFC 1918: home, studio and stage networks hand these out.
    const auto isPrivate = [] (const juce::IPAddress& a)
    {
        // The mask keeps the top four bits of the second byte. 172.20 gives 20 & 0xf0 = 16 and
        // passes, while 172.32 gives 32 and fails.
        return a.address[0] == 10 || (a.address[0] == 172 && (a.address[1] & 0xf0) == 16)
               || (a.address[0] == 192 && a.address[1] == 168);
    };

    for (const auto& address : addresses)
        if (isIPv4 (address) && isPrivate (address))
            return address.toString();

    // A second pass, reached only when no private address exists, takes the first public IPv4
    // address.
    for (const auto& address : addresses)
        if (isIPv4 (address) && ! isLoopback (address))
            return address.toString();

    return juce::IPAddress::local().toString();
}

//==================================================================================================
juce::String StageModeSettingsComponent::getCellText (int rowNumber, int columnId) const
{
    // Rows outside 0..19 show nothing.
    if (rowNumber < 0 || rowNumber >= numRows)
        return {};

    switch (columnId)
    {
        case nameColumn: return StageAction::displayNames[rowNumber];
        case oscColumn: return audioProcessor.oscCommandTexts[rowNumber];
        case midiColumn: return audioProcessor.midiMap.getMappingText (rowNumber, false);
        // The atomic holds the row waiting for a MIDI message, and only that row reads "LEARNING".
        case learnColumn: return audioProcessor.midiLearnActionIndex.load() == rowNumber ? "LEARNING" : "LEARN";
        default: return {};
    }
}

int StageModeSettingsComponent::getNumRows()
{
    return numRows;
}

void StageModeSettingsComponent::paintRowBackground (juce::Graphics&, int, int, int, bool)
{
    // Rows have no background, selected or not: the table's own dark fill shows through.
}

void StageModeSettingsComponent::paintCell (juce::Graphics& g, int rowNumber, int columnId, int width, int height, bool)
{
    g.setFont ((float) height * 0.7f);
    g.setColour (textColour);

    const auto text = getCellText (rowNumber, columnId);

    switch (columnId)
    {
        case oscColumn:
        case midiColumn:
        {
            // OSC text starts 15% into its column and MIDI text 38%, left-aligned from there. With
            // a width of 200, OSC text is drawn from x = 30 across 170 pixels.
            const int x = (int) ((float) width * (columnId == oscColumn ? 0.15f : 0.38f));
            g.drawText (text, x, 0, width - x, height, juce::Justification::centredLeft, true);
            break;
        }
        default:
            g.drawText (text, 0, 0, width, height, juce::Justification::centred, true);
            break;
    }
}

void StageModeSettingsComponent::cellClicked (int rowNumber, int columnId, const juce::MouseEvent&)
{
    // Clicks outside the learn column or the row range do nothing.
    if (columnId != learnColumn || rowNumber < 0 || rowNumber >= numRows)
        return;

    // The processor's MIDI handler gives the next incoming message to this row's action.
    audioProcessor.midiLearnActionIndex.store (rowNumber);
    // "LEARNING" shows at once, without waiting for a message.
    repaint();
}

//==================================================================================================
void StageModeSettingsComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // A width of 1000 gives corners of 11.81.
    cornerSize = 0.01181f * (float) w;

    // At a width of 1000, the close button is 30 square, inset by 15.
    const int s = (int) (0.03 * w);
    const int e = (int) (0.5 * s);
    closeButton.setBounds (e, e, s, s);

    const int tw = (int) (0.8 * w);
    const int tx = (int) ((w - tw) * 0.5);
    // The table starts 10% below the close button's bottom: 45 becomes 49.
    const int ty = (int) (closeButton.getBottom() * 1.1);
    const int th = (int) (0.8 * h);
    table.setBounds (tx, ty, tw, th);

    auto& header = table.getHeader();
    // With tw = 800 the columns are 304, 224 and 160, and the learn column gets 800 - 688 - 10 =
    // 102.
    const int nameWidth = (int) (0.38 * tw);
    const int oscWidth = (int) (0.28 * tw);
    const int midiWidth = (int) (0.2 * tw);
    header.setColumnWidth (nameColumn, nameWidth);
    header.setColumnWidth (oscColumn, oscWidth);
    header.setColumnWidth (midiColumn, midiWidth);
    // The 10 pixels left over leave room for the scroll bar.
    header.setColumnWidth (learnColumn, tw - nameWidth - oscWidth - midiWidth - 10);
    table.setHeaderHeight ((int) (0.12 * th));
    // jmax keeps rows at least 1 pixel high on a very small panel.
    table.setRowHeight (juce::jmax (1, (int) (0.08 * th)));

    // The address line takes all the height left under the table, and its font is half that
    // height.
    oscAddressLabel.setBounds (0, ty + th, w, h - ty - th);
    oscAddressLabel.setFont (juce::Font ((float) oscAddressLabel.getHeight() * 0.5f));
}

void StageModeSettingsComponent::paint (juce::Graphics& g)
{
    // The panel is filled first and the table's area over it, both with the same corner size.
    g.setColour (panelColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);

    g.setColour (backgroundColour);
    g.fillRoundedRectangle (table.getBounds().toFloat(), cornerSize);
}
