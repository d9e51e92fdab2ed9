#include "standalone/StandaloneFilterWindow.h"

#include "processor/ZeConstants.h"
#include "standalone/ZeFilterStateText.h"

namespace juce
{
namespace
{
constexpr int unplacedWindowCoordinate = -100;
} // namespace

StandaloneFilterWindow::StandaloneFilterWindow (const String& title, Colour windowColour, PropertySet* settingsToUse,
                                                bool takeOwnershipOfSettings, const String& preferredDefaultDeviceName,
                                                const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                                                const Array<PluginInOuts>& constrainToConfiguration,
                                                bool autoOpenMidiDevices)
    : DocumentWindow (title, windowColour, DocumentWindow::minimiseButton | DocumentWindow::closeButton, false),
      optionsButton ("Options")
{
    setConstrainer (&editorSizeConstrainer);
    setTitleBarButtonsRequired (DocumentWindow::minimiseButton | DocumentWindow::closeButton, false);

    Component::addAndMakeVisible (optionsButton);
    optionsButton.addListener (this);
    optionsButton.setTriggeredOnMouseDown (true);

    pluginHolder = std::make_unique<StandalonePluginHolder> (settingsToUse, takeOwnershipOfSettings,
                                                             preferredDefaultDeviceName, preferredSetupOptions,
                                                             constrainToConfiguration, autoOpenMidiDevices);
    updateContent();
    setBoundsConstrained (getInitialBounds());
    placedPosition = getPosition();

    if (auto* processor = getAudioProcessor())
        if (auto* editor = processor->getActiveEditor())
            setResizable (editor->isResizable(), false);

    // Only now, with its size and place final, does the window get its native window. Made any
    // earlier, it would be re-made by each switch above (native title bar, resizable) and sized
    // on the way (128 x 128 first), and a window manager handling those requests late would
    // report the passing sizes back after the window is shown.
    TopLevelWindow::addToDesktop();
}

StandaloneFilterWindow::~StandaloneFilterWindow()
{
    if (auto* props = pluginHolder->settings.get())
    {
        props->setValue ("windowX", getX());
        props->setValue ("windowY", getY());
    }

    pluginHolder->stopPlaying();
    clearContentComponent();
    pluginHolder.reset();
}

Rectangle<int> StandaloneFilterWindow::getInitialBounds() const
{
    const int w = getWidth();
    const int h = getHeight();
    const auto& displays = Desktop::getInstance().getDisplays();

    if (auto* props = pluginHolder->settings.get())
    {
        const int x = props->getIntValue ("windowX", unplacedWindowCoordinate);
        const int y = props->getIntValue ("windowY", unplacedWindowCoordinate);

        if (x != unplacedWindowCoordinate && y != unplacedWindowCoordinate)
        {
            // A position stored on a display that has gone is pulled back onto the nearest one.
            if (auto* display = displays.getDisplayForRect ({ x, y, w, h }))
            {
                const auto user = display->userArea;
                return { jlimit (user.getX(), jmax (user.getX(), user.getRight() - w), x),
                         jlimit (user.getY(), jmax (user.getY(), user.getBottom() - h), y), w, h };
            }

            return { x, y, w, h };
        }
    }

    if (auto* primary = displays.getPrimaryDisplay())
        return { primary->userArea.getCentreX() - w / 2, primary->userArea.getCentreY() - h / 2, w, h };

    return getBounds();
}

void StandaloneFilterWindow::resetToDefaultState()
{
    pluginHolder->stopPlaying();
    clearContentComponent();
    pluginHolder->deletePlugin();

    if (auto* props = pluginHolder->settings.get())
        props->removeValue (ZeFilterStateText::settingsKey);

    pluginHolder->createPlugin();
    updateContent();
    pluginHolder->startPlaying();
}

void StandaloneFilterWindow::closeButtonPressed()
{
    pluginHolder->savePluginState();
    JUCEApplicationBase::quit();
}

void StandaloneFilterWindow::handleMenuResult (int result)
{
    switch (result)
    {
        case 1: pluginHolder->showAudioSettingsDialog(); break;
        case 2: pluginHolder->askUserToSaveState(); break;
        case 3: pluginHolder->askUserToLoadState(); break;
        case 4: resetToDefaultState(); break;
        default: break;
    }
}

void StandaloneFilterWindow::menuCallback (int result, StandaloneFilterWindow* window)
{
    if (window != nullptr && result != 0)
        window->handleMenuResult (result);
}

void StandaloneFilterWindow::resized()
{
    DocumentWindow::resized();
    // With the native title bar the title-bar height is 0 and the button gets no height. It is
    // hidden then: a button of no size still takes the keyboard's focus (Tab, then Space), and
    // its menu leads to the framework's device dialog and file choosers, whose errors come up in
    // boxes of the framework's own rather than in the editor's messages.
    optionsButton.setBounds (8, 6, 60, jmax (0, getTitleBarHeight() - 8));
    optionsButton.setVisible (optionsButton.getHeight() > 0);
    windowReported();
}

void StandaloneFilterWindow::moved()
{
    DocumentWindow::moved();
    keepPositionHint();
    windowReported();
}

void StandaloneFilterWindow::lookAndFeelChanged()
{
    DocumentWindow::lookAndFeelChanged();
    keepPositionHint();
}

void StandaloneFilterWindow::keepPositionHint()
{
    // JUCE hands the window's constrainer to the native window whenever the window moves or shows,
    // and with one there it rewrites the window manager's size hints at every configure event,
    // leaving out the position the window asked for. A window manager that frames the window after
    // such a rewrite (a matter of timing) places it where it likes: at the screen's corner under
    // openbox. The hints carry no useful limits anyway (this constrainer has none of its own: the
    // editor's limits apply through the content), so the native window goes without.
    if (auto* peer = getPeer())
        peer->setConstrainer (nullptr);
}

void StandaloneFilterWindow::visibilityChanged()
{
    // The base brings the window to the front at once; that call is not the display's.
    DocumentWindow::visibilityChanged();
    keepPositionHint();

    if (isVisible() && ! hasBeenShown)
    {
        hasBeenShown = true;
        firstShowing = true;
    }
}

void StandaloneFilterWindow::broughtToFront()
{
    DocumentWindow::broughtToFront();

    if (firstShowing)
        finishFirstShowing();
}

void StandaloneFilterWindow::windowReported()
{
    // Reports come in bursts while a window manager frames and places the window, and each tells
    // where the window was when it was read, which may be a place already left: the position is
    // looked at once the burst has been read. The window's own move reports where it asked to be,
    // not where it is.
    if (! movingToPlace && ! placementSettled && placementMovesLeft > 0)
        triggerAsyncUpdate();
}

void StandaloneFilterWindow::handleAsyncUpdate()
{
    auto* peer = getPeer();
    const auto frame = peer != nullptr ? peer->getFrameSizeIfPresent() : ComponentPeer::OptionalBorderSize();
    if (placementSettled || placementMovesLeft == 0 || ! frame || (frame->getLeft() == 0 && frame->getTop() == 0))
        return;

    // Once the window manager has framed the window (its frame's size is known), the client area
    // goes where the window was placed. X puts the frame, not the client area, where a window asks
    // to be (the default north-west gravity), and a window manager may place a window by its own
    // rule; either way the stored position (the client area's) would come back changed at the next
    // start, creeping down by the title bar's height each time. Settled once the window is seen
    // there, so a move of the player's is never undone; a few moves at most, in case a window
    // manager refuses them.
    if (getPosition() == placedPosition)
    {
        placementSettled = true;
        return;
    }

    --placementMovesLeft;
    const ScopedValueSetter<bool> ownMove (movingToPlace, true);
    setTopLeftPosition (placedPosition);
}

void StandaloneFilterWindow::finishFirstShowing()
{
    firstShowing = false;

    // Sizes reported while the window was being shown left the editor as it was; the window takes
    // the editor's size again.
    if (auto* content = getMainContent())
        content->fitToEditor();
}

void StandaloneFilterWindow::updateContent()
{
    auto* content = new MainContentComponent (*this);
    editorSizeConstrainer.content = content;
    setContentOwned (content, true);
}

void StandaloneFilterWindow::buttonClicked (Button*)
{
    PopupMenu menu;
    menu.addItem (1, TRANS ("Audio/MIDI Settings..."));
    menu.addSeparator();
    menu.addItem (2, TRANS ("Save current state..."));
    menu.addItem (3, TRANS ("Load a saved state..."));
    menu.addSeparator();
    menu.addItem (4, TRANS ("Reset to default state"));

    menu.showMenuAsync (PopupMenu::Options(), ModalCallbackFunction::forComponent (menuCallback, this));
}

void StandaloneFilterWindow::EditorSizeConstrainer::checkBounds (Rectangle<int>& bounds, const Rectangle<int>& previousBounds,
                                                                 const Rectangle<int>& limits, bool isStretchingTop,
                                                                 bool isStretchingLeft, bool isStretchingBottom,
                                                                 bool isStretchingRight)
{
    auto* editorConstrainer = content != nullptr ? content->getEditorConstrainer() : nullptr;

    if (editorConstrainer == nullptr)
    {
        ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                 isStretchingBottom, isStretchingRight);
        return;
    }

