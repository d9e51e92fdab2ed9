#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/PopupLookAndFeel.h"

// The product look-and-feel. How a control is drawn follows from its component ID:
//   "pwr"   power toggle (the power glyph whatever the button's text)
//   "icn"   icon text button, glyph at 0.9 x height, no background
//   "s_icn" small icon button or toggle, glyph at 0.63 x height
//   "b_icn" big icon toggle, glyph at 0.85 x height
//   "txt"   outlined text button, text at 0.7 x height
//   "stxt"  small outlined text button, text at 0.64 x height
//   "bdsl"  bipolar linear slider (value line from the centre)
//   "cpslL" low-cut slider (value line anchored at the right end)
//   "cpslR" high-cut slider (value line anchored at the left end)
//   "cabcb" impulse-response combo box, "bigcb" stage-mode slot combo box, "setcb" device combo box
// Any other ID, or none, gets the generic drawing of each operation.
//
// The texts of labels (the names in combo boxes and the stage-mode names among them), pop-up menu
// items and file rows are one line each, fitted to their boxes by ZeFittedText: smaller down to a
// readable minimum, then cut short with an ellipsis, never squeezed and never beyond the box.
//
// Every panel owns one, sets it on its own children and clears it from them before it goes.
class ZeLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZeLookAndFeel();

    // Buttons.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Labels: the text is one line fitted to the label's text area (ZeFittedText), never broken
    // onto a second line; while it is edited, the label is drawn as LookAndFeel_V4 draws it.
    void drawLabel (juce::Graphics&, juce::Label&) override;

    // Text editors draw no background and no outline: the owner paints behind them.
    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    // File browser and tree view.
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File& file,
                             const juce::String& filename, juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;
    void drawTreeviewPlusMinusBox (juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour backgroundColour,
                                   bool isOpen, bool isMouseOver) override;

    // Slider value pop-ups.
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                     const juce::Rectangle<float>& body) override;

    // Pop-up menus.
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    // Combo boxes.
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                       int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    void drawComboBoxTextWhenNothingSelected (juce::Graphics&, juce::ComboBox&, juce::Label&) override;

    // Sliders.
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;

    // Tooltips.
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    // Table headers (device lists).
    void drawTableHeaderBackground (juce::Graphics&, juce::TableHeaderComponent&) override;
    void drawTableHeaderColumn (juce::Graphics&, juce::TableHeaderComponent&, const juce::String& columnName,
                                int columnId, int width, int height, bool isMouseOver, bool isMouseDown,
                                int columnFlags) override;

    // Progress bars show a spinner only.
    void drawProgressBar (juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                          const juce::String& textToShow) override;

    // The outlined background of "txt" and "stxt" buttons, shared with the standalone window's own
    // small look-and-feel: an outline in the button's text colour for its pressed state.
    static void drawOutlinedButtonBackground (juce::Graphics&, juce::Button&, bool shouldDrawButtonAsDown);

    // The width a "txt" ("small" false) or "stxt" button of this height needs to draw `caption` at
    // its full size; a narrower button draws it smaller. The caption is in the default text face.
    static float getFullSizeCaptionWidth (const juce::String& caption, float buttonHeight, bool small);

private:
    void drawVerticalSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, juce::Slider&);
    void drawSlimSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, juce::Slider&);
    juce::TextLayout layoutTooltipText (const juce::String& text) const;

    juce::Font iconFont;
    juce::String powerGlyph;
};
