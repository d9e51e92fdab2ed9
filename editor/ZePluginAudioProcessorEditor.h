#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/AmpComponent.h"
#include "editor/BottomBarComponent.h"
#include "editor/CabComponent.h"
#include "editor/ChorusComponent.h"
#include "editor/CompComponent.h"
#include "editor/DelayComponent.h"
#include "editor/DynControlComponent.h"
#include "editor/IOSettingsComponent.h"
#include "editor/OverdriveComponent.h"
#include "editor/PhaserComponent.h"
#include "editor/ReverbComponent.h"
#include "editor/StageModeComponent.h"
#include "editor/TopBarComponent.h"
#include "editor/TunerComponent.h"
#include "editor/ZeLookAndFeel.h"
#include "editor/ZeNoticeViewer.h"

#include <functional>
#include <optional>
#include <vector>

class ZePluginAudioProcessor;

// The plug-in window: top bar, amplifier panel, one page of effect panels, bottom bar, four page
// buttons and the overlays (stage mode, dynamic control, audio settings). Everything sits at
// fixed fractions of the editor's size; the size keeps a ratio of 1.3 between 806 x 620 and
// 1560 x 1200, and the height never stays above 0.86 of the user area of the display showing it.
//
// Pages follow the parameter "fxVisible" through a hidden slider: 0 tuner, 1 home (compressor,
// overdrive, cabinet), 2 modulation (chorus, phaser), 3 echo (delay, reverb).
//
// Message thread only.
class ZePluginAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::Timer,
                                     public juce::Slider::Listener,
                                     public juce::Button::Listener,
                                     private juce::ComponentListener
{
public:
    static constexpr int minimumWidth = 806, minimumHeight = 620;
    static constexpr int maximumWidth = 1560, maximumHeight = 1200;
    static constexpr double aspectRatio = 1.3;

    explicit ZePluginAudioProcessorEditor (ZePluginAudioProcessor& processor);
    ~ZePluginAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void sliderValueChanged (juce::Slider* slider) override;
    void buttonClicked (juce::Button* button) override;

    void updatePageVisibility();

    // 0.86 of the user-area height of the display that shows the editor; no limit (INT_MAX) when
    // there is no display at all (headless) or it reports no usable area.
    int getMaxHeight() const;

    // A stored size brought within the limits and the ratio: a size that already keeps them (to
    // the pixel) stays; anything else, 0 x 0 included, takes the width within the limits and the
    // height that goes with it.
    static juce::Point<int> constrainStoredSize (int width, int height);

    // Where the editor learns the user-area height of the display showing a screen rectangle;
    // empty means JUCE's desktop. Tests put a display of their own (or none) here.
    static std::function<std::optional<int> (juce::Rectangle<int>)> userAreaHeightForTests;

    // Read access for tests and tools.
    TopBarComponent& getTopBar() noexcept { return topBar; }
    BottomBarComponent& getBottomBar() noexcept { return bottomBar; }
    AmpComponent& getAmp() noexcept { return amp; }
    StageModeComponent& getStageMode() noexcept { return stageMode; }
    DynControlComponent& getDynControl() noexcept { return dynControl; }
    IOSettingsComponent& getIOSettings() noexcept { return ioSettings; }
    // The effect panels in the order compressor, overdrive, cabinet, chorus, phaser, delay,
    // reverb, tuner.
    std::vector<juce::Component*> getEffectPanels();
    juce::TextButton& getPageButton (int page) noexcept { return pageButtons[(size_t) page]; }
    juce::Rectangle<int> getPageButtonArea (int page) const noexcept { return pageButtonAreas[(size_t) page]; }
    juce::Rectangle<int> getAmpLeftArea() const noexcept { return ampLeftArea; }
    juce::Rectangle<int> getAmpRightArea() const noexcept { return ampRightArea; }
    juce::Rectangle<float> getChannelDiscArea() const noexcept { return channelDiscArea; }
    juce::Rectangle<float> getPowerDiscArea() const noexcept { return powerDiscArea; }
    float getMargin() const noexcept { return margin; }
    juce::TooltipWindow& getTooltipWindow() noexcept { return tooltipWindow; }

private:
    struct PageGroup
    {
        std::vector<juce::Component*> panels;
        std::vector<juce::String> powerParameterIds;
    };

    // The stage-mode and dynamic-control overlays cover the top bar inside the editor's margin;
    // the product name, wider than its column at the edge, would show beside them. The top bar
    // goes back under the overlays when its dialog closes.
    void componentVisibilityChanged (juce::Component& component) override;

    int currentPage() const;
    bool isParameterOn (const juce::String& parameterId) const;
    void useNativeTitleBar();
    void renderDiscShadow();

    ZePluginAudioProcessor& audioProcessor;
    ZeLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow;
    float margin = 30.0f;

    IOSettingsComponent ioSettings;
    StageModeComponent stageMode;
    DynControlComponent dynControl;
    TopBarComponent topBar;
    // After the top bar, whose dialogs it shows notices in: it goes before them.
    ZeNoticeViewer noticeViewer;
    AmpComponent amp;
    juce::Rectangle<int> ampLeftArea, ampRightArea;
    juce::Rectangle<float> channelDiscArea, powerDiscArea;
    BottomBarComponent bottomBar;
    CompComponent comp;
    OverdriveComponent overdrive;
    CabComponent cab;
    PageGroup homePage;
    ChorusComponent chorus;
    PhaserComponent phaser;
    PageGroup modPage;
    DelayComponent delay;
    ReverbComponent reverb;
    PageGroup echoPage;
    TunerComponent tuner;

    juce::DropShadow panelShadow;
    juce::DropShadow discShadow;
    // The discs' shadow is a blur of radius 80: rendered once per layout, not at every paint (a
    // blur that size costs tens of milliseconds, and the panels above repaint often).
    juce::Image discShadowImage;
    juce::Rectangle<float> discShadowChannelArea, discShadowPowerArea;
    juce::Point<int> discShadowOrigin;
    juce::Font pageGlyphFont;
    std::array<juce::String, 4> pageGlyphs;
    std::array<juce::Rectangle<int>, 4> pageButtonAreas;
    std::array<juce::TextButton, 4> pageButtons;
    std::array<juce::String, 4> pageNames { "Tuner", "Home", "Mod", "Echo" };
    juce::Slider pageSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> pageSliderAttachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZePluginAudioProcessorEditor)
};
