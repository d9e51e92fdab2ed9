#pragma once

// Value texts, colour variants and slider set-up shared by the editor panels.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace ZePanel
{
// Integer part (toward zero) of value x 100: 0.5 reads "50 %", 0.999 reads "99 %".
// The echo panels' spill-over toggle: an icon button in the panel's text and background colours.
inline void setUpSpillOverButton (juce::Button& button, juce::LookAndFeel& lookAndFeel, juce::Button::Listener* listener,
                                  juce::Colour textColour, juce::Colour backgroundColour)
{
    button.setLookAndFeel (&lookAndFeel);
    button.setWantsKeyboardFocus (false);
    button.addListener (listener);
    button.setComponentID ("s_icn");
    button.setTooltip ("Spillover");
    button.setColour (juce::ToggleButton::tickColourId, textColour);
    button.setColour (juce::ToggleButton::tickDisabledColourId, backgroundColour);
}

inline juce::String truncatedPercent (double value)
{
    const double scaled = value * 100.0;
    if (! std::isfinite (scaled))
        return "0 %";
    return juce::String ((juce::int64) scaled) + " %";
}

// Nearest integer to value x 100, halves to the even neighbour: 0.245 reads "24 %", 0.255 "26 %".
inline juce::String roundedPercent (double value)
{
    const double scaled = value * 100.0;
    if (! std::isfinite (scaled))
        return "0 %";
    return juce::String ((juce::int64) std::nearbyint (scaled)) + " %";
}

// One decimal place and " dB": -4.5 reads "-4.5 dB".
inline juce::String decibelText (double value)
{
    return juce::String (value, 1) + " dB";
}

// Pressed text colour of text and icon buttons: red, green and blue x 1/1.05, truncated.
inline juce::Colour pressed (juce::Colour colour)
{
    return colour.darker (0.05f);
}

// Highlight of pop-up items: each channel c becomes 255 - (255 - c) / 1.1, truncated.
inline juce::Colour highlighted (juce::Colour colour)
{
    return colour.brighter (0.1f);
}

// Half-transparent variant used for the off state of several toggles.
inline juce::Colour halfAlpha (juce::Colour colour)
{
    return colour.withAlpha ((juce::uint8) 0x80);
}

// `font`, or the same face made smaller so that `text` fits `room` pixels on one line: a text
// then neither runs into its neighbours nor gets squeezed narrower.
inline juce::Font fontToFit (const juce::Font& font, const juce::String& text, float room)
{
    const auto needed = font.getStringWidthFloat (text);
    if (needed <= room || room <= 0.0f)
        return font;
    return font.withHeight (font.getHeight() * room / needed);
}

// A read-only slider without a text box whose value shows in a bubble inside `panel` while it is
// dragged or hovered (for two seconds).
inline void showValueInBubble (juce::Slider& slider, juce::Component& panel)
{
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    slider.setPopupDisplayEnabled (true, true, &panel, 2000);
}
} // namespace ZePanel
