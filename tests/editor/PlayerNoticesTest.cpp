// What the player is told reaches the top bar's dialog: the processor's and the standalone
// shell's notices, the top bar's own messages and the cabinet panel's refusals, all through one
// queue. At once when an editor is open, else as soon as one opens; one at a time in the order
// told; gone only once read (OK), so one showing as its editor closes shows again in the next, and
// one a question pushed aside comes back; only a word on a state that has passed goes unread.
// Never over a question, a message or the save-as dialog, never up under a pressed mouse button,
// and never taking a click that was on its way to what lies under it.

#include "EditorTestSupport.h"

#include "editor/CabComponent.h"
#include "standalone/FakeAudioDeviceType.h"

using editortest::openEditor;
using editortest::readMessage;
using editortest::ScopedDisplay;

namespace
{
class PlayerNotices : public ::testing::Test
{
protected:
    void TearDown() override { closeEditor(); }

    // Opens an editor, as a host or the standalone window does; its top bar's dialog.
    ConfirmComponent& openDialog()
    {
        editor = openEditor (processor);
        return editor->getTopBar().getConfirmDialog();
    }

    void closeEditor()
    {
        if (editor == nullptr)
            return;
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    ScopedDisplay noDisplay { std::nullopt };
    ZePluginAudioProcessor processor;
    std::unique_ptr<ZePluginAudioProcessorEditor> editor;
};

CabComponent& cabinetOf (ZePluginAudioProcessorEditor& editor)
{
    return *dynamic_cast<CabComponent*> (editor.getEffectPanels()[2]);
}

// The left button going down or up at a point of a window, as the display reports it.
void mouseButton (juce::Component& window, juce::Point<int> at, bool down)
{
    window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at.toFloat(),
                                        down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                        juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                        juce::Time::currentTimeMillis());
}
} // namespace

TEST_F (PlayerNotices, WaitForAnEditorShowOneAtATimeInOrderAndLeaveOnlyOnceRead)
{
    processor.tellPlayer ("FIRST", "/folder/first");
    processor.tellPlayer ("SECOND", "/folder/second");

    auto& dialog = openDialog();
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessage(), "FIRST");
    EXPECT_EQ (dialog.getDetail(), "/folder/first");

    ASSERT_TRUE (readMessage (dialog));
    harness::runMessageLoop (20);
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessage(), "SECOND");
    EXPECT_EQ (dialog.getDetail(), "/folder/second");

    ASSERT_TRUE (readMessage (dialog));
    harness::runMessageLoop (20);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (processor.playerNotices.isEmpty());

    // Told while the editor is open: shown at once. Closed unread, it shows again in the next
    // editor, before what was told meanwhile.
    processor.tellPlayer ("THIRD", "now");
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessage(), "THIRD");
    closeEditor();
    processor.tellPlayer ("FOURTH", "later");
    auto& next = openDialog();
    EXPECT_TRUE (next.isVisible());
    EXPECT_EQ (next.getMessage(), "THIRD");
    ASSERT_TRUE (readMessage (next));
    harness::runMessageLoop (20);
    EXPECT_EQ (next.getMessage(), "FOURTH");
}

