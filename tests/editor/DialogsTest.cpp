// The confirm and save-as dialogs over the top bar.

#include "EditorTestSupport.h"
#include "PanelTestSupport.h"

#include "editor/ConfirmComponent.h"
#include "editor/SaveAsComponent.h"
#include "processor/ZeConstants.h"
#include "standalone/FakeAudioDeviceType.h"
#include "support/DisplayFocus.h"

using editortest::sameRectangle;

TEST (ConfirmDialog, AsksAboutThePresetByItsUpperCaseName)
{
    const struct
    {
        const char* path;
        const char* message;
    } cases[] = {
        { "C:\\Users\\me\\Documents\\VARDO\\Presets\\User\\My Tone.xml", "DELETE PRESET \"MY TONE\" ?" },
        { "/home/me/Documents/VARDO/Presets/User/My Tone.xml", "DELETE PRESET \"MY TONE\" ?" },
        { "/home/me/Presets/User/NoDot", "DELETE PRESET \"NODOT\" ?" },
        { "Clean.Amp.xml", "DELETE PRESET \"CLEAN.AMP\" ?" },
        { "/presets/.xml", "DELETE PRESET \".XML\" ?" },
        { "", "DELETE PRESET \"\" ?" },
        { "/home/me/Documents/VARDO/Presets/User/Crème brûlée.xml", "DELETE PRESET \"CRÈME BRÛLÉE\" ?" },
        { "/home/me/Presets/User/Straße Ωmega.xml", "DELETE PRESET \"STRASSE ΩMEGA\" ?" },
    };

    ConfirmComponent dialog;
    for (const auto& c : cases)
    {
        dialog.setVisible (false);
        dialog.showDeletePreset (juce::String (juce::CharPointer_UTF8 (c.path)));
        EXPECT_EQ (dialog.getMessage(), c.message) << c.path;
        EXPECT_TRUE (dialog.isVisible());
    }
}

TEST (ConfirmDialog, DeleteConfirmsAndBackOnlyCloses)
{
    ConfirmComponent dialog;
    dialog.setSize (910, 85);
    int confirmed = 0;
    dialog.onConfirm = [&] { ++confirmed; };

    EXPECT_TRUE (sameRectangle (dialog.getDeleteButton().getBounds(), { 455 - 9 - 136, 42, 136, 32 }));
    EXPECT_TRUE (sameRectangle (dialog.getBackButton().getBounds(), { 455 + 9, 42, 136, 32 }));
    EXPECT_EQ (dialog.getDeleteButton().getComponentID(), "txt");

    dialog.showDeletePreset ("x.xml");
    dialog.getBackButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (confirmed, 0);

    dialog.showDeletePreset ("x.xml");
    dialog.getDeleteButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (confirmed, 1);
}

TEST (ConfirmDialog, AQuestionRunsItsOwnActionOnceAndBackForgetsIt)
{
    ConfirmComponent dialog;
    dialog.setSize (910, 85);
    int presets = 0, first = 0, second = 0;
    dialog.onConfirm = [&] { ++presets; };

    dialog.showQuestion ("DELETE IR \"A\" ?", [&] { ++first; });
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessage(), "DELETE IR \"A\" ?");
    dialog.getBackButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_FALSE (dialog.isVisible());

    // BACK forgot the action: a DELETE that somehow follows runs nothing.
    dialog.getDeleteButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_EQ (first, 0);

    // A later question replaces an open one; its action runs once, and the preset callback not at all.
    dialog.showQuestion ("DELETE IR \"A\" ?", [&] { ++first; });
    dialog.showQuestion ("DELETE FOLDER \"B\" WITH 2 FILES ?", [&] { ++second; });
    EXPECT_EQ (dialog.getMessage(), "DELETE FOLDER \"B\" WITH 2 FILES ?");
    dialog.getDeleteButton().triggerClick();
    dialog.getDeleteButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_EQ (first, 0);
    EXPECT_EQ (second, 1);
    EXPECT_EQ (presets, 0);

    // The preset question goes back to the preset callback.
    dialog.showQuestion ("DELETE IR \"A\" ?", [&] { ++first; });
    dialog.showDeletePreset ("Mine.xml");
    dialog.getDeleteButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_EQ (first, 0);
    EXPECT_EQ (presets, 1);
}