    const auto border = content->computeBorder();
    const auto requested = bounds;

    auto editorBounds = border.subtractedFrom (bounds);
    editorConstrainer->checkBounds (editorBounds, border.subtractedFrom (previousBounds), limits, isStretchingTop,
                                    isStretchingLeft, isStretchingBottom, isStretchingRight);
    bounds = border.addedTo (editorBounds).withPosition (requested.getPosition());

    // The edge that is not being dragged stays where it was.
    if (isStretchingTop && ! isStretchingBottom)
        bounds = bounds.withBottomY (previousBounds.getBottom());
    else if (isStretchingBottom && ! isStretchingTop)
        bounds = bounds.withY (previousBounds.getY());

    if (isStretchingLeft && ! isStretchingRight)
        bounds = bounds.withRightX (previousBounds.getRight());
    else if (isStretchingRight && ! isStretchingLeft)
        bounds = bounds.withX (previousBounds.getX());
}

//==================================================================================================
StandaloneFilterWindow::MainContentComponent::MainContentComponent (StandaloneFilterWindow& window)
    : owner (window), notificationArea (this)
{
    auto* processor = owner.getAudioProcessor();
    editor.reset (processor->hasEditor() ? processor->createEditorIfNeeded()
                                         : new GenericAudioProcessorEditor (*processor));

    inputMutedValue.referTo (owner.pluginHolder->getMuteInputValue());

    if (editor != nullptr)
    {
        editor->addComponentListener (this);
        handleMovedOrResized();
        addAndMakeVisible (editor.get());
    }

    addChildComponent (notificationArea);

    if (owner.pluginHolder->getProcessorHasPotentialFeedbackLoop())
    {
        inputMutedValue.addListener (this);
        shouldShowNotification = (bool) inputMutedValue.getValue();
    }

    inputMutedChanged (shouldShowNotification);
}

