#include "editor/SaveAsComponent.h"

#include "editor/ZeColourVariants.h"
#include "processor/ZeConstants.h"

SaveAsComponent::SaveAsComponent()
    : editorFont (juce::Font (textTypeface()).withHeight (14.0f)),
      hintColour (textColour.withAlpha ((juce::uint8) 0xCC))
{
    for (auto* button : buttons)
    {
        button->setLookAndFeel (&lookAndFeel);
        button->setWantsKeyboardFocus (false);
        button->setComponentID ("txt");
        button->setColour (juce::TextButton::textColourOnId, ZeColourVariants::pressed (textColour));
        button->setColour (juce::TextButton::textColourOffId, textColour);
        addAndMakeVisible (button);
    }
    saveButton.onClick = [this] { save(); };
    backButton.onClick = [this] { back(); };

    nameEditor.setLookAndFeel (&lookAndFeel);
    nameEditor.setJustification (juce::Justification::centred);
    nameEditor.setPopupMenuEnabled (false);
    nameEditor.applyColourToAllText (textColour);
    nameEditor.setColour (juce::TextEditor::textColourId, textColour);
    nameEditor.setColour (juce::CaretComponent::caretColourId, textColour);
    // Kept as the field's hint, drawn by paintOverChildren.
    nameEditor.setTextToShowWhenEmpty ("Type preset name ...", juce::Colours::transparentBlack);
    nameEditor.setWantsKeyboardFocus (true);
    nameEditor.onReturnKey = [this] { save(); };
    nameEditor.onEscapeKey = [this] { back(); };
    nameEditor.onTextChange = [this]
    {
        refusal.clear();
        updateCaret();
        repaint();
    };
    updateCaret();
    addAndMakeVisible (nameEditor);
}

SaveAsComponent::~SaveAsComponent()
{
    stopEditing();
    for (auto* button : buttons)
        button->setLookAndFeel (nullptr);
    nameEditor.setLookAndFeel (nullptr);
}

juce::String SaveAsComponent::findNameProblem (const juce::String& name)
{
    if (name.isEmpty())
        return {};
    if (name.containsOnly (" "))
        return "TYPE A NAME";
    if (name.startsWithChar ('.'))
        return "A NAME CANNOT START WITH A DOT";
    if (name.containsOnly (". "))
        return "A NAME CANNOT BE ONLY DOTS AND SPACES";

    // The characters no common file system takes in a file name (Windows refuses the printable
    // ones, every system the separators), and control characters. Everything else is the
    // player's choice: '#', ',', '&', brackets, apostrophes and letters of any script.
    const juce::String forbidden ("/\\:*?\"<>|");
    juce::String refused;
    bool hasControlCharacter = false;
    for (auto c : name)
    {
        if (c < 0x20 || (c >= 0x7f && c < 0xa0))
            hasControlCharacter = true;
        else if (forbidden.containsChar (c) && ! refused.containsChar (c))
            refused << juce::String::charToString (c) << " ";
    }
    if (hasControlCharacter)
        refused << "control characters";
    if (refused.isNotEmpty())
        return "NOT ALLOWED IN A NAME: " + refused.trimEnd();

    if (name.length() > maxNameLength)
        return "NAME TOO LONG (" + juce::String (maxNameLength) + " CHARACTERS AT MOST)";

    // Most file systems stop at 255 bytes for a file name, ".xml" included: 128 characters of a
    // script that takes three or four bytes each would not fit.
    if (name.getNumBytesAsUTF8() + 4 > 255)
        return "NAME TOO LONG";

    return {};
}

void SaveAsComponent::back()
{
    refusal.clear();
    setVisible (false);
}

void SaveAsComponent::save()
{
    const auto name = nameEditor.getText();
    if (name.isEmpty())
        return;

    refusal = findNameProblem (name);
    if (refusal.isNotEmpty())
    {
        repaint();
        return;
    }

    if (onSave != nullptr)
        onSave();
    setVisible (false);
}

juce::Rectangle<int> SaveAsComponent::getRefusalArea() const
{
    const int gap = (int) (0.01f * (float) getWidth());
    const int left = (int) (0.02f * (float) getWidth());
    return { left, nameEditor.getY(), juce::jmax (0, saveButton.getX() - gap - left),
             saveButton.getBottom() - nameEditor.getY() };
}