// Whoever tells (the processor, the cabinet panel, the top bar), nothing replaces a message that
// shows: each shows in its turn, in the order told.
TEST_F (PlayerNotices, EveryMessageWaitsItsTurn)
{
    auto& dialog = openDialog();
    ASSERT_FALSE (dialog.isVisible());

    const auto notAPreset = juce::File::createTempFile (".xml");
    notAPreset.replaceWithText ("not a preset");

    processor.tellPlayer ("SETTINGS UNREADABLE, DEFAULTS IN USE. THE FILE IS KEPT AS:", "/home/me/.config/VARDO/kept");
    cabinetOf (*editor).tellPlayer ("NOT IMPORTED: THIS FILE CANNOT BE READ AS A WAV FILE", "/home/me/a.wav");
    editor->getTopBar().loadPresetFile ({ notAPreset });
    processor.tellPlayer ("STAGE MODE CANNOT BE SAVED: THE DISK IS FULL", "/home/me/StageMode.json");

    for (const auto* heading : { "SETTINGS UNREADABLE, DEFAULTS IN USE. THE FILE IS KEPT AS:",
                                 "NOT IMPORTED: THIS FILE CANNOT BE READ AS A WAV FILE",
                                 "NOT IMPORTED: THIS FILE HOLDS NO READABLE PRESET",
                                 "STAGE MODE CANNOT BE SAVED: THE DISK IS FULL" })
    {
        ASSERT_TRUE (editortest::waitFor ([&] { return dialog.isShowingMessage(); })) << heading;
        EXPECT_EQ (dialog.getMessage(), heading);
        ASSERT_TRUE (readMessage (dialog));
    }
    harness::runMessageLoop (20);
    EXPECT_FALSE (dialog.isVisible());
    notAPreset.deleteFile();
}

// A word on a state that passes by itself (the audio device stopped) carries a key: the next word
// on it takes its place, also while it shows, and once the state has passed it goes, shown or not,
// and what else waits shows in its turn. Notices of their own are never withdrawn.
TEST_F (PlayerNotices, AWordOnAStateThatPassesIsReplacedAndWithdrawnEvenWhileItShows)
{
    auto& notices = processor.playerNotices;
    notices.post ({ "STOPPED", "device" }, "device");
    notices.post ({ "NOTICE", "/folder/file" });
    notices.post ({ "STOPPED AGAIN", "device" }, "device");
    auto& dialog = openDialog();
    EXPECT_EQ (dialog.getMessage(), "STOPPED AGAIN") << "not in its predecessor's place";

    notices.post ({ "REFUSED", "device" }, "device");
    const auto shows = [&dialog] (const juce::String& heading)
    { return dialog.isVisible() && dialog.isShowingMessage() && dialog.getMessage() == heading; };
    ASSERT_TRUE (editortest::waitFor ([&] { return shows ("REFUSED"); }));
    const auto shown = notices.peekNextId();
    notices.post ({ "REFUSED", "device" }, "device");
    EXPECT_EQ (notices.peekNextId(), shown) << "the same words again are no new notice";

    notices.withdraw ("device");
    ASSERT_TRUE (editortest::waitFor ([&] { return shows ("NOTICE"); }));

    // Withdrawn unread behind the one that shows, and withdrawals of nothing: what shows stays.
    notices.post ({ "STOPPED", "device" }, "device");
    for (const auto* key : { "device", "device", "" })
        notices.withdraw (key);
    harness::runMessageLoop (20);
    EXPECT_TRUE (shows ("NOTICE"));
    ASSERT_TRUE (readMessage (dialog));
    harness::runMessageLoop (20);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_TRUE (notices.isEmpty());
}

// A question the player asks (deleting an impulse response) shows at once, over a message; the
// message comes back once the question is answered, either way, and what the answer has to say
// takes its turn after it. Nothing shows over the question meanwhile.
TEST_F (PlayerNotices, AQuestionPushesAMessageAsideUntilItIsAnswered)
{
    auto& dialog = openDialog();
    auto& cab = cabinetOf (*editor);

    for (const bool confirm : { true, false })
    {
        SCOPED_TRACE (confirm ? "DELETE" : "BACK");
        processor.tellPlayer ("NOTICE", "/folder/file");
        ASSERT_TRUE (dialog.isShowingMessage());

        cab.askToConfirm ("DELETE IR \"A\" ?", [&] { cab.tellPlayer ("IR \"A\" CANNOT BE DELETED", "/irs/A.wav"); });
        processor.tellPlayer ("LATER", "/folder/later");
        EXPECT_FALSE (dialog.isShowingMessage());
        EXPECT_EQ (dialog.getMessage(), "DELETE IR \"A\" ?");

        (confirm ? dialog.getDeleteButton() : dialog.getBackButton()).triggerClick();
        ASSERT_TRUE (editortest::waitFor ([&] { return dialog.isShowingMessage(); }));
        juce::StringArray shown;
        while (dialog.isVisible() && dialog.isShowingMessage())
        {
            shown.add (dialog.getMessage());
            ASSERT_TRUE (readMessage (dialog));
            harness::runMessageLoop (20);
        }
        EXPECT_EQ (shown.joinIntoString ("; "), confirm ? "NOTICE; LATER; IR \"A\" CANNOT BE DELETED" : "NOTICE; LATER");
    }
}

