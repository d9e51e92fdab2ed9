#include "editor/StageModeComponent.h"

#include "editor/ZeCapitals.h"
#include "processor/StageModeFile.h"
#include "processor/ZeConstants.h"
#include "processor/ZeUserFolder.h"

#include <algorithm>

namespace
{
juce::uint8 scaleChannel (juce::uint8 c, float factor) { return (juce::uint8) ((float) c * factor); }

// The pressed look of icon buttons: darkened by 0.05 (channels times 1 / 1.05).
juce::Colour darkened (juce::Colour c)
{
    return juce::Colour (scaleChannel (c.getRed(), 0.952381f), scaleChannel (c.getGreen(), 0.952381f),
                         scaleChannel (c.getBlue(), 0.952381f), c.getAlpha());
}

// Pop-up highlights: brightened by 0.1, each channel c becoming 255 - (255 - c) / 1.1.
juce::Colour brightened (juce::Colour c)
{
    const auto up = [] (juce::uint8 v) { return (juce::uint8) (255.0f - (float) (255 - v) * 0.9090909f); };
    return juce::Colour (up (c.getRed()), up (c.getGreen()), up (c.getBlue()), c.getAlpha());
}

// Alpha of an unlit slot's fill and of its texts.
constexpr juce::uint8 unlitSlotAlpha = 89;
constexpr juce::uint8 unlitTextAlpha = 166;

// Corner radius of the slot rectangles and name strips, in name-strip heights.
constexpr float slotCornerRadiusFactor = 0.4f;

// Sorted by full path, ignoring letter case, so the lists read the same on every system.
juce::Array<juce::File> listPresetFilesIgnoringCase (const juce::File& folder)
{
    auto files = ZeUserFolder::findPresetFiles (folder);
    std::sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0;
    });
    return files;
}

int indexOfBaseName (const juce::Array<juce::File>& files, const juce::String& name)
{
    for (int i = 0; i < files.size(); ++i)
        if (files.getReference (i).getFileNameWithoutExtension() == name)
            return i;
    return -1;
}
} // namespace

StageModeComponent::StageModeComponent (ZePluginAudioProcessor& p)
    : settingsPanel (p), audioProcessor (p)
{
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, backgroundColour);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, brightened (backgroundColour));
    lookAndFeel.setColour (juce::PopupMenu::textColourId, textColour);
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, brightened (textColour));

    slotColours.fill (blueColour);
    slotNameColours.fill (backgroundColour);

    sceneLabel.setColour (juce::Label::textColourId, textColour);
    sceneLabel.setLookAndFeel (&lookAndFeel);
    setUpNameLabel (sceneLabel, [this] (const juce::String& name) { audioProcessor.setSceneName (name); });
    addAndMakeVisible (sceneLabel);

    setUpIconButton (closeButton, ZeGlyph::delete_, "Close", "icn");
    closeButton.onClick = [this]
    {
        if (auto* parent = getParentComponent())
            parent->repaint();
        setVisible (false);
    };
    addAndMakeVisible (closeButton);

    setUpIconButton (settingsButton, ZeGlyph::audio_settings, "Settings", "icn");
    settingsButton.onClick = [this] { settingsPanel.showSettings(); };
    addAndMakeVisible (settingsButton);

    setUpIconButton (previousButton, ZeGlyph::prev, "Previous", "s_icn");
    previousButton.onClick = [this] { audioProcessor.previousScene(); };
    addAndMakeVisible (previousButton);

    setUpIconButton (nextButton, ZeGlyph::next, "Next", "s_icn");
    nextButton.onClick = [this] { audioProcessor.nextScene(); };
    addAndMakeVisible (nextButton);

    for (int i = 0; i < numSlots; ++i)
    {
        auto& label = slotLabels[(size_t) i];
        label.setText ("SLOT " + juce::String (i + 1), juce::dontSendNotification);
        label.setLookAndFeel (&lookAndFeel);
        setUpNameLabel (label, [this, i] (const juce::String& name) { audioProcessor.setSlotName (name, i); });
        addAndMakeVisible (label);
    }

    for (auto& toggle : slotButtons)
    {
        toggle.setButtonText (ZeGlyph::power);
        toggle.setComponentID ("s_icn");
        toggle.setColour (juce::ToggleButton::tickColourId, textColour);
        toggle.setColour (juce::ToggleButton::tickDisabledColourId, greyColour);
        toggle.setWantsKeyboardFocus (false);
        toggle.setMouseClickGrabsKeyboardFocus (false);
        toggle.setLookAndFeel (&lookAndFeel);
        toggle.addListener (this);
        addAndMakeVisible (toggle);
    }

    for (auto& combo : slotCombos)
    {
        combo.setComponentID ("bigcb");
        combo.setTextWhenNothingSelected ("Select a preset...");
        combo.setJustificationType (juce::Justification::centred);
        combo.setWantsKeyboardFocus (false);
        combo.setMouseClickGrabsKeyboardFocus (false);
        combo.setLookAndFeel (&lookAndFeel);
        combo.addListener (this);
        combo.onOpening = [this]
        {
            followOtherInstances();
            refreshPresetLists();
        };
        addAndMakeVisible (combo);
    }

    updateSlotTextColours();

    // Last, so the overlay lies above everything else when it is shown.
    addChildComponent (settingsPanel);

    audioProcessor.addStageModeListener (this);
}

