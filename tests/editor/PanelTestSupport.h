#pragma once

// Helpers for the editor panel tests: panels are painted into an image with the message manager
// of the test process; no display is needed.

#include "processor/ZePluginAudioProcessor.h"
#include "support/ProcessorHarness.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace paneltest
{
// The sizes the editor gives each panel at its default size of 910 x 700.
inline const juce::Rectangle<int> ampBounds { 0, 0, 890, 329 };
inline const juce::Rectangle<int> sideColumnBounds { 0, 0, 210, 154 };  // compressor, cabinet, reverb
inline const juce::Rectangle<int> overdriveBounds { 0, 0, 450, 154 };
inline const juce::Rectangle<int> modulationBounds { 0, 0, 437, 154 };  // chorus, phaser
inline const juce::Rectangle<int> delayBounds { 0, 0, 670, 154 };
inline const juce::Rectangle<int> tunerBounds { 0, 0, 890, 154 };
inline const juce::Rectangle<int> overlayBounds { 0, 0, 890, 404 };     // dynamic control

// Paints the whole component once (its paint recolours the children), and returns the image.
inline juce::Image paintOnce (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, component.getWidth()), juce::jmax (1, component.getHeight()), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
    return image;
}

inline float rawValue (ZePluginAudioProcessor& processor, const juce::String& id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// Every visible child lies inside its parent's bounds.
inline bool childrenInside (juce::Component& parent, juce::String& offender)
{
    for (auto* child : parent.getChildren())
        if (child->isVisible() && ! parent.getLocalBounds().contains (child->getBounds()))
        {
            offender = child->getName() + " " + child->getBounds().toString();
            return false;
        }
    return true;
}
} // namespace paneltest
