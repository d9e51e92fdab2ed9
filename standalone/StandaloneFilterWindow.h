#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include "standalone/StandaloneLookAndFeel.h"
#include "standalone/StandalonePluginHolder.h"

namespace juce
{
// The standalone program's one window: JUCE's document window around the plug-in holder, whose
// content is the processor's editor with the feedback-mute strip above it.
class StandaloneFilterWindow : public DocumentWindow,
                               private Button::Listener,
                               private AsyncUpdater
{
public:
    using PluginInOuts = StandalonePluginHolder::PluginInOuts;

    StandaloneFilterWindow (const String& title,
                            Colour backgroundColour,
                            PropertySet* settingsToUse,
                            bool takeOwnershipOfSettings,
                            const String& preferredDefaultDeviceName = {},
                            const AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions = nullptr,
                            const Array<PluginInOuts>& constrainToConfiguration = {},
                            bool autoOpenMidiDevices = false);

    ~StandaloneFilterWindow() override;

    AudioProcessor* getAudioProcessor() const noexcept { return pluginHolder->processor.get(); }
    AudioDeviceManager& getDeviceManager() const noexcept { return pluginHolder->deviceManager; }

    // Deletes and re-creates the processor with its default state.
    void resetToDefaultState();

    // Saves the processor's state and ends the program.
    void closeButtonPressed() override;

    void handleMenuResult (int result);
    static void menuCallback (int result, StandaloneFilterWindow* window);

    void resized() override;
    void moved() override;
    void lookAndFeelChanged() override;
    void visibilityChanged() override;
    void broughtToFront() override;

    // From the moment the window is first made visible until the display reports it mapped: the
    // sizes a window manager reports on the way (a frame being fitted, requests handled late) do
    // not resize the editor, and the window takes the editor's size again at the end.
    bool isFirstShowing() const noexcept { return firstShowing; }

    virtual StandalonePluginHolder* getPluginHolder() { return pluginHolder.get(); }

    std::unique_ptr<StandalonePluginHolder> pluginHolder;

    //==============================================================================================
    // The editor, and above it the strip that says the input is muted.
    class MainContentComponent : public Component,
                                 private Value::Listener,
                                 private Button::Listener,
                                 private ComponentListener
    {
    public:
        explicit MainContentComponent (StandaloneFilterWindow& window);
        ~MainContentComponent() override;

        void resized() override;

        // What the window adds around the editor: the native frame, the window's own border and
        // the strip while it shows.
        BorderSize<int> computeBorder() const;
        ComponentBoundsConstrainer* getEditorConstrainer() const;
        // Sizes this component to the editor (and the strip while it shows); the window follows.
        void fitToEditor();

        //==========================================================================================
        class NotificationArea : public Component
        {
        public:
            static constexpr int height = 32;

            explicit NotificationArea (Button::Listener* unmuteListener);
            ~NotificationArea() override;

            void paint (Graphics& g) override;
            void resized() override;

            Label notificationLabel;
            TextButton unmuteButton;
            StandaloneLookAndFeel standaloneLookAndFeel;
        };

        NotificationArea& getNotificationArea() noexcept { return notificationArea; }
        AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }
        bool isShowingNotification() const noexcept { return shouldShowNotification; }

    private:
        void valueChanged (Value& value) override;
        void buttonClicked (Button* button) override;
        void componentMovedOrResized (Component& component, bool wasMoved, bool wasResized) override;

        void inputMutedChanged (bool shown);
        void handleResized();
        void handleMovedOrResized();
        Rectangle<int> getSizeToContainEditor() const;

        StandaloneFilterWindow& owner;
        NotificationArea notificationArea;
        std::unique_ptr<AudioProcessorEditor> editor;
        Value inputMutedValue;
        bool shouldShowNotification = false;
        bool preventResizingEditor = false;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
    };

    MainContentComponent* getMainContent() const { return dynamic_cast<MainContentComponent*> (getContentComponent()); }

private:
    // Lets the editor's own size limits decide the window's size: the window's border (frame,
    // content border, strip) is taken off before the editor's constrainer looks at a size.
    class EditorSizeConstrainer : public ComponentBoundsConstrainer
    {
    public:
        void checkBounds (Rectangle<int>& bounds, const Rectangle<int>& previousBounds, const Rectangle<int>& limits,
                          bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom,
                          bool isStretchingRight) override;

        MainContentComponent* content = nullptr;
    };

    void updateContent();
    void buttonClicked (Button* button) override;
    Rectangle<int> getInitialBounds() const;
    void keepPositionHint();
    void windowReported();
    void handleAsyncUpdate() override;
    void finishFirstShowing();

    TextButton optionsButton;
    EditorSizeConstrainer editorSizeConstrainer;
    // Where the client area was placed before the window was shown: the stored position, or the
    // centre of the primary display.
    Point<int> placedPosition;
    bool hasBeenShown = false;
    bool firstShowing = false;
    int placementMovesLeft = 5;
    bool placementSettled = false;
    bool movingToPlace = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneFilterWindow)
};
} // namespace juce
