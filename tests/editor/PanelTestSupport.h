#pragma once

// Helpers for the editor panel tests: panels are laid out at the size the editor gives them and
// painted into images with the message manager of the test process; no window or display needed.

#include "processor/ZePluginAudioProcessor.h"
#include "support/ProcessorHarness.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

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

// The stage-mode overlays' bounds in an editor of the given size: the amplifier area and the top
// bar, inside the editor's margin.
inline juce::Rectangle<int> overlayBoundsInEditor (int editorWidth, int editorHeight)
{
    const int margin = (int) (0.011538 * editorWidth);
    const int topBar = (int) (0.1225 * editorHeight);
    const int amp = (int) (0.47 * editorHeight);
    return { margin, margin, editorWidth - 2 * margin, topBar + amp - margin };
}

// Only the component's own paint, without its children.
inline juce::Image paintOwnLayer (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paint (g);
    return image;
}

inline bool closeTo (juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// A press and release at `position` (in the component's coordinates), handed to the component the
// way the mouse would reach it.
inline void click (juce::Component& target, juce::Point<int> position)
{
    const auto now = juce::Time::getCurrentTime();
    const auto p = position.toFloat();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), p,
                              juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                              juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                              juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                              juce::MouseInputSource::defaultTiltY, &target, &target, now, p, now, 1, false);
    target.mouseDown (e);
    target.mouseUp (e.withNewPosition (p));
}

// Runs the message loop until `done` holds, for at most `limitMs`; message-loop deliveries from
// other threads (OSC, posted calls) take an unknown while, longer on a busy machine, so the limit
// only stops a broken build from hanging.
inline bool runUntil (const std::function<bool()>& done, int limitMs = 60000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) limitMs;
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    return true;
}

// The editor's default typeface for texts, as the editor sets it, for as long as this lives.
class ScopedEditorTypeface
{
public:
    explicit ScopedEditorTypeface (juce::Typeface::Ptr typeface)
    {
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (typeface);
    }
    ~ScopedEditorTypeface() { juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface (nullptr); }
};
} // namespace paneltest