// The player types a preset name: a notice waits until the dialog closes, and then shows.
TEST_F (PlayerNotices, WaitWhileTheSaveAsDialogIsOpen)
{
    openDialog();
    auto& bar = editor->getTopBar();
    auto& dialog = bar.getConfirmDialog();

    bar.showSaveAsDialog();
    processor.tellPlayer ("NOTICE", "/folder/file");
    harness::runMessageLoop (100);
    EXPECT_FALSE (dialog.isVisible());

    bar.getSaveAsDialog().getBackButton().triggerClick();
    ASSERT_TRUE (editortest::waitFor ([&] { return dialog.isShowingMessage(); }));
    EXPECT_EQ (dialog.getMessage(), "NOTICE");
}

// The player clicks Save as a notice comes. Told while the button is held, the notice waits for the
// release, which saves; told just before the click, the click goes through it to Save while it is
// new. Only once it has been up for a moment does it take clicks itself.
TEST_F (PlayerNotices, NeverTakeAClickMeantForWhatLiesUnder)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "mouse clicks need a window on a display";

    openDialog();
    editor->addToDesktop (0);
    editor->setVisible (true);
    auto& bar = editor->getTopBar();
    auto& dialog = bar.getConfirmDialog();
    auto& save = *bar.findButton ("Save");
    const auto onSave = editor->getLocalPoint (&save, save.getLocalBounds().getCentre());
    ASSERT_TRUE (editortest::waitFor ([&] { return processor.isPresetReady(); }));

    const auto change = [&] (float value)
    {
        harness::setParameter (processor, "gain_1", value);
        return editortest::waitFor ([&] { return bar.getPresetBox().getText() == "*Default"; });
    };
    const auto saved = [&] { return bar.getPresetBox().getText() == "Default"; };

    // Told while the button is held.
    ASSERT_TRUE (change (0.61f));
    mouseButton (*editor, onSave, true);
    processor.tellPlayer ("NOTICE", "while pressed");
    harness::runMessageLoop (100);
    EXPECT_FALSE (dialog.isVisible()) << "up under a pressed button";
    mouseButton (*editor, onSave, false);
    ASSERT_TRUE (editortest::waitFor (saved)) << "the release did not save";
    ASSERT_TRUE (editortest::waitFor ([&] { return dialog.isShowingMessage(); }));
    EXPECT_EQ (dialog.getDetail(), "while pressed");
    ASSERT_TRUE (readMessage (dialog));

    // Told just before the click.
    ASSERT_TRUE (change (0.62f));
    processor.tellPlayer ("NOTICE", "just before");
    ASSERT_TRUE (dialog.isShowingMessage());
    ASSERT_FALSE (dialog.isTakingClicks());
    mouseButton (*editor, onSave, true);
    mouseButton (*editor, onSave, false);
    EXPECT_TRUE (editortest::waitFor (saved)) << "the notice took the click";
    EXPECT_TRUE (dialog.isShowingMessage());

    // Up for a moment, it is what the player clicks.
    ASSERT_TRUE (change (0.63f));
    ASSERT_TRUE (editortest::waitFor ([&] { return dialog.isTakingClicks(); }));
    mouseButton (*editor, onSave, true);
    mouseButton (*editor, onSave, false);
    harness::runMessageLoop (50);
    EXPECT_EQ (bar.getPresetBox().getText(), "*Default") << "a click on the notice went through it";
    EXPECT_TRUE (dialog.isShowingMessage());

    editor->removeFromDesktop();
}
