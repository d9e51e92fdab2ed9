/*
 * Tests for the audio settings page. They check the caption and close button layout on a 1000 x
 * 700 page. They check that showAudioSettings builds a device selector and shows the page only in
 * a standalone program whose window is on the desktop. They also check that each showing replaces
 * the selector, and that closing hides the page and detaches the selector without deleting it.
 */
#include "editor/IOSettingsComponent.h"

#include "processor/ZeConstants.h"

#include "standalone/FakeAudioDeviceType.h"
#include "standalone/StandaloneTestWindow.h"

#include <gtest/gtest.h>

TEST (IOSettingsComponent, LayoutOfCaptionAndCloseButton)
{
    IOSettingsComponent page;
    // Layout follows the page size: the caption takes 14% of the height, here 98 of 700, and its
    // font is 70% of that.
    page.setSize (1000, 700);

    // c = int(0.14 x 700) = 98.
    auto* caption = dynamic_cast<juce::Label*> (page.getChildComponent (0));
    ASSERT_NE (caption, nullptr);
    EXPECT_EQ (caption->getText(), "AUDIO SETTINGS");
    EXPECT_EQ (caption->getBounds(), juce::Rectangle<int> (0, 0, 1000, 98));
    EXPECT_FLOAT_EQ (caption->getFont().getHeight(), 0.7f * 98.0f);

    auto& close = page.getCloseButton();
    EXPECT_EQ (close.getBounds(), juce::Rectangle<int> (24, 24, 49, 49));
    EXPECT_EQ (close.getComponentID(), "icn");
    EXPECT_EQ (close.getTooltip(), "Close");
    EXPECT_EQ (close.getButtonText(), ZeGlyph::delete_);
    EXPECT_FALSE (close.getWantsKeyboardFocus());
}

TEST (IOSettingsComponent, PlugInsNeverShowThePage)
{
    IOSettingsComponent page;
    // The page starts hidden so the checks below can tell whether showAudioSettings made it
    // visible; this test process is not a standalone program.
    page.setVisible (false);
    page.showAudioSettings();
    EXPECT_EQ (page.getDeviceSelector(), nullptr);
    EXPECT_FALSE (page.isVisible());

    if (! fake::hasDisplay())
        GTEST_SKIP() << "the standalone window needs a display";

    // With a standalone window on the desktop, each of the two things a plug-in lacks keeps the
    // page hidden on its own: the standalone program's application object, and the standalone
    // wrapper type. The window is findable: with both, the page shows.
    standalone_test::WindowRig rig;
    // A fresh page for each check keeps one case's selector or visibility from leaking into the
    // next.
    auto showsThePage = []
    {
        IOSettingsComponent fresh;
        fresh.setSize (1000, 700);
        fresh.setVisible (false);
        fresh.showAudioSettings();
        return fresh.getDeviceSelector() != nullptr || fresh.isVisible();
    };

    {
        // ScopedValueSetter restores createInstance when the block ends, so the last check runs
        // with both conditions present again.
        const juce::ScopedValueSetter<juce::JUCEApplicationBase::CreateInstanceFunction> noApplication (
            juce::JUCEApplicationBase::createInstance, nullptr);
        EXPECT_FALSE (showsThePage()) << "without an application object";
    }
    {
        const juce::ScopedValueSetter<juce::AudioProcessor::WrapperType> vst3 (
            juce::PluginHostType::jucePlugInClientCurrentWrapperType, juce::AudioProcessor::wrapperType_VST3);
        EXPECT_FALSE (showsThePage()) << "with the VST3 wrapper type";
    }
    EXPECT_TRUE (showsThePage());
}

TEST (IOSettingsComponent, StandaloneWithoutItsWindowShowsNothing)
{
    // The standalone conditions hold but no window rig exists, so the page still shows nothing.
    harness::ScopedStandalone standalone;
    IOSettingsComponent page;
    page.setVisible (false);
    page.showAudioSettings();
    EXPECT_EQ (page.getDeviceSelector(), nullptr);
    EXPECT_FALSE (page.isVisible());
}

TEST (IOSettingsComponent, EachShowingBuildsANewPageAndCloseOnlyHidesIt)
{
    if (! fake::hasDisplay())
        GTEST_SKIP() << "the standalone window needs a display";

    standalone_test::WindowRig rig;
    IOSettingsComponent page;
    page.setSize (1000, 700);
    page.setVisible (false);

    page.showAudioSettings();
    // The SafePointer goes null once the selector is deleted, so the second showing can be checked
    // for freeing the first.
    juce::Component::SafePointer<ZeAudioDeviceSelectorComponent> first (page.getDeviceSelector());
    ASSERT_NE (first.getComponent(), nullptr);
    EXPECT_TRUE (page.isVisible());
    // The selector fills the rest of the page below the caption: 700 - 98 = 602.
    EXPECT_EQ (first->getBounds(), juce::Rectangle<int> (0, 98, 1000, 602));
    // As the last child, the selector is painted above the caption and close button.
    EXPECT_EQ (page.getIndexOfChildComponent (first.getComponent()), page.getNumChildComponents() - 1);

    page.showAudioSettings();
    EXPECT_EQ (first.getComponent(), nullptr);
    auto* second = page.getDeviceSelector();
    ASSERT_NE (second, nullptr);

    page.getCloseButton().triggerClick();
    harness::runMessageLoop (20);
    EXPECT_FALSE (page.isVisible());
    EXPECT_EQ (page.getDeviceSelector(), second);
    // The page still holds the selector, but the selector no longer has a parent.
    EXPECT_EQ (second->getParentComponent(), nullptr);
}