// The message form: OK alone, centred where the two buttons meet; the heading and the detail as
// given; OK only closes.
TEST (ConfirmDialog, AMessageShowsOkAloneAndOnlyCloses)
{
    ConfirmComponent dialog;
    dialog.setSize (910, 85);
    int confirmed = 0;
    dialog.onConfirm = [&] { ++confirmed; };

    dialog.showMessage ("PRESET \"Live\" CANNOT BE READ", "/home/me/Documents/VARDO/Presets/User/Live.xml");
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.isShowingMessage());
    EXPECT_EQ (dialog.getMessage(), "PRESET \"Live\" CANNOT BE READ");
    EXPECT_EQ (dialog.getDetail(), "/home/me/Documents/VARDO/Presets/User/Live.xml");
    EXPECT_TRUE (dialog.getOkButton().isVisible());
    EXPECT_FALSE (dialog.getDeleteButton().isVisible());
    EXPECT_FALSE (dialog.getBackButton().isVisible());
    EXPECT_TRUE (sameRectangle (dialog.getOkButton().getBounds(), { 455 - 68, 42, 136, 32 }));
    EXPECT_EQ (dialog.getOkButton().getComponentID(), "txt");

    dialog.getOkButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (confirmed, 0);

    // A question afterwards has its two buttons back and no detail.
    dialog.showDeletePreset ("x.xml");
    EXPECT_FALSE (dialog.isShowingMessage());
    EXPECT_TRUE (dialog.getDeleteButton().isVisible());
    EXPECT_TRUE (dialog.getBackButton().isVisible());
    EXPECT_TRUE (dialog.getDetail().isEmpty());
}

// A question with captions of its own; its second button runs the asker's own way back, once. A
// question replaced by anything else counts as answered that way, so nothing put aside for it is lost.
TEST (ConfirmDialog, AQuestionWithItsOwnCaptionsGoesBackItsOwnWay)
{
    ConfirmComponent dialog;
    dialog.setSize (910, 85);
    int replaced = 0, backs = 0;

    dialog.showQuestion ("REPLACE PRESET \"Live\" ?", [&] { ++replaced; }, "REPLACE", "NO", [&] { ++backs; });
    EXPECT_EQ (dialog.getDeleteButton().getButtonText(), "REPLACE");
    EXPECT_EQ (dialog.getBackButton().getButtonText(), "NO");
    dialog.getBackButton().triggerClick();
    dialog.getBackButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (backs, 1);
    EXPECT_EQ (replaced, 0);

    dialog.showQuestion ("REPLACE PRESET \"Live\" ?", [&] { ++replaced; }, "REPLACE", "NO", [&] { ++backs; });
    dialog.getDeleteButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_EQ (replaced, 1);
    EXPECT_EQ (backs, 1);

    for (const auto& replace : std::vector<std::function<void()>> {
             [&] { dialog.showMessage ("IR \"B\" CANNOT BE READ", "/irs/B.wav"); },
             [&] { dialog.showQuestion ("DELETE IR \"A\" ?", [] {}); } })
    {
        const int backsBefore = backs;
        dialog.showQuestion ("REPLACE PRESET \"Live\" ?", [&] { ++replaced; }, "REPLACE", "NO", [&] { ++backs; });
        replace();
        EXPECT_EQ (backs, backsBefore + 1);
        EXPECT_TRUE (dialog.isVisible());
    }

    // The delete question has its own captions again.
    dialog.showDeletePreset ("x.xml");
    EXPECT_EQ (dialog.getDeleteButton().getButtonText(), "DELETE");
    EXPECT_EQ (dialog.getBackButton().getButtonText(), "BACK");
    EXPECT_EQ (replaced, 1);
}

