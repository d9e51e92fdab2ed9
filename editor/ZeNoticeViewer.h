#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ConfirmComponent.h"
#include "processor/ZePlayerNotices.h"

// Shows the player's notices (ZePlayerNotices) in the top bar's dialog, one at a time, in the
// order they were told. Every message of the editor goes through that one queue (the processor's
// and the standalone shell's notices, the top bar's and the cabinet panel's refusals), so none
// replaces another unread.
//
// A notice leaves the queue only when the player closes it with OK: one still showing when the
// editor closes shows again in the next editor, and one that a question pushed aside (the player
// asked to delete something meanwhile) comes back once the question is answered.
//
// A notice withdrawn or replaced while it shows (the audio device it spoke of plays again) leaves
// the dialog at once, unread; the replacement, or the next notice, takes its turn.
//
// A notice waits while the dialog holds a question or another notice, while the save-as dialog is
// open (the player is typing a name, and Return would save under the notice), and while a mouse
// button is held down: appearing under a press, it would take the release meant for what the
// player pressed (Save, the preset list). For the moment after it appears the dialog lets clicks
// through (ConfirmComponent).
//
// Message thread only.
class ZeNoticeViewer : private juce::Timer,
                       private juce::ComponentListener
{
public:
    // Polls this often while a notice waits for a mouse button to be released.
    static constexpr int retryIntervalMs = 50;

    ZeNoticeViewer (ZePlayerNotices& notices, ConfirmComponent& dialog, juce::Component& saveAsDialog);
    ~ZeNoticeViewer() override;

    // Shows the oldest notice when nothing holds it back; otherwise it shows as soon as it can.
    void showNext();

private:
    bool mustWait() const;
    void timerCallback() override;
    void componentVisibilityChanged (juce::Component& component) override;

    ZePlayerNotices& notices;
    ConfirmComponent& dialog;
    juce::Component& saveAsDialog;
    // The notice last put in the dialog; 0 once it is known to be gone from there.
    ZePlayerNotices::Id shownId = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ZeNoticeViewer)
    JUCE_DECLARE_NON_COPYABLE (ZeNoticeViewer)
};
