#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ZeLookAndFeel.h"

#include <functional>

// The save-as dialog over the top bar: a preset-name field with SAVE and BACK. SAVE (or Return)
// runs `onSave` and closes the dialog; the owner reads the name from getNameEditor.
//
// The name becomes a file name in the user's preset folder, so a name that would leave that
// folder or make an unusable file (a path separator, a leading dot, only spaces, a character that
// file names cannot hold, more than 128 characters) is refused: the dialog stays open and says
// why, and `onSave` is not run.
class SaveAsComponent : public juce::Component
{
public:
    SaveAsComponent();
    ~SaveAsComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void()> onSave;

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

    ZeLookAndFeel lookAndFeel;
    juce::Font editorFont;
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton backButton { "BACK" };
    juce::TextEditor nameEditor;
    std::array<juce::TextButton*, 2> buttons { &saveButton, &backButton };
    juce::String refusal;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaveAsComponent)
};