void SaveAsComponent::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour.withAlpha ((juce::uint8) 0xF7));
    g.fillRect (getLocalBounds());

    g.setColour (juce::Colour (0xff0f0f0f));
    g.fillRoundedRectangle (nameEditor.getBounds().toFloat(), 0.2f * (float) nameEditor.getHeight());

    if (refusal.isNotEmpty())
    {
        g.setColour (accentColour);
        g.setFont (g.getCurrentFont().withHeight (0.2f * (float) getHeight()));
        g.drawFittedText (refusal, getRefusalArea(), juce::Justification::centredRight, 2);
    }
}

void SaveAsComponent::updateCaret()
{
    nameEditor.setCaretVisible (! nameEditor.isEmpty());
}

void SaveAsComponent::visibilityChanged()
{
    updateCaret();

    if (isShowing())
        startEditing();
    else
        stopEditing();
}

void SaveAsComponent::startEditing()
{
    if (! editing)
    {
        editing = true;
        pressWatcher.lastPressed = nullptr;
        juce::Desktop::getInstance().addFocusChangeListener (this);
        juce::Desktop::getInstance().addGlobalMouseListener (&pressWatcher);
    }

    nameEditor.grabKeyboardFocus();
}

void SaveAsComponent::stopEditing()
{
    if (! editing)
        return;

    editing = false;
    pressWatcher.lastPressed = nullptr;
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    juce::Desktop::getInstance().removeGlobalMouseListener (&pressWatcher);
}

bool SaveAsComponent::wasPressedLast (const juce::Component& component) const
{
    // A click gives the focus to the pressed component, to a part of it (a label's text editor
    // opens inside the label) or to the nearest of its parents that takes the focus.
    const auto* pressed = pressWatcher.lastPressed.getComponent();
    return pressed != nullptr && (pressed == &component || pressed->isParentOf (&component) || component.isParentOf (pressed));
}

bool SaveAsComponent::isCovered() const
{
    const auto* parent = getParentComponent();
    if (parent == nullptr)
        return false;

    for (int i = parent->getIndexOfChildComponent (this) + 1; i < parent->getNumChildComponents(); ++i)
        if (const auto* above = parent->getChildComponent (i); above->isVisible() && above->getBounds().intersects (getBounds()))
            return true;
    return false;
}

void SaveAsComponent::globalFocusChanged (juce::Component* focusedComponent)
{
    // Another component of this window took the keyboard focus, not by the player's click: the
    // field takes it back. The framework reports a change of focus after the press that caused it
    // has been handled, so the press is known by then. A focus that left the window (the player
    // went to another one) stays where it went.
    if (editing && isShowing() && focusedComponent != nullptr && focusedComponent != &nameEditor
        && ! nameEditor.isParentOf (focusedComponent) && focusedComponent->getTopLevelComponent() == getTopLevelComponent()
        && ! wasPressedLast (*focusedComponent) && ! isCovered())
        nameEditor.grabKeyboardFocus();
}

void SaveAsComponent::paintOverChildren (juce::Graphics& g)
{
    // Whether or not the field has the focus: the player sees what to type as the dialog opens.
    if (! nameEditor.isEmpty())
        return;

    g.setColour (hintColour);
    g.setFont (nameEditor.getFont());
    g.drawText (nameEditor.getTextToShowWhenEmpty(), nameEditor.getBounds(), juce::Justification::centred, true);
}

void SaveAsComponent::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const int bh = (int) (0.38f * h), half = (int) (0.5f * w), gap = (int) (0.01f * w), bw = (int) (0.15f * w);
    const int y = (int) (0.5f * h);

    saveButton.setBounds (half - gap - bw, y, bw, bh);
    backButton.setBounds (half + gap, y, bw, bh);
    nameEditor.setBounds (saveButton.getX(), (int) ((float) (y - bh) * 0.5f), backButton.getRight() - saveButton.getX(),
                          bh);

    editorFont.setHeight (juce::jlimit (0.1f, 10000.0f, 0.6f * (float) bh));
    nameEditor.applyFontToAllText (editorFont);
}
