#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The tuner's note indicator: the note letter (with a sharp sign) inside a ring, over a disc that
// moves sideways with the deviation in cents and turns green within three cents. Its width is the
// scale's plus its own height: the disc's centre moves in proportion to the cents, from the
// scale's left end at -50 to its right end at +50.
class TunerSphereComponent : public juce::Component
{
public:
    TunerSphereComponent();
    ~TunerSphereComponent() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // An empty note clears the display.
    void setNote (const juce::String& note, bool sharp, float cents);

    juce::String getNoteText() const { return noteLabel.getText(); }
    juce::String getSharpText() const { return sharpLabel.getText(); }
    juce::Colour getRingColour() const { return ringColour; }
    juce::Colour getDiscColour() const { return discColour; }
    juce::Rectangle<float> getDiscBounds() const { return discBounds; }
    juce::Rectangle<float> getRingBounds() const { return ringBounds; }
    float getCentsToPixels() const { return centsToPixels; }

private:
    juce::Label noteLabel;
    juce::Label sharpLabel;
    juce::Rectangle<float> ringBounds;
    float ringThickness = 1.0f;
    juce::Colour ringColour;
    juce::Rectangle<float> discBounds;
    juce::Colour discColour;
    float centsToPixels = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerSphereComponent)
};
