#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ZeLookAndFeel.h"

#include <functional>

// The delete-confirmation dialog over the top bar: a question with DELETE and BACK. The owner
// places it, sets `onConfirm` and shows it through showDeletePreset; other deletions (impulse
// responses, their folders) ask through showQuestion with an action of their own. The dialog
// hides itself.
class ConfirmComponent : public juce::Component
{
public:
    ConfirmComponent();
    ~ConfirmComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Asks about deleting the preset at this path (or of this file name) and shows the dialog;
    // DELETE then runs `onConfirm`.
    void showDeletePreset (const juce::String& presetPath);

    // Shows the question; DELETE runs `action` (once), BACK forgets it. A question asked while
    // another is shown replaces it.
    void showQuestion (const juce::String& question, std::function<void()> action);

    std::function<void()> onConfirm;

    // The question as shown, e.g. DELETE PRESET "MY TONE" ?
    const juce::String& getMessage() const noexcept { return message; }

    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }
    juce::TextButton& getBackButton() noexcept { return backButton; }

private:
    ZeLookAndFeel lookAndFeel;
    juce::TextButton deleteButton { "DELETE" };
    juce::TextButton backButton { "BACK" };
    juce::String message;
    std::function<void()> pendingAction;
    std::array<juce::TextButton*, 2> buttons { &deleteButton, &backButton };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmComponent)
};
