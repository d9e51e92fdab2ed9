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

// Runs the message loop until the condition holds or a generous time has passed.
template <typename Condition>
bool waitFor (Condition condition, int timeoutMs = 5000)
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
} // namespace editortest