StandaloneFilterWindow::MainContentComponent::~MainContentComponent()
{
    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        owner.pluginHolder->processor->editorBeingDeleted (editor.get());
        editor.reset();
    }
}

void StandaloneFilterWindow::MainContentComponent::resized()
{
    handleResized();
}

void StandaloneFilterWindow::MainContentComponent::valueChanged (Value& value)
{
    inputMutedChanged ((bool) value.getValue());
}

void StandaloneFilterWindow::MainContentComponent::buttonClicked (Button*)
{
    owner.pluginHolder->getMuteInputValue().setValue (false);
}

void StandaloneFilterWindow::MainContentComponent::componentMovedOrResized (Component&, bool, bool)
{
    handleMovedOrResized();
}

void StandaloneFilterWindow::MainContentComponent::inputMutedChanged (bool shown)
{
    shouldShowNotification = shown;
    notificationArea.setVisible (shown);

    if (editor != nullptr)
    {
        const auto size = getSizeToContainEditor();
        setSize (size.getWidth(), size.getHeight() + (shown ? NotificationArea::height : 0));
    }
}

void StandaloneFilterWindow::MainContentComponent::handleResized()
{
    auto area = getLocalBounds();

    if (shouldShowNotification)
        notificationArea.setBounds (area.removeFromTop (NotificationArea::height));

    if (editor == nullptr)
        return;

    const auto position = area.getTopLeft().toFloat().transformedBy (editor->getTransform().inverted());

    if (preventResizingEditor || owner.isFirstShowing())
        editor->setTopLeftPosition (position.roundToInt());
    else
        editor->setBoundsConstrained (editor->getLocalArea (this, area.toFloat()).withPosition (position).toNearestInt());
}