TEST (SaveAsDialog, ReturnSavesANameAndDoesNothingWhenEmpty)
{
    SaveAsComponent dialog;
    dialog.setSize (910, 85);
    int saved = 0;
    dialog.onSave = [&] { ++saved; };
    dialog.setVisible (true);

    auto& name = dialog.getNameEditor();
    name.setText ({}, false);
    name.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    harness::runMessageLoop (30); // the editor hands Return on asynchronously
    EXPECT_EQ (saved, 0);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.getRefusal().isEmpty());

    name.setText ("Blues in E: take 2", false);
    name.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    harness::runMessageLoop (30); // the editor hands Return on asynchronously
    // ':' cannot be in a file name on every system: refused, with the reason shown.
    EXPECT_EQ (saved, 0);
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_TRUE (dialog.getRefusal().contains (":"));

    const juce::String accepted (juce::CharPointer_UTF8 ("Blues in E, take #2 (live) - \xc3\x85\xc3\x84\xc3\x96"));
    name.setText (accepted, true);
    harness::runMessageLoop (30);
    EXPECT_TRUE (dialog.getRefusal().isEmpty()); // a new name clears the refusal
    name.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    harness::runMessageLoop (30); // the editor hands Return on asynchronously
    EXPECT_EQ (saved, 1);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (name.getText(), accepted);
}

TEST (SaveAsDialog, OnlyNamesThatCannotBeAPortableFileNameAreRefused)
{
    const auto utf8 = [] (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); };
    const struct
    {
        juce::String name;
        const char* refusalHolds; // nullptr: accepted
    } cases[] = {
        { "Live", nullptr },
        { "Live Set 2", nullptr },
        { "  padded  ", nullptr },
        { "# , @ ; ^ & ( ) '", nullptr },
        { "Blues #2, (live) & more; 'take' @home ^up", nullptr },
        { "Rock'n'Roll", nullptr },
        { "v1.2", nullptr },
        { "Ending.", nullptr },
        { "a .", nullptr },
        { "[x] {y} = 100% ~ $ !", nullptr },
        { utf8 ("\xc3\x85ngstr\xc3\xb6m \xe9\x9f\xb3"), nullptr },
        { juce::String::repeatedString ("x", 128), nullptr },
        { juce::String::repeatedString ("x", 129), "128" },
        // Two bytes each: 256 bytes and ".xml" make more than a file name's 255.
        { juce::String::repeatedString (utf8 ("\xc3\x85"), 128), "TOO LONG" },
        { juce::String::repeatedString (utf8 ("\xc3\x85"), 125), nullptr },
        { "    ", "NAME" },
        { ".", "DOT" },
        { "..", "DOT" },
        { ".hidden", "DOT" },
        { " . .", "DOTS AND SPACES" },
        { "../Escape", "DOT" },
        { "a/b", "/" },
        { "a\\b", "\\" },
        { "a:b", ":" },
        { "a*b", "*" },
        { "what?", "?" },
        { "say \"hi\"", "\"" },
        { "<b>", "<" },
        { "a>b", ">" },
        { "a|b", "|" },
        { "tab\there", "control characters" },
        { "line\nbreak", "control characters" },
        { "del\x7f", "control characters" },
        { utf8 ("c1\xc2\x85"), "control characters" },
    };
    for (const auto& c : cases)
    {
        const auto problem = SaveAsComponent::findNameProblem (c.name);
        if (c.refusalHolds == nullptr)
            EXPECT_TRUE (problem.isEmpty()) << c.name << ": " << problem;
        else
            EXPECT_TRUE (problem.contains (c.refusalHolds)) << c.name << ": \"" << problem << "\"";
    }

    EXPECT_TRUE (SaveAsComponent::findNameProblem ({}).isEmpty());
}

// JUCE hides a text editor's hint while it has the keyboard focus, which the dialog gives it as it
// opens: the dialog draws the hint itself whenever the field is empty, and shows the caret only
// once a name is typed (in the empty field it would stand in the middle of the hint).
TEST (SaveAsDialog, TheEmptyFieldShowsItsHint)
{
    const paneltest::ScopedEditorTypeface typeface (textTypeface());
    SaveAsComponent dialog;
    dialog.setSize (910, 85);
    dialog.setVisible (true);
    auto& name = dialog.getNameEditor();

    // Pixels of the hint's colour (0xCC of the text colour over the field's dark fill).
    const auto hintPixels = [&]
    {
        const auto image = editortest::snapshot (dialog);
        int count = 0;
        const auto field = name.getBounds();
        for (int y = field.getY(); y < field.getBottom(); ++y)
            for (int x = field.getX(); x < field.getRight(); ++x)
                count += image.getPixelAt (x, y).getBrightness() > 0.5f ? 1 : 0;
        return count;
    };

    ASSERT_TRUE (name.isEmpty());
    const int hint = hintPixels();
    EXPECT_GT (hint, 200);
    EXPECT_FALSE (name.isCaretVisible());

    name.insertTextAtCaret ("Li");
    harness::runMessageLoop (20); // the editor reports the change asynchronously
    EXPECT_TRUE (name.isCaretVisible());
    EXPECT_LT (hintPixels(), hint / 3); // only the short name is drawn

    // The player deletes the name again.
    name.selectAll();
    name.keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey));
    harness::runMessageLoop (20);
    EXPECT_TRUE (name.isEmpty());
    EXPECT_EQ (hintPixels(), hint);
    EXPECT_FALSE (name.isCaretVisible());
}

