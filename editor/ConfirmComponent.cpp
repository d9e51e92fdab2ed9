#include "editor/ConfirmComponent.h"

#include "editor/ZeCapitals.h"
#include "editor/ZeColourVariants.h"
#include "editor/ZeFileDisplayName.h"
#include "processor/ZeConstants.h"

#include <utility>

ConfirmComponent::ConfirmComponent()
{
    for (auto* button : buttons)
    {
        button->setLookAndFeel (&lookAndFeel);
        button->setWantsKeyboardFocus (false);
        button->setComponentID ("txt");
        button->setColour (juce::TextButton::textColourOnId, ZeColourVariants::pressed (textColour));
        button->setColour (juce::TextButton::textColourOffId, textColour);
        addAndMakeVisible (button);
    }

    deleteButton.onClick = [this]
    {
        // Taken out first, so a second click can never run it again.
        const auto action = std::exchange (pendingAction, nullptr);
        if (action != nullptr)
            action();
        setVisible (false);
    };
    backButton.onClick = [this]
    {
        pendingAction = nullptr;
        setVisible (false);
    };
}

ConfirmComponent::~ConfirmComponent()
{
    for (auto* button : buttons)
        button->setLookAndFeel (nullptr);
}

void ConfirmComponent::showDeletePreset (const juce::String& presetPath)
{
    showQuestion ("DELETE PRESET \"" + ZeCapitals::of (zeFileDisplayName (presetPath)) + "\" ?",
                  [this]
                  {
                      if (onConfirm != nullptr)
                          onConfirm();
                  });
}

void ConfirmComponent::showQuestion (const juce::String& question, std::function<void()> action)
{
    message = question;
    pendingAction = std::move (action);
    repaint();
    setVisible (true);
}

void ConfirmComponent::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour.withAlpha ((juce::uint8) 0xF7));
    g.fillRect (getLocalBounds());

    g.setColour (textColour);
    g.setFont (g.getCurrentFont().withHeight (0.28f * (float) getHeight()));
    g.drawFittedText (message, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, 1);
}

void ConfirmComponent::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const int half = (int) (0.5f * w), gap = (int) (0.01f * w), bw = (int) (0.15f * w);
    const int y = (int) (0.5f * h), bh = (int) (0.38f * h);

    deleteButton.setBounds (half - gap - bw, y, bw, bh);
    backButton.setBounds (half + gap, y, bw, bh);
}