StageModeComponent::~StageModeComponent()
{
    audioProcessor.removeStageModeListener (this);

    for (auto* button : { &closeButton, &settingsButton, &previousButton, &nextButton })
        button->setLookAndFeel (nullptr);
    sceneLabel.setLookAndFeel (nullptr);
    for (auto& label : slotLabels)
        label.setLookAndFeel (nullptr);
    for (auto& toggle : slotButtons)
        toggle.setLookAndFeel (nullptr);
    for (auto& combo : slotCombos)
        combo.setLookAndFeel (nullptr);
}

void StageModeComponent::setUpIconButton (juce::TextButton& button, const juce::String& glyph,
                                          const juce::String& tooltip, const juce::String& componentId)
{
    button.setButtonText (glyph);
    button.setTooltip (tooltip);
    button.setComponentID (componentId);
    button.setColour (juce::TextButton::textColourOnId, darkened (textColour));
    button.setColour (juce::TextButton::textColourOffId, textColour);
    button.setWantsKeyboardFocus (false);
    button.setMouseClickGrabsKeyboardFocus (false);
    button.setLookAndFeel (&lookAndFeel);
}

void StageModeComponent::setUpNameLabel (juce::Label& label, std::function<void (const juce::String&)> store)
{
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::outlineWhenEditingColourId, juce::Colours::transparentBlack);
    // A single click edits; leaving the field keeps what was typed.
    label.setEditable (true, false, false);

    // A name longer than the stage-mode file keeps is not typed or pasted in the first place.
    label.onEditorShow = [&label]
    {
        if (auto* editor = label.getCurrentTextEditor())
        {
            editor->setJustification (juce::Justification::centred);
            editor->setInputRestrictions (StageModeFile::maximumNameLength);
        }
    };

    // Names are shown and stored in capitals. They are only ever stored as JSON strings. The
    // label then shows what was stored: a name cut to the longest kept, or the name it had when
    // the change was refused.
    label.onTextChange = [this, &label, store = std::move (store)]
    {
        const auto name = ZeCapitals::of (label.getText());
        label.setText (name, juce::dontSendNotification);
        store (name);
        refreshNames();
    };
}

//==================================================================================================
void StageModeComponent::buttonClicked (juce::Button* button)
{
    for (int i = 0; i < numSlots; ++i)
    {
        if (button == &slotButtons[(size_t) i])
        {
            // The toggle has already flipped: lit selects the slot and loads its preset, unlit
            // leaves no slot selected and the sound as it is. The processor then tells the
            // listeners, which lights exactly the current slot's toggle.
            audioProcessor.selectSlot (button->getToggleState() ? i : -1);
            return;
        }
    }
}

void StageModeComponent::comboBoxChanged (juce::ComboBox* comboBox)
{
    for (int i = 0; i < numSlots; ++i)
    {
        if (comboBox == &slotCombos[(size_t) i])
        {
            const int id = comboBox->getSelectedId();
            if (id <= 0)
                return;

            // Stored only: the preset is loaded the next time the slot is selected. A choice
            // refused (the stage-mode file would be too large) shows the stored one again.
            const auto name = getPresetName (id);
            if (name.isNotEmpty() && ! audioProcessor.setSlotPreset (name, i))
                refreshPresetSelections();
            return;
        }
    }
}