TEST (SaveAsDialog, LayoutPutsTheNameAboveTheButtons)
{
    SaveAsComponent dialog;
    dialog.setSize (910, 85);

    EXPECT_TRUE (sameRectangle (dialog.getSaveButton().getBounds(), { 310, 42, 136, 32 }));
    EXPECT_TRUE (sameRectangle (dialog.getBackButton().getBounds(), { 464, 42, 136, 32 }));
    EXPECT_TRUE (sameRectangle (dialog.getNameEditor().getBounds(), { 310, 5, 290, 32 }));
    EXPECT_NEAR (dialog.getNameEditor().getFont().getHeight(), 0.6f * 32.0f, 1e-3f);
    EXPECT_EQ (dialog.getNameEditor().getTextToShowWhenEmpty(), "Type preset name ...");

    const auto image = editortest::paintOnly (dialog);
    EXPECT_EQ (image.getPixelAt (455, 20).getARGB(), 0xff0f0f0fu);
    const auto veil = image.getPixelAt (5, 80);
    EXPECT_EQ (veil.getAlpha(), 0xF7);
    EXPECT_NEAR (veil.getRed(), backgroundColour.getRed(), 1);
}

namespace
{
// Every component the keyboard focus went to, in order.
struct FocusRecorder : juce::FocusChangeListener
{
    FocusRecorder() { juce::Desktop::getInstance().addFocusChangeListener (this); }
    ~FocusRecorder() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }
    void globalFocusChanged (juce::Component* focused) override { seen.push_back (focused); }
    bool hasSeen (const juce::Component& c) const { return std::find (seen.begin(), seen.end(), &c) != seen.end(); }

    std::vector<juce::Component*> seen;
};
} // namespace

// A host may hand the plug-in's window the input focus only after the dialog opened (Ardour 7.3
// does when it shows its plug-in window again); the framework then gives the keyboard focus to
// the component of the window that had it before, and typing would go there. While the dialog
// shows, the name field takes the keyboard focus back from any other component of its window. A
// focus that goes to another window stays there, and once the dialog is closed the field lets the
// focus go. Each wait ends on what the framework reports, so the steps follow its reports.
TEST (SaveAsDialog, TheNameFieldKeepsTheKeyboardWhileTheDialogShows)
{
    using editortest::waitFor;
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the keyboard focus needs a window on a display";

    // The plug-in's window, with the dialog and another control that takes the keyboard focus,
    // and a window of the host's.
    juce::Component window, control, hostWindow;
    SaveAsComponent dialog;
    control.setWantsKeyboardFocus (true);
    hostWindow.setWantsKeyboardFocus (true);
    window.setBounds (100, 100, 910, 200);
    dialog.setBounds (0, 0, 910, 85);
    control.setBounds (0, 100, 100, 50);
    hostWindow.setBounds (100, 400, 300, 100);
    window.addChildComponent (dialog);
    window.addAndMakeVisible (control);
    for (auto* w : { &window, &hostWindow })
    {
        w->addToDesktop (0);
        w->setVisible (true);
    }
    auto& name = dialog.getNameEditor();
    FocusRecorder recorder;

    // The player clicks into the plug-in's window: the framework gives the control the focus.
    auto* nativeWindow = window.getPeer()->getNativeHandle();
    ASSERT_TRUE (waitFor ([&] { return displayfocus::isShown (nativeWindow); })) << "the window was not shown";
    displayfocus::moveTo (nativeWindow);
    ASSERT_TRUE (waitFor ([&] { return control.hasKeyboardFocus (false); })) << "the window got no input focus";

    // The dialog opens as the top bar opens it.
    dialog.setVisible (true);
    name.grabKeyboardFocus();
    EXPECT_TRUE (waitFor ([&] { return name.hasKeyboardFocus (false); })) << "the field got no keyboard focus";

    // The control gets the focus, as the framework hands it back when the window receives the
    // input focus late; the field takes it.
    const auto focusGoesTo = [&] (juce::Component& c)
    {
        recorder.seen.clear();
        c.grabKeyboardFocus();
        return waitFor ([&] { return recorder.hasSeen (c); });
    };
    ASSERT_TRUE (focusGoesTo (control));
    EXPECT_TRUE (waitFor ([&] { return name.hasKeyboardFocus (false); })) << "the field lost the keyboard to the control";

    ASSERT_TRUE (focusGoesTo (hostWindow));
    harness::runMessageLoop (30);
    EXPECT_TRUE (hostWindow.hasKeyboardFocus (false)) << "the field took the focus back from another window";

    ASSERT_TRUE (focusGoesTo (control));
    EXPECT_TRUE (waitFor ([&] { return name.hasKeyboardFocus (false); })) << "back in the window, the field has the keyboard";

    // Closed, the dialog leaves the keyboard focus where the player puts it.
    dialog.getBackButton().triggerClick();
    ASSERT_TRUE (waitFor ([&] { return ! dialog.isVisible(); }));
    ASSERT_TRUE (focusGoesTo (hostWindow));
    ASSERT_TRUE (focusGoesTo (control));
    harness::runMessageLoop (30);
    EXPECT_TRUE (control.hasKeyboardFocus (false)) << "the closed dialog took the focus";

    for (auto* w : { &window, &hostWindow })
        w->removeFromDesktop();
}

