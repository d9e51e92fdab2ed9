#include "editor/ConfirmComponent.h"

#include "editor/ZeCapitals.h"
#include "editor/ZeColourVariants.h"
#include "editor/ZeFileDisplayName.h"
#include "editor/ZeFittedText.h"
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
    okButton.setVisible (false);
    // Only for Escape: the buttons take no focus, so the dialog has it whenever it was given it.
    setWantsKeyboardFocus (true);

    deleteButton.onClick = [this]
    {
        // Taken out first, so a second click can never run it again. The dialog closes before
        // the action runs, which may have something to say in it.
        const auto action = std::exchange (pendingAction, nullptr);
        pendingBack = nullptr;
        setVisible (false);
        if (action != nullptr)
            action();
    };
    backButton.onClick = [this]
    {
        const auto back = std::exchange (pendingBack, nullptr);
        pendingAction = nullptr;
        setVisible (false);
        if (back != nullptr)
            back();
    };
    okButton.onClick = [this]
    {
        const auto read = std::exchange (pendingRead, nullptr);
        setVisible (false);
        if (read != nullptr)
            read();
    };
}

ConfirmComponent::~ConfirmComponent()
{
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (this);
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
    showQuestion (question, std::move (action), "DELETE", "BACK", nullptr);
}

void ConfirmComponent::showQuestion (const juce::String& question, std::function<void()> action,
                                     const juce::String& confirmCaption, const juce::String& backCaption,
                                     std::function<void()> onBack)
{
    auto replaced = std::exchange (pendingBack, std::move (onBack));
    pendingRead = nullptr;
    message = question;
    detail.clear();
    pendingAction = std::move (action);
    deleteButton.setButtonText (confirmCaption);
    backButton.setButtonText (backCaption);
    show (true);

    if (replaced != nullptr)
        replaced();
}

void ConfirmComponent::showMessage (const juce::String& heading, const juce::String& messageDetail,
                                    std::function<void()> onRead)
{
    auto replaced = std::exchange (pendingBack, nullptr);
    pendingAction = nullptr;
    pendingRead = std::move (onRead);
    message = heading;
    detail = messageDetail;
    show (false);

    if (replaced != nullptr)
        replaced();
}

void ConfirmComponent::show (bool question)
{
    deleteButton.setVisible (question);
    backButton.setVisible (question);
    okButton.setVisible (! question);
    repaint();
    setVisible (true);
    // Above the save-as dialog, which may stay open beneath a question about its name.
    toFront (false);

    if (question)
    {
        takeClicks();
    }
    else
    {
        setInterceptsMouseClicks (false, false);
        startTimer (inputGuardMs);
    }

    takeFocusIfFree();
}

void ConfirmComponent::timerCallback()
{
    takeClicks();
}

void ConfirmComponent::takeClicks()
{
    stopTimer();
    setInterceptsMouseClicks (true, true);
    if (isVisible() && onTakingClicks != nullptr)
        onTakingClicks();
    updateHover();
}

void ConfirmComponent::visibilityChanged()
{
    followWindowKeys();
    if (! isVisible())
        updateHover();
}

void ConfirmComponent::parentHierarchyChanged()
{
    followWindowKeys();
}

void ConfirmComponent::followWindowKeys()
{
    auto* window = isVisible() ? getTopLevelComponent() : nullptr;
    if (window == this)
        window = nullptr;
    if (window == keyWindow.getComponent())
        return;

    if (keyWindow != nullptr)
        keyWindow->removeKeyListener (this);
    keyWindow = window;
    if (window != nullptr)
        window->addKeyListener (this);
}

bool ConfirmComponent::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    return isShowing() && keyPressed (key);
}

void ConfirmComponent::updateHover()
{
    // The pointer may rest over a control the dialog now covers, or uncovers: what it hovers (and
    // the tooltip it shows) follows at once, not at its next move.
    juce::Desktop::getInstance().getMainMouseSource().triggerFakeMove();
}

void ConfirmComponent::takeFocusIfFree()
{
    // Taking the focus in a window without the system's focus would take that from the host.
    auto* peer = getPeer();
    if (! isShowing() || peer == nullptr || ! peer->isFocused())
        return;

    // A field elsewhere in the window keeps the keys typed into it; one the dialog covers (the
    // save-as name under a question about it) gives them up.
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent();
        focused != nullptr && focused->isShowing() && focused->getTopLevelComponent() == getTopLevelComponent()
        && ! getScreenBounds().contains (focused->getScreenBounds()))
        return;

    grabKeyboardFocus();
}

bool ConfirmComponent::keyPressed (const juce::KeyPress& key)
{
    if (key != juce::KeyPress::escapeKey || ! isVisible())
        return false;

    (isShowingMessage() ? okButton : backButton).triggerClick();
    return true;
}

void ConfirmComponent::paint (juce::Graphics& g)
{
    g.setColour (backgroundColour.withAlpha ((juce::uint8) 0xF7));
    g.fillRect (getLocalBounds());

    g.setColour (textColour);
    const auto font = g.getCurrentFont();
    // A long name in the heading is cut inside its quotes, so the words around it stay whole; the
    // heading keeps off the dialog's edges like the refusal beside the save-as field.
    const auto drawHeading = [&] (float height, int areaHeight)
    {
        const auto margin = 0.02f * (float) getWidth();
        ZeFittedText::draw (g, message, font.withHeight (height),
                            juce::Rectangle<float> (margin, 0.0f, (float) getWidth() - 2.0f * margin, (float) areaHeight),
                            juce::Justification::centred, ZeFittedText::quotedPart (message));
    };

    if (detail.isEmpty())
    {
        drawHeading (0.28f * (float) getHeight(), getHeight() / 2);
        return;
    }

    // Heading and detail share the room above the button; a long path is condensed rather than cut.
    const auto h = (float) getHeight();
    drawHeading (0.22f * h, (int) (0.28f * h));
    g.setFont (font.withHeight (0.17f * h));
    g.drawFittedText (detail, 0, (int) (0.28f * h), getWidth(), (int) (0.2f * h), juce::Justification::centred, 1, 0.4f);
}

void ConfirmComponent::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const int half = (int) (0.5f * w), gap = (int) (0.01f * w), bw = (int) (0.15f * w);
    const int y = (int) (0.5f * h), bh = (int) (0.38f * h);

    deleteButton.setBounds (half - gap - bw, y, bw, bh);
    backButton.setBounds (half + gap, y, bw, bh);
    okButton.setBounds (half - bw / 2, y, bw, bh);
}
