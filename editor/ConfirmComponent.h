#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ZeLookAndFeel.h"

#include <functional>

// The delete-confirmation dialog over the top bar: a question with DELETE and BACK. The owner
// places it, sets `onConfirm` and shows it through showDeletePreset; other deletions (impulse
// responses, their folders) ask through showQuestion with an action of their own, and other
// questions bring captions of their own (REPLACE and NO). The same dialog tells the player what
// could not be done: a message with one OK button. The dialog hides itself.
//
// Whatever is shown replaces what was open; a replaced question counts as answered with BACK, so
// the one who asked takes up again what it had put aside.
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
    // The same with the captions of the two buttons; the second runs `onBack` (once).
    void showQuestion (const juce::String& question, std::function<void()> action, const juce::String& confirmCaption,
                       const juce::String& backCaption, std::function<void()> onBack);

    // The message form: a heading and, below it, a detail shown exactly as given (a path, file
    // names), with OK alone.
    void showMessage (const juce::String& heading, const juce::String& detail);

    std::function<void()> onConfirm;

    // The question as shown, e.g. DELETE PRESET "MY TONE" ?
    const juce::String& getMessage() const noexcept { return message; }
    // The message form's detail; empty for a question.
    const juce::String& getDetail() const noexcept { return detail; }
    bool isShowingMessage() const noexcept { return okButton.isVisible(); }

    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }
    juce::TextButton& getBackButton() noexcept { return backButton; }
    juce::TextButton& getOkButton() noexcept { return okButton; }

private:
    ZeLookAndFeel lookAndFeel;
    juce::TextButton deleteButton { "DELETE" };
    juce::TextButton backButton { "BACK" };
    juce::TextButton okButton { "OK" };
    juce::String message, detail;
    std::function<void()> pendingAction, pendingBack;
    std::array<juce::TextButton*, 3> buttons { &deleteButton, &backButton, &okButton };

    // Shows the question form (true) or the message form (false), above its siblings.
    void show (bool question);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmComponent)
};