// Escape answers a dialog as its way back does: BACK for a question (its own way back runs, the
// confirmation does not), OK for a message (read), BACK for the save-as dialog (nothing saved).
TEST (Dialogs, EscapeClosesEveryDialogAsItsWayBackDoes)
{
    ConfirmComponent confirm;
    confirm.setSize (910, 85);
    int confirmed = 0, backs = 0, read = 0, saved = 0;

    const struct
    {
        const char* name;
        std::function<void()> show;
        std::function<bool()> isOpen;
        std::function<void()> pressEscape;
    } cases[] = {
        { "question", [&] { confirm.showQuestion ("REPLACE PRESET \"LIVE\" ?", [&] { ++confirmed; }, "REPLACE", "NO", [&] { ++backs; }); },
          [&] { return confirm.isVisible(); }, [&] { confirm.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "message", [&] { confirm.showMessage ("PRESET \"LIVE\" CANNOT BE READ", "/presets/Live.xml", [&] { ++read; }); },
          [&] { return confirm.isVisible(); }, [&] { confirm.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.show();
        ASSERT_TRUE (c.isOpen());
        c.pressEscape();
        EXPECT_TRUE (editortest::waitFor ([&] { return ! c.isOpen(); }));
    }
    EXPECT_EQ (confirmed, 0);
    EXPECT_EQ (backs, 1);
    EXPECT_EQ (read, 1);
    EXPECT_FALSE (confirm.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey))) << "closed, it takes no key";

    // The save-as dialog hears Escape in its name field, where its keyboard is.
    SaveAsComponent saveAs;
    saveAs.setSize (910, 85);
    saveAs.onSave = [&] { ++saved; };
    saveAs.setVisible (true);
    saveAs.getNameEditor().setText ("Live", false);
    saveAs.getNameEditor().keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (editortest::waitFor ([&] { return ! saveAs.isVisible(); }));
    EXPECT_EQ (saved, 0);
    EXPECT_EQ (saveAs.getNameEditor().getText(), "Live") << "the name is kept for the next showing";
}

namespace
{
// A plug-in's window with the top bar's two dialogs and a text field, on the display, with the
// display's input focus.
struct FocusWindow
{
    FocusWindow()
    {
        window.setBounds (100, 100, 910, 200);
        for (auto* dialog : std::initializer_list<juce::Component*> { &saveAs, &confirm })
        {
            dialog->setBounds (0, 0, 910, 85);
            window.addChildComponent (dialog);
        }
        field.setBounds (0, 100, 200, 40);
        window.addAndMakeVisible (field);
        tempo.setEditable (true, false, false);
        tempo.setText ("120", juce::dontSendNotification);
        tempo.setBounds (300, 100, 200, 40);
        window.addAndMakeVisible (tempo);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    ~FocusWindow() { window.removeFromDesktop(); }

    bool takeInputFocus()
    {
        auto* native = window.getPeer()->getNativeHandle();
        if (! editortest::waitFor ([&] { return displayfocus::isShown (native); }))
            return false;
        displayfocus::moveTo (native);
        return editortest::waitFor ([&] { return window.getPeer()->isFocused(); });
    }

    void click (juce::Component& c)
    {
        const auto at = window.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
        for (const int mods : { (int) juce::ModifierKeys::leftButtonModifier, 0 })
            window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys (mods),
                                                juce::MouseInputSource::defaultPressure,
                                                juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    juce::Component window;
    SaveAsComponent saveAs;
    ConfirmComponent confirm;
    juce::TextEditor field;
    juce::Label tempo;
};
} // namespace

// The dialog takes the keyboard (for Escape) only when nothing of its window has it, or what has
// it lies under the dialog: a player typing into a field elsewhere goes on typing there.
TEST (Dialogs, TheConfirmDialogTakesTheKeyboardOnlyWhenNothingHasIt)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the keyboard focus needs a window on a display";

    FocusWindow w;
    ASSERT_TRUE (w.takeInputFocus()) << "the window got no input focus";

    w.confirm.showQuestion ("DELETE PRESET \"LIVE\" ?", [] {});
    EXPECT_TRUE (w.confirm.hasKeyboardFocus (false));
    w.confirm.getBackButton().triggerClick();
    ASSERT_TRUE (editortest::waitFor ([&] { return ! w.confirm.isVisible(); }));

    w.field.grabKeyboardFocus();
    ASSERT_TRUE (editortest::waitFor ([&] { return w.field.hasKeyboardFocus (false); }));
    w.confirm.showMessage ("STAGE MODE CANNOT BE SAVED: THE DISK IS FULL", "/home/me/StageMode.json");
    harness::runMessageLoop (30);
    EXPECT_TRUE (w.field.hasKeyboardFocus (false)) << "the message took the keyboard from the field";
}

// The player clicks another field while the save-as dialog shows (the delay's tempo): that field
// keeps the keyboard and stays open, and what is typed goes there, not into the preset name. A
// question shown above the dialog keeps the keyboard too. (A focus the player did not give, as a
// host hands it back late, is taken back: TheNameFieldKeepsTheKeyboardWhileTheDialogShows.)
TEST (SaveAsDialog, AFieldThePlayerClicksKeepsTheKeyboard)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the keyboard focus needs a window on a display";

    FocusWindow w;
    ASSERT_TRUE (w.takeInputFocus()) << "the window got no input focus";
    auto& name = w.saveAs.getNameEditor();
    name.setText ("Live", false);
    w.saveAs.setVisible (true);
    ASSERT_TRUE (editortest::waitFor ([&] { return name.hasKeyboardFocus (false); }));

    w.click (w.tempo);
    ASSERT_TRUE (editortest::waitFor ([&] { return w.tempo.isBeingEdited(); })) << "the tempo field did not open";
    harness::runMessageLoop (50);
    ASSERT_TRUE (w.tempo.isBeingEdited()) << "the tempo field closed at once";
    auto* tempoEditor = w.tempo.getCurrentTextEditor();
    ASSERT_NE (tempoEditor, nullptr);
    EXPECT_TRUE (tempoEditor->hasKeyboardFocus (false));
    tempoEditor->insertTextAtCaret ("96");
    EXPECT_EQ (name.getText(), "Live");
    EXPECT_TRUE (tempoEditor->getText().contains ("96"));
    EXPECT_TRUE (w.saveAs.isVisible());

    // Back to the name, then a question about it above the dialog.
    w.click (name);
    ASSERT_TRUE (editortest::waitFor ([&] { return name.hasKeyboardFocus (false); }));
    w.confirm.showQuestion ("REPLACE PRESET \"LIVE\" ?", [] {}, "REPLACE", "NO", nullptr);
    EXPECT_TRUE (w.confirm.hasKeyboardFocus (false)) << "the question left the keyboard in the field it covers";
    harness::runMessageLoop (50);
    EXPECT_TRUE (w.confirm.hasKeyboardFocus (false)) << "the covered name field took the keyboard from the question";
}
