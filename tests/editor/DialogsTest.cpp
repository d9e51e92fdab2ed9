// The confirm and save-as dialogs over the top bar.

#include "EditorTestSupport.h"

#include "editor/ConfirmComponent.h"
#include "editor/SaveAsComponent.h"
#include "processor/ZeConstants.h"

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
    };

    ConfirmComponent dialog;
    for (const auto& c : cases)
    {
        dialog.setVisible (false);
        dialog.showDeletePreset (c.path);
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

    name.setText ("Blues in E, take #2 (live)", false);
    name.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    harness::runMessageLoop (30); // the editor hands Return on asynchronously
    // '#' and ',' are among what JUCE keeps out of file names: refused, with the reason shown.
    EXPECT_EQ (saved, 0);
    EXPECT_TRUE (dialog.getRefusal().contains ("#"));

    const juce::String accepted (juce::CharPointer_UTF8 ("Blues in E take 2 (live) - \xc3\x85\xc3\x84\xc3\x96"));
    name.setText (accepted, true);
    harness::runMessageLoop (30);
    EXPECT_TRUE (dialog.getRefusal().isEmpty()); // a new name clears the refusal
    name.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    harness::runMessageLoop (30); // the editor hands Return on asynchronously
    EXPECT_EQ (saved, 1);
    EXPECT_FALSE (dialog.isVisible());
    EXPECT_EQ (name.getText(), accepted);
}

TEST (SaveAsDialog, NamesThatCannotBeAPresetFileAreRefused)
{
    const struct
    {
        juce::String name;
        bool refused;
    } cases[] = {
        { "Live", false },
        { "Live Set 2", false },
        { "  padded  ", false },
        { "..", true },
        { ".", true },
        { ".hidden", true },
        { "    ", true },
        { "../Escape", true },
        { "a/b", true },
        { "a\\b", true },
        { "what?", true },
        { "tab\there", true },
        { juce::String::repeatedString ("x", 128), false },
        { juce::String::repeatedString ("x", 129), true },
    };
    for (const auto& c : cases)
        EXPECT_EQ (SaveAsComponent::findNameProblem (c.name).isNotEmpty(), c.refused) << c.name;

    EXPECT_TRUE (SaveAsComponent::findNameProblem ({}).isEmpty());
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