void StandaloneFilterWindow::MainContentComponent::fitToEditor()
{
    handleMovedOrResized();
}

void StandaloneFilterWindow::MainContentComponent::handleMovedOrResized()
{
    const ScopedValueSetter<bool> moveOnly (preventResizingEditor, true);

    if (editor != nullptr)
    {
        const auto size = getSizeToContainEditor();
        setSize (size.getWidth(), size.getHeight() + (shouldShowNotification ? NotificationArea::height : 0));
    }
}

Rectangle<int> StandaloneFilterWindow::MainContentComponent::getSizeToContainEditor() const
{
    if (editor != nullptr)
        return getLocalArea (editor.get(), editor->getLocalBounds());
    return {};
}

ComponentBoundsConstrainer* StandaloneFilterWindow::MainContentComponent::getEditorConstrainer() const
{
    return editor != nullptr ? editor->getConstrainer() : nullptr;
}

BorderSize<int> StandaloneFilterWindow::MainContentComponent::computeBorder() const
{
    BorderSize<int> frame;
    if (auto* peer = owner.getPeer())
        if (const auto size = peer->getFrameSizeIfPresent())
            frame = *size;

    return frame.addedTo (owner.getContentComponentBorder())
        .addedTo (BorderSize<int> (shouldShowNotification ? NotificationArea::height : 0, 0, 0, 0));
}

//==================================================================================================
StandaloneFilterWindow::MainContentComponent::NotificationArea::NotificationArea (Button::Listener* unmuteListener)
    : notificationLabel ("notification", "AUDIO INPUT IS MUTED TO AVOID FEEDBACK LOOP !!"),
      unmuteButton ("UNMUTE INPUT")
{
    notificationLabel.setColour (Label::textColourId, textColour);
    notificationLabel.setJustificationType (Justification::centred);

    unmuteButton.setComponentID ("stxt");
    unmuteButton.setLookAndFeel (&standaloneLookAndFeel);
    unmuteButton.setColour (TextButton::textColourOffId, textColour);
    unmuteButton.setColour (TextButton::textColourOnId, textColour.darker (0.05f));
    unmuteButton.setWantsKeyboardFocus (false);
    unmuteButton.addListener (unmuteListener);

    setOpaque (true);
    addAndMakeVisible (notificationLabel);
    addAndMakeVisible (unmuteButton);
}

StandaloneFilterWindow::MainContentComponent::NotificationArea::~NotificationArea()
{
    unmuteButton.setLookAndFeel (nullptr);
}

void StandaloneFilterWindow::MainContentComponent::NotificationArea::paint (Graphics& g)
{
    g.fillAll (accentColour.darker (0.3f));
}

void StandaloneFilterWindow::MainContentComponent::NotificationArea::resized()
{
    // reduced() never makes a side negative, so a strip of 6 pixels or less leaves the button none.
    auto area = getLocalBounds().reduced (3);

    unmuteButton.setBounds (area.removeFromRight (jmin (120, area.getWidth())));
    notificationLabel.setBounds (getLocalBounds());
    notificationLabel.setFont (Font (0.8f * (float) getHeight()));
}
} // namespace juce