void StageModeComponent::stageModeChanged()
{
    refreshNames();
    refreshPresetSelections();

    const int current = audioProcessor.currentSlot.load();
    for (int i = 0; i < numSlots; ++i)
        slotButtons[(size_t) i].setToggleState (i == current, juce::dontSendNotification);

    updateSlotTextColours();
    repaint();
}

void StageModeComponent::visibilityChanged()
{
    if (isVisible())
    {
        followOtherInstances();
        startTimer (followIntervalMs);
    }
    else
    {
        stopTimer();
    }
}

void StageModeComponent::followOtherInstances()
{
    if (sceneLabel.isBeingEdited())
        return;
    for (const auto& label : slotLabels)
        if (label.isBeingEdited())
            return;

    if (audioProcessor.followStageModeFile())
        stageModeChanged();
}

//==================================================================================================
void StageModeComponent::refreshPresetLists()
{
    factoryPresetFiles = listPresetFilesIgnoringCase (audioProcessor.presetFolder.getChildFile ("Factory"));
    userPresetFiles = listPresetFilesIgnoringCase (audioProcessor.presetFolder.getChildFile ("User"));

    const int factoryCount = factoryPresetFiles.size();

    for (int i = 0; i < numSlots; ++i)
    {
        auto& combo = slotCombos[(size_t) i];
        auto& factoryMenu = factoryMenus[(size_t) i];
        auto& userMenu = userMenus[(size_t) i];

        // Cleared without a notification: the selections are made again below, and nothing needs
        // storing for a list that only got longer or shorter.
        combo.clear (juce::dontSendNotification);
        factoryMenu.clear();
        userMenu.clear();

        combo.addItem (audioProcessor.getDefaultPresetFile().getFileNameWithoutExtension(), 1);

        for (int k = 0; k < factoryCount; ++k)
            factoryMenu.addItem (2 + k, factoryPresetFiles.getReference (k).getFileNameWithoutExtension());
        for (int k = 0; k < userPresetFiles.size(); ++k)
            userMenu.addItem (2 + factoryCount + k, userPresetFiles.getReference (k).getFileNameWithoutExtension());

        combo.getRootMenu()->addSubMenu ("Factory", factoryMenu);
        combo.getRootMenu()->addSubMenu ("User", userMenu);
    }

    refreshPresetSelections();
}

int StageModeComponent::getPresetItemId (const juce::String& name) const
{
    if (name == audioProcessor.getDefaultPresetFile().getFileNameWithoutExtension())
        return 1;

    if (const int k = indexOfBaseName (factoryPresetFiles, name); k >= 0)
        return 2 + k;

    if (const int k = indexOfBaseName (userPresetFiles, name); k >= 0)
        return 2 + factoryPresetFiles.size() + k;

    return 0;
}

juce::String StageModeComponent::getPresetName (int itemId) const
{
    if (itemId == 1)
        return audioProcessor.getDefaultPresetFile().getFileNameWithoutExtension();

    const int k = itemId - 2;
    const int factoryCount = factoryPresetFiles.size();

    if (k >= 0 && k < factoryCount)
        return factoryPresetFiles.getReference (k).getFileNameWithoutExtension();
    if (k >= factoryCount && k - factoryCount < userPresetFiles.size())
        return userPresetFiles.getReference (k - factoryCount).getFileNameWithoutExtension();

    return {};
}

void StageModeComponent::refreshNames()
{
    // Setting a label's text also drops an edit in progress, so a name half typed when the scene
    // changes never lands in the new scene.
    auto* scene = StageModeFile::getScene (audioProcessor.stageModeData, audioProcessor.currentScene.load());

    sceneLabel.setText (StageModeFile::getText (scene, "name"), juce::dontSendNotification);

    for (int i = 0; i < numSlots; ++i)
        slotLabels[(size_t) i].setText (StageModeFile::getText (scene, StageModeFile::slotNameKey (i)),
                                        juce::dontSendNotification);
}

