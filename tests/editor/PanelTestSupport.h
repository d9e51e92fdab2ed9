#pragma once

// Helpers for the editor panel tests: panels are laid out at the size the editor gives them and
// painted into images, with no window and no display needed.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace paneltest
{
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
// other threads (OSC, posted calls) take an unknown while.
inline bool runUntil (const std::function<bool()>& done, int limitMs = 3000)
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
