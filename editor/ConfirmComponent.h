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
// the one who asked takes up again what it had put aside. A replaced message is not read: its
// `onRead` does not run (the editor shows it again later, ZeNoticeViewer).
//
// Escape answers as BACK does, and closes a message as OK does. The dialog takes the keyboard
// focus as it opens, when its window has the system's focus, only from nothing or from what it
// covers: a player typing into a field elsewhere goes on typing there, and the host keeps its keys.
// Wherever in its window the keyboard is, an Escape that nothing there takes reaches the dialog
// all the same: a click on a button that takes no keyboard focus (Delete, the cabinet's menu)
// hands it to whatever control of the window takes it, outside the dialog.
//
// A message comes unbidden, maybe just as the player clicks where it appears (Save, the preset
// list): for inputGuardMs after it appears the dialog lets clicks through to what lies beneath,
// and only then takes them. A question comes from the player's own click and takes clicks at once.
class ConfirmComponent : public juce::Component,
                         private juce::Timer,
                         private juce::KeyListener
{
public:
    ConfirmComponent();
    ~ConfirmComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    bool keyPressed (const juce::KeyPress& key) override;

    // Long enough for a click already on its way when the message appears (a player reacts to
    // something new on the screen after about a quarter of a second), far too short to read it.
    static constexpr int inputGuardMs = 500;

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
    // names), with OK alone. OK (or Escape) runs `onRead` (once); a message replaced before that
    // counts as unread.
    void showMessage (const juce::String& heading, const juce::String& detail, std::function<void()> onRead = nullptr);

    std::function<void()> onConfirm;
    // Called when the shown dialog starts taking clicks: at once for a question, after the guard
    // for a message.
    std::function<void()> onTakingClicks;

    // The question as shown, e.g. DELETE PRESET "MY TONE" ?
    const juce::String& getMessage() const noexcept { return message; }
    // The message form's detail; empty for a question.
    const juce::String& getDetail() const noexcept { return detail; }
    bool isShowingMessage() const noexcept { return okButton.isVisible(); }
    // False while a message has just appeared and lets clicks through.
    bool isTakingClicks() const noexcept { return isVisible() && ! isTimerRunning(); }

    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }
    juce::TextButton& getBackButton() noexcept { return backButton; }
    juce::TextButton& getOkButton() noexcept { return okButton; }

private:
    ZeLookAndFeel lookAndFeel;
    juce::TextButton deleteButton { "DELETE" };
    juce::TextButton backButton { "BACK" };
    juce::TextButton okButton { "OK" };
    juce::String message, detail;
    std::function<void()> pendingAction, pendingBack, pendingRead;
    std::array<juce::TextButton*, 3> buttons { &deleteButton, &backButton, &okButton };

    // Shows the question form (true) or the message form (false), above its siblings.
    void show (bool question);
    void timerCallback() override;
    void takeClicks();
    void takeFocusIfFree();
    void updateHover();
    // Listens to the keys of the dialog's window while it shows.
    void followWindowKeys();
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    juce::Component::SafePointer<juce::Component> keyWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmComponent)
};
