#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The product look-and-feel: chooses how a control is drawn from its component ID.
// Placeholder until the look-and-feel is built.
class ZeLookAndFeel : public juce::LookAndFeel_V4
{
};

// Pop-up menus and resizable frames of the overlays.
class PopupLookAndFeel : public juce::LookAndFeel_V4
{
};