void StageModeComponent::refreshPresetSelections()
{
    auto* scene = StageModeFile::getScene (audioProcessor.stageModeData, audioProcessor.currentScene.load());

    for (int i = 0; i < numSlots; ++i)
    {
        const auto preset = StageModeFile::getText (scene, StageModeFile::slotPresetKey (i));
        slotCombos[(size_t) i].setSelectedId (getPresetItemId (preset), juce::dontSendNotification);
    }
}

//==================================================================================================
void StageModeComponent::updateSlotTextColours()
{
    for (int i = 0; i < numSlots; ++i)
    {
        const bool on = slotButtons[(size_t) i].getToggleState();
        const auto colour = on ? textColour : textColour.withAlpha (unlitTextAlpha);
        slotLabels[(size_t) i].setColour (juce::Label::textColourId, colour);
        slotCombos[(size_t) i].setColour (juce::ComboBox::textColourId, colour);
    }
}

void StageModeComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    settingsPanel.setBounds (0, 0, w, h);
    cornerSize = 0.01181f * (float) w;

    const int s = (int) (0.03 * w);
    const int e = (int) (0.5 * s);
    closeButton.setBounds (e, e, s, s);
    settingsButton.setBounds (w - e - s, e, s, s);

    // The scene buttons sit just inside Close and Settings, as far out as they go: the name
    // between them has the whole line, and a long one is drawn smaller, and cut only when even
    // that does not fit. They stay put whatever the name, so Next is where it was for the next
    // scene too.
    const int sceneHeight = (int) (0.3 * h);
    previousButton.setBounds (closeButton.getRight() + e, 0, sceneHeight, sceneHeight);
    nextButton.setBounds (settingsButton.getX() - e - sceneHeight, 0, sceneHeight, sceneHeight);

    // The scene name lies between the two scene buttons, so however long it is it never runs
    // over them or over Close and Settings beyond them.
    sceneLabel.setBounds (previousButton.getRight(), 0, juce::jmax (0, nextButton.getX() - previousButton.getRight()),
                          sceneHeight);
    sceneLabel.setFont (juce::Font (0.55f * (float) sceneHeight));

    // Two rows of three slots below the scene line, which they overlap by a fifth of its height.
    const float u = 0.3f * (float) w;
    const float a = 0.27f * (float) h;
    const float v = ((float) w - 3.0f * u) * 0.25f;
    const float top = (float) previousButton.getBottom() - 0.2f * (float) previousButton.getHeight();
    const float b = ((float) h - top - 2.0f * a) * 0.33f;
    const float rows[] = { top + b, top + b + a + b };
    const float columns[] = { 0.97f * v, u + 2.0f * v, 2.0f * u + 3.03f * v };
    const float nameHeight = (float) (int) (0.55f * a);

    for (int i = 0; i < numSlots; ++i)
    {
        const float x = columns[i % 3];
        const float y = rows[i / 3];
        const auto index = (size_t) i;

        slotAreas[index] = { x, y, u, a };
        slotNameAreas[index] = { x, y, u, nameHeight };

        slotButtons[index].setBounds ((int) x, (int) y, (int) nameHeight, (int) nameHeight);
        // The name takes the strip right of the toggle, short of the strip's rounded end.
        const auto nameArea = slotNameAreas[index].toNearestInt();
        slotLabels[index].setBounds (nameArea.withLeft (slotButtons[index].getRight())
                                         .withTrimmedRight ((int) (slotCornerRadiusFactor * nameHeight)));
        slotLabels[index].setFont (juce::Font (0.45f * nameHeight));
        slotCombos[index].setBounds ((int) x, (int) (y + nameHeight), (int) u, (int) (a - nameHeight));
    }

    slotCornerSize = slotCornerRadiusFactor * nameHeight;
}

void StageModeComponent::paint (juce::Graphics& g)
{
    g.setColour (panelColour);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerSize);

    for (int i = 0; i < numSlots; ++i)
    {
        const auto index = (size_t) i;
        const bool on = slotButtons[index].getToggleState();

        g.setColour (on ? slotColours[index] : slotColours[index].withAlpha (unlitSlotAlpha));
        g.fillRoundedRectangle (slotAreas[index], slotCornerSize);

        g.setColour (slotNameColours[index]);
        g.fillRoundedRectangle (slotNameAreas[index], slotCornerSize);
    }

    // A toggle flips before its click reaches the processor; the texts follow what is drawn.
    updateSlotTextColours();
}
