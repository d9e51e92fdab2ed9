// What the processor or the standalone program's shell has to tell the player reaches the top
// bar's dialog: at once when an editor is open, else as soon as one opens; one notice at a time in
// the order told; never over a question or a message that is still open, nor over what the
// button that closed one has to say.

#include "EditorTestSupport.h"

using editortest::openEditor;
using editortest::ScopedDisplay;

namespace
{
void closeEditor (ZePluginAudioProcessor& processor, std::unique_ptr<ZePluginAudioProcessorEditor>& editor)
{
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

void clickOk (ConfirmComponent& dialog)
{
    ASSERT_TRUE (dialog.isShowingMessage());
    dialog.getOkButton().triggerClick();
    harness::runMessageLoop (20);
}
} // namespace

TEST (PlayerNotices, WaitForAnEditorAndShowOneAtATimeInOrder)
{
    ScopedDisplay noDisplay { std::nullopt };
    ZePluginAudioProcessor processor;
    processor.tellPlayer ("FIRST", "/folder/first");
    processor.tellPlayer ("SECOND", "/folder/second");

    auto editor = openEditor (processor);
    auto& dialog = editor->getTopBar().getConfirmDialog();
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessage(), "FIRST");
    EXPECT_EQ (dialog.getDetail(), "/folder/first");

    clickOk (dialog);
    ASSERT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessage(), "SECOND");
    EXPECT_EQ (dialog.getDetail(), "/folder/second");

    clickOk (dialog);
    EXPECT_FALSE (dialog.isVisible());

    // Told while the editor is open: shown at once. Told while it is closed: at the next opening.
    processor.tellPlayer ("THIRD", "now");
    EXPECT_TRUE (dialog.isVisible());
    EXPECT_EQ (dialog.getMessage(), "THIRD");
    closeEditor (processor, editor);
    processor.tellPlayer ("FOURTH", "later");
    editor = openEditor (processor);
    EXPECT_TRUE (editor->getTopBar().getConfirmDialog().isVisible());
    EXPECT_EQ (editor->getTopBar().getConfirmDialog().getMessage(), "FOURTH");
    closeEditor (processor, editor);
}

TEST (PlayerNotices, WaitUntilWhatTheDialogHoldsIsAnswered)
{
    ScopedDisplay noDisplay { std::nullopt };
    ZePluginAudioProcessor processor;
    auto editor = openEditor (processor);
    auto& dialog = editor->getTopBar().getConfirmDialog();
    ASSERT_FALSE (dialog.isVisible());

    // A question whose answer has something of its own to say.
    dialog.showQuestion ("DELETE IR \"A\" ?", [&] { dialog.showMessage ("IR \"A\" CANNOT BE DELETED", "/irs/A.wav"); });
    processor.tellPlayer ("NOTICE", "/folder/file");
    EXPECT_FALSE (dialog.isShowingMessage()) << "the question is not replaced";
    EXPECT_EQ (dialog.getMessage(), "DELETE IR \"A\" ?");

    dialog.getDeleteButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_EQ (dialog.getMessage(), "IR \"A\" CANNOT BE DELETED") << "the answer's own message stays";

    clickOk (dialog);
    EXPECT_EQ (dialog.getMessage(), "NOTICE");
    EXPECT_EQ (dialog.getDetail(), "/folder/file");

    // Answered with BACK, the same.
    clickOk (dialog);
    dialog.showQuestion ("DELETE IR \"B\" ?", [] {});
    processor.tellPlayer ("ANOTHER", "/folder/other");
    dialog.getBackButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_EQ (dialog.getMessage(), "ANOTHER");
    closeEditor (processor, editor);
}
