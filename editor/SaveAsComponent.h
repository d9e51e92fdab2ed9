#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ZeLookAndFeel.h"

#include <functional>

// The save-as dialog over the top bar: a preset-name field with SAVE and BACK. SAVE (or Return)
// runs `onSave` and closes the dialog; the owner reads the name from getNameEditor.
//
// The name becomes a file name in the user's preset folder. Only what no common file system
// takes is refused: the characters / \ : * ? " < > |, control characters, a leading dot, a name
// of only dots or spaces, more than 128 characters (or more than a file name's 255 bytes). The
// dialog then stays open and says why, and `onSave` is not run.
//
// Escape closes it as BACK does.
//
// While the dialog shows, the name field takes the keyboard focus back from another component of
// its window that the player did not click. When a host hands the window the input focus only
// after the dialog opened (Ardour 7.3 does, when its plug-in window was shown again), the
// framework gives the keyboard focus to the component of the window that had it before, and the
// keys typed into the field would go there. A field the player clicks (the delay's tempo) keeps
// the keyboard, and so does a question shown above the dialog.
class SaveAsComponent : public juce::Component,
                        private juce::FocusChangeListener
{
public:
    SaveAsComponent();
    ~SaveAsComponent() override;

    void paint (juce::Graphics& g) override;
    // The hint of the empty name field. The dialog draws it itself: JUCE's own hides while the
    // field has the keyboard focus, which the dialog gives it as it opens.
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;

    std::function<void()> onSave;

    static constexpr int maxNameLength = 128;

    // Why a name cannot be a preset name, or an empty string when it can.
    static juce::String findNameProblem (const juce::String& name);

    // The save action of the SAVE button and the Return key.
    void save();

    juce::TextEditor& getNameEditor() noexcept { return nameEditor; }
    juce::TextButton& getSaveButton() noexcept { return saveButton; }
    juce::TextButton& getBackButton() noexcept { return backButton; }
    // The refusal shown for the current name; empty while none is shown.
    const juce::String& getRefusal() const noexcept { return refusal; }

private:
    juce::Rectangle<int> getRefusalArea() const;
    // The caret shows once there is a name: in the empty field it would stand in the middle of the
    // centred hint.
    void updateCaret();
    void startEditing();
    void stopEditing();
    void back();
    void globalFocusChanged (juce::Component* focusedComponent) override;
    bool wasPressedLast (const juce::Component& component) const;
    // A component of the same parent shows above the dialog.
    bool isCovered() const;

    ZeLookAndFeel lookAndFeel;
    juce::Font editorFont;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton backButton { "BACK" };
    juce::TextEditor nameEditor;
    std::array<juce::TextButton*, 2> buttons { &saveButton, &backButton };
    juce::String refusal;
    const juce::Colour hintColour;
    bool editing = false;

    // Hears every press in the program's windows while the dialog is open: the component the
    // player pressed last.
    struct PressWatcher : juce::MouseListener
    {
        void mouseDown (const juce::MouseEvent& event) override { lastPressed = event.eventComponent; }
        juce::Component::SafePointer<juce::Component> lastPressed;
    };
    PressWatcher pressWatcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveAsComponent)
};
