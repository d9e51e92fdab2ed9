#include "editor/ZeNoticeViewer.h"

ZeNoticeViewer::ZeNoticeViewer (ZePlayerNotices& n, ConfirmComponent& d, juce::Component& s)
    : notices (n), dialog (d), saveAsDialog (s)
{
    notices.onPosted = [this] { showNext(); };
    dialog.addComponentListener (this);
    saveAsDialog.addComponentListener (this);
}

ZeNoticeViewer::~ZeNoticeViewer()
{
    notices.onPosted = nullptr;
    dialog.removeComponentListener (this);
    saveAsDialog.removeComponentListener (this);
}

bool ZeNoticeViewer::mustWait() const
{
    return dialog.isVisible() || saveAsDialog.isVisible()
           || juce::Desktop::getInstance().getNumDraggingMouseSources() > 0;
}

void ZeNoticeViewer::showNext()
{
    if (shownId != 0 && ! notices.contains (shownId))
    {
        shownId = 0;
        // What the dialog says was withdrawn or replaced while it showed: no longer true. The
        // dialog closes unread, and says whatever is left as soon as it has closed.
        if (dialog.isVisible() && dialog.isShowingMessage())
        {
            dialog.setVisible (false);
            return;
        }
    }

    const auto* notice = notices.peekNext();
    if (notice == nullptr)
    {
        stopTimer();
        return;
    }

    if (mustWait())
    {
        // The dialog and the save-as dialog say when they close; a press says nothing when it ends.
        if (! dialog.isVisible() && ! saveAsDialog.isVisible())
            startTimer (retryIntervalMs);
        return;
    }

    stopTimer();
    const auto id = notices.peekNextId();
    dialog.showMessage (notice->heading, notice->detail, [viewer = juce::WeakReference<ZeNoticeViewer> (this), id]
    {
        if (viewer != nullptr)
            viewer->notices.dismiss (id);
    });
    shownId = id;
}

void ZeNoticeViewer::timerCallback()
{
    showNext();
}

void ZeNoticeViewer::componentVisibilityChanged (juce::Component& component)
{
    if (component.isVisible())
        return;

    if (&component == &saveAsDialog)
    {
        // What the name's save had to say (a failed write, a question) comes up as it closes.
        showNext();
        return;
    }

    // The next notice waits until the closing button has done its part, which may have something
    // of its own to show in the dialog (a question's answer).
    juce::MessageManager::callAsync ([viewer = juce::WeakReference<ZeNoticeViewer> (this)]
    {
        if (viewer != nullptr)
            viewer->showNext();
    });
}
