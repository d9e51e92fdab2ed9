#pragma once

// Helpers for the editor tests: a processor with its editor, a fixed (or no) display, pixels.

#include <gtest/gtest.h>

#include "editor/ZePluginAudioProcessorEditor.h"
#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"
#include "support/ProcessorHarness.h"

#include <memory>
#include <optional>

namespace editortest
{
// Replaces the desktop's displays for the editor's height cap while it lives: a user area of the
// given height, or no display at all (std::nullopt) as on a headless machine.
class ScopedDisplay
{
public:
    explicit ScopedDisplay (std::optional<int> userAreaHeight)
    {
        ZePluginAudioProcessorEditor::userAreaHeightForTests = [userAreaHeight] (juce::Rectangle<int>)
        { return userAreaHeight; };
    }
    ~ScopedDisplay() { ZePluginAudioProcessorEditor::userAreaHeightForTests = nullptr; }
};

// Writes the factory presets that are missing from the processor's preset folder, so the preset
// list has its factory part whatever the installation at construction did.
inline void installFactoryPresets (ZePluginAudioProcessor& processor)
{
    for (size_t i = 0; i < factoryPresetFiles.size(); ++i)
    {
        const auto file = processor.presetFolder.getChildFile (factoryPresetFiles[i]);
        if (! file.existsAsFile())
        {
            file.create();
            file.replaceWithData (factoryPresetData[i], (size_t) factoryPresetSizes[i]);
        }
    }
    processor.presetFolder.getChildFile ("User").createDirectory();
}

inline std::unique_ptr<ZePluginAudioProcessorEditor> openEditor (ZePluginAudioProcessor& processor)
{
    auto* editor = dynamic_cast<ZePluginAudioProcessorEditor*> (processor.createEditorIfNeeded());
    return std::unique_ptr<ZePluginAudioProcessorEditor> (editor);
}

// The component as it paints itself (children included) into an ARGB image of its size.
inline juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
}

// Only the component's own paint, without its children.
inline juce::Image paintOnly (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paint (g);
    return image;
}

inline juce::uint32 argb (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getARGB();
}

inline ::testing::AssertionResult sameRectangle (juce::Rectangle<int> actual, juce::Rectangle<int> expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << actual.toString() << ", expected " << expected.toString();
}

// What a label draws of its text, in the coordinates of `reference` (one of its ancestors): the
// outlines of its glyphs at the label's font, placed by the label's justification inside the
// label less its border and condensed to that area when wider, as the look-and-feel draws it.
// `squeezed` tells that the text does not fit that area on one line, so JUCE draws it condensed,
// cut or broken onto a second line (it keeps a line whole only when narrower than the area).
struct DrawnText
{
    juce::Path glyphs;
    bool squeezed = false;
    float naturalWidth = 0.0f, room = 0.0f;
};

inline DrawnText drawnText (const juce::Label& label, const juce::Component& reference)
{
    const auto font = label.getFont();
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds()).toFloat();
    const float width = font.getStringWidthFloat (label.getText());
    const juce::Rectangle<float> line (juce::jmin (width, area.getWidth()), font.getHeight());
    const auto placed = label.getJustificationType().appliedToRectangle (line, area);

    juce::GlyphArrangement arrangement;
    arrangement.addLineOfText (font, label.getText(), placed.getX(), placed.getY() + font.getAscent());
    if (width > area.getWidth() && width > 0.0f)
        arrangement.stretchRangeOfGlyphs (0, -1, area.getWidth() / width);

    juce::Path glyphs;
    arrangement.createPath (glyphs);
    const auto origin = reference.getLocalPoint (&label, juce::Point<float>());
    glyphs.applyTransform (juce::AffineTransform::translation (origin));
    return { glyphs, width >= area.getWidth(), width, area.getWidth() };
}

// A shape as it shows: its outline cut to a rectangle (the area its component and the components
// holding it let show).
struct ShownShape
{
    juce::Path outline;
    juce::Rectangle<float> clip;

    juce::Rectangle<float> getBounds() const { return outline.getBounds().getIntersection (clip); }
};

inline ShownShape shownRectangle (juce::Rectangle<float> area)
{
    juce::Path outline;
    outline.addRectangle (area);
    return { outline, area };
}

// The number of pixels that both shapes cover (each drawn alone, anti-aliased, counted where it
// covers at least half a pixel).
inline int sharedPixels (const ShownShape& a, const ShownShape& b)
{
    const auto area = a.getBounds().getIntersection (b.getBounds()).getSmallestIntegerContainer();
    if (area.isEmpty())
        return 0;

    const auto draw = [&area] (const ShownShape& shape)
    {
        juce::Image image (juce::Image::SingleChannel, area.getWidth(), area.getHeight(), true);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
        g.reduceClipRegion (shape.clip.getSmallestIntegerContainer());
        g.setColour (juce::Colours::white);
        g.fillPath (shape.outline);
        return image;
    };
    const auto imageA = draw (a), imageB = draw (b);

    int shared = 0;
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            shared += imageA.getPixelAt (x, y).getAlpha() >= 128 && imageB.getPixelAt (x, y).getAlpha() >= 128 ? 1 : 0;
    return shared;
}

// Runs the message loop until the condition holds. The deadline only stops a broken build from
// hanging: what these tests wait for (a timer, another thread, the display) comes within a second
// even under the sanitizers, and on a machine running many times more work than it has cores the
// wait returns as soon as it comes, so the deadline is far beyond that.
template <typename Condition>
bool waitFor (Condition condition, int timeoutMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        harness::runMessageLoop (10);
    }
    return true;
}

// The player reads the message the dialog shows and closes it with OK; true once it has closed
// (the next message may show at once).
inline bool readMessage (ConfirmComponent& dialog)
{
    struct Closing : juce::ComponentListener
    {
        void componentVisibilityChanged (juce::Component& c) override { closed = closed || ! c.isVisible(); }
        bool closed = false;
    } closing;

    if (! dialog.isVisible() || ! dialog.isShowingMessage())
        return false;
    dialog.addComponentListener (&closing);
    dialog.getOkButton().triggerClick();
    const bool closed = waitFor ([&] { return closing.closed; });
    dialog.removeComponentListener (&closing);
    return closed;
}
} // namespace editortest
