/*
 * Builds, lays out and paints the plug-in window. The constructor creates every panel and wires
 * the top bar's callbacks and its confirm dialog. It also attaches a hidden slider to the
 * "fxVisible" parameter, so page buttons, host automation and the stored tab all change the page
 * through one value. resized first shrinks the editor to getMaxHeight, then places every child at
 * fractions of its width and height and stores the areas that paint later uses for panel
 * backgrounds, shadows and the page selector. A one-second timer lays out again when the display
 * may have changed, and the destructor stores the size that the next constructor restores through
 * constrainStoredSize.
 */
#include "editor/ZePluginAudioProcessorEditor.h"

#include "editor/ZeColourVariants.h"
#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"

#include <climits>

std::function<std::optional<int> (juce::Rectangle<int>)> ZePluginAudioProcessorEditor::userAreaHeightForTests;

namespace
{
// Returns the user-area height of the display holding screenArea; an empty result means
// getMaxHeight sets no limit.
std::optional<int> desktopUserAreaHeight (juce::Rectangle<int> screenArea)
{
    if (ZePluginAudioProcessorEditor::userAreaHeightForTests != nullptr)
        return ZePluginAudioProcessorEditor::userAreaHeightForTests (screenArea);

    // Headless, or a display list that is momentarily empty: no display to fit.
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (displays.displays.isEmpty())
        return std::nullopt;
    // A rectangle that lies on no display gives a null display and therefore no limit.
    if (const auto* display = displays.getDisplayForRect (screenArea))
        return display->userArea.getHeight();
    return std::nullopt;
}

// timerCallback uses this count to choose between laying out only when needed and laying out on
// every tick.
int numberOfDisplays()
{
    return juce::Desktop::getInstance().getDisplays().displays.size();
}
} // namespace

ZePluginAudioProcessorEditor::ZePluginAudioProcessorEditor (ZePluginAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      audioProcessor (p),
      ioSettings(),
      stageMode (p),
      dynControl (p),
      topBar (p),
      noticeViewer (p.playerNotices, topBar.getConfirmDialog(), topBar.getSaveAsDialog()),
      amp (p),
      bottomBar (p),
      comp (p),
      overdrive (p),
      cab (p),
      homePage { { &comp, &overdrive, &cab }, { "isCompOn", "isOverdriveOn", "isCabOn" } },
      chorus (p),
      phaser (p),
      modPage { { &chorus, &phaser }, { "isChorusOn", "isPhaserOn" } },
      delay (p),
      reverb (p),
      echoPage { { &delay, &reverb }, { "isDelayOn", "isReverbOn" } },
      tuner (p),
      panelShadow (shadowColour, 52, { 0, 24 }),
      discShadow (shadowColour, 80, { 0, 9 }),
      pageGlyphFont (iconTypeface()),
      pageGlyphs { ZeGlyph::tuner, ZeGlyph::home, ZeGlyph::modulations, ZeGlyph::time_fx }
{
    // The constrainer keeps the player's drags within the same limits and ratio that
    // constrainStoredSize applies to the stored size.
    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    getConstrainer()->setFixedAspectRatio (aspectRatio);
    // The standalone program gets no resizer; inside a host the corner resizer is made fully
    // transparent just below.
    setResizable (! ZePluginAudioProcessor::isStandalone(), true);
    if (resizableCorner != nullptr)
        resizableCorner->setAlpha (0.0f);

    // A stored 1000 x 700 misses the ratio (1000 / 1.3 = 769.2), so it becomes 1000 x 769.
    const auto size = constrainStoredSize (audioProcessor.editorWidth.load(), audioProcessor.editorHeight.load());
    setSize (size.x, size.y);

    // Every text without a typeface of its own is drawn in the product's text face.
    auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    defaultLookAndFeel.setDefaultSansSerifTypeface (textTypeface());
    // These colours go to the default look and feel, so they reach every component that has no
    // look and feel of its own, popup menus and combo boxes included.
    defaultLookAndFeel.setColour (juce::ResizableWindow::backgroundColourId, panelColour);
    defaultLookAndFeel.setColour (juce::ComboBox::backgroundColourId, panelColour);
    defaultLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, backgroundColour);
    defaultLookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId,
                                  ZeColourVariants::brightened (backgroundColour));
    defaultLookAndFeel.setColour (juce::TextButton::buttonColourId, panelColour);
    defaultLookAndFeel.setColour (juce::ListBox::backgroundColourId, juce::Colour (0x00000000));
    defaultLookAndFeel.setColour (juce::ScrollBar::thumbColourId, textColour);

    tooltipWindow.setMillisecondsBeforeTipAppears (200);
    tooltipWindow.setLookAndFeel (&lookAndFeel);
    tooltipWindow.setOpaque (false);

    // The slider is never seen (alpha 0) and only links the page buttons to the parameter; the
    // range 0 to 3 in steps of 1 gives the four pages.
    pageSliderAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        audioProcessor.apvts, "fxVisible", pageSlider);
    pageSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    pageSlider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    pageSlider.setRange (0.0, 3.0, 1.0);
    pageSlider.setAlpha (0.0f);
    // A page change that reached the parameter while no editor existed (host automation) shows
    // now: the page is the parameter's.
    audioProcessor.visibleFxTab.store ((int) pageSlider.getValue());
    // The listener is added after the initial read, so the first layout comes from the explicit
    // calls below and not from a slider callback.
    pageSlider.addListener (this);

    // Children added later lie above earlier ones: the panels go first, then the hidden overlays
    // above them, and the page buttons last of all.
    for (auto* panel : std::initializer_list<juce::Component*> { &bottomBar, &topBar, &amp, &comp, &overdrive, &cab,
                                                                   &chorus, &phaser, &delay, &reverb, &tuner })
        addAndMakeVisible (panel);
    for (auto* overlay : std::initializer_list<juce::Component*> { &stageMode, &dynControl, &ioSettings })
    {
        addAndMakeVisible (overlay);
        overlay->setVisible (false);
    }
    // Visibility changes of these three drive componentVisibilityChanged: the overlays hide the
    // product label, and the dialog sends the top bar back.
    stageMode.addComponentListener (this);
    dynControl.addComponentListener (this);
    topBar.getConfirmDialog().addComponentListener (this);

    topBar.onShowDynamicControl = [this]
    {
        dynControl.setVisible (true);
        repaint();
    };
    topBar.onShowStageMode = [this]
    {
        // The preset lists are refreshed before the overlay appears, so it shows the current ones.
        stageMode.refreshPresetLists();
        stageMode.stageModeChanged();
        stageMode.setVisible (true);
        repaint();
    };
    topBar.onShowAudioSettings = [this]
    {
        // Only the standalone program shows audio settings; in a plug-in the call just repaints.
        if (ZePluginAudioProcessor::isStandalone())
            ioSettings.showAudioSettings();
        repaint();
    };

    // Deleting impulse responses asks through the same dialog as deleting a preset; what the
    // panel has to tell waits its turn with every other notice.
    cab.askToConfirm = [this] (const juce::String& question, std::function<void()> action)
    { topBar.getConfirmDialog().showQuestion (question, std::move (action)); };
    cab.tellPlayer = [this] (const juce::String& heading, const juce::String& detail)
    { audioProcessor.playerNotices.post ({ heading, detail }); };

    // What the top bar's dialog says must be seen over an open overlay too (a stage slot that
    // cannot be loaded): the bar comes to the front once the dialog takes clicks, so that a click
    // let through while a message appears reaches the overlay the player aimed at.
    topBar.getConfirmDialog().onTakingClicks = [this] { topBar.toFront (false); };

    // The buttons are transparent and take only clicks and tooltips; paint draws the pill, the
    // selected dot and the glyphs underneath them.
    for (size_t i = 0; i < pageButtons.size(); ++i)
    {
        auto& button = pageButtons[i];
        button.setAlpha (0.0f);
        button.setTooltip (pageNames[i]);
        button.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
        button.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00000000));
        button.setOpaque (false);
        button.addListener (this);
        addAndMakeVisible (button);
    }

    // Visibility comes first because resized positions only the current page's panels; both run
    // before the first paint.
    updatePageVisibility();
    resized();

    if (ZePluginAudioProcessor::isStandalone())
        useNativeTitleBar();

    // The timer re-checks the display once a second.
    startTimer (1000);

    // What the processor or the standalone program had to tell while no editor was open (or was
    // showing as the last editor closed) shows now; later notices as they come.
    noticeViewer.showNext();
}

ZePluginAudioProcessorEditor::~ZePluginAudioProcessorEditor()
{
    // The callback captures this, so it is cleared before any member is destroyed.
    topBar.getConfirmDialog().onTakingClicks = nullptr;
    stopTimer();
    stageMode.removeComponentListener (this);
    dynControl.removeComponentListener (this);
    topBar.getConfirmDialog().removeComponentListener (this);
    // The processor keeps the size for the next editor, which passes it through
    // constrainStoredSize.
    audioProcessor.editorWidth.store (getWidth());
    audioProcessor.editorHeight.store (getHeight());
    // The tooltip window stops referring to lookAndFeel before the members are destroyed.
    tooltipWindow.setLookAndFeel (nullptr);
}

juce::Point<int> ZePluginAudioProcessorEditor::constrainStoredSize (int width, int height)
{
    const bool withinLimits = width >= minimumWidth && width <= maximumWidth && height >= minimumHeight
                              && height <= maximumHeight;
    // A one-pixel tolerance keeps rounded sizes: 1000 x 769 differs from 769.23 by 0.23 and stays
    // as it is.
    if (withinLimits && std::abs ((double) width / aspectRatio - (double) height) <= 1.0)
        return { width, height };

    // 0 x 0 fails the limits, takes width 806 and height round(806 / 1.3) = 620; an oversized
    // width becomes 1560 x 1200.
    const int w = juce::jlimit (minimumWidth, maximumWidth, width);
    const int h = juce::jlimit (minimumHeight, maximumHeight, juce::roundToInt ((double) w / aspectRatio));
    return { w, h };
}

void ZePluginAudioProcessorEditor::useNativeTitleBar()
{
    // The standalone window may not be on the desktop yet: three tries, 5 ms apart.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        try
        {
            // Only a DocumentWindow in the first top-level slot counts; any other kind of window
            // counts as not there yet.
            if (auto* window = dynamic_cast<juce::DocumentWindow*> (juce::TopLevelWindow::getTopLevelWindow (0)))
            {
                window->setUsingNativeTitleBar (true);
                return;
            }
        }
        catch (...)
        {
        }

        // The wait blocks the message thread, sleeping in 1 ms steps.
        const auto start = juce::Time::getMillisecondCounter();
        while (juce::Time::getMillisecondCounter() - start < 5)
            juce::Thread::sleep (1);
    }
}

//==================================================================================================
int ZePluginAudioProcessorEditor::currentPage() const
{
    // The processor's visibleFxTab is the source; the constructor and sliderValueChanged keep it
    // equal to the slider.
    return audioProcessor.visibleFxTab.load();
}

bool ZePluginAudioProcessorEditor::isParameterOn (const juce::String& parameterId) const
{
    // An unknown parameter id gives a null pointer and counts as off.
    const auto* raw = audioProcessor.apvts.getRawParameterValue (parameterId);
    return raw != nullptr && raw->load() != 0.0f;
}

std::vector<juce::Component*> ZePluginAudioProcessorEditor::getEffectPanels()
{
    return { &comp, &overdrive, &cab, &chorus, &phaser, &delay, &reverb, &tuner };
}

// For example, a user area 1040 high gives 894.
int ZePluginAudioProcessorEditor::getMaxHeight() const
{
    const auto* top = getTopLevelComponent();
    const auto height = desktopUserAreaHeight (top->getScreenBounds());
    // INT_MAX means resized never shrinks the editor.
    if (! height.has_value() || *height <= 0)
        return INT_MAX;
    return (int) ((double) *height * 0.86);
}

void ZePluginAudioProcessorEditor::timerCallback()
{
    // With one display, only a shrunken user area needs a new layout; with several, the window may
    // have moved to a display of another height, so every tick lays out and repaints.
    if (numberOfDisplays() < 2)
    {
        if (getMaxHeight() < getHeight())
            resized();
        return;
    }

    resized();
    repaint();
}

void ZePluginAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (slider != &pageSlider)
        return;

    // The value is stored first because resized, paint and updatePageVisibility all read
    // currentPage.
    audioProcessor.visibleFxTab.store ((int) pageSlider.getValue());
    resized();
    repaint();
    updatePageVisibility();
}

void ZePluginAudioProcessorEditor::buttonClicked (juce::Button* button)
{
    for (size_t i = 0; i < pageButtons.size(); ++i)
        if (button == &pageButtons[i])
            pageSlider.setValue ((double) i, juce::sendNotificationAsync);
}

void ZePluginAudioProcessorEditor::componentVisibilityChanged (juce::Component& component)
{
    // Back under the overlays, to its place before the amplifier panel, once the dialog closes.
    if (&component == &topBar.getConfirmDialog())
    {
        if (! component.isVisible())
            topBar.toBehind (&amp);
        return;
    }

    topBar.getProductLabel().setVisible (! stageMode.isVisible() && ! dynControl.isVisible());
}

void ZePluginAudioProcessorEditor::updatePageVisibility()
{
    // Exactly one page's panels are visible: 1 home, 2 modulation, 3 echo, 0 tuner.
    const int page = currentPage();
    comp.setVisible (page == 1);
    overdrive.setVisible (page == 1);
    cab.setVisible (page == 1);
    chorus.setVisible (page == 2);
    phaser.setVisible (page == 2);
    delay.setVisible (page == 3);
    reverb.setVisible (page == 3);
    tuner.setVisible (page == 0);
}

//==================================================================================================
void ZePluginAudioProcessorEditor::resized()
{
    const int maxHeight = getMaxHeight();
    // Keeping the ratio, a limit of 894 gives a width of 1162. setBounds re-enters resized with
    // the smaller size, and this call then lays out that same size again.
    if (maxHeight < getHeight())
        setBounds (getX(), getY(), (int) ((double) maxHeight * aspectRatio), maxHeight);

    const int W = getWidth(), H = getHeight();
    const auto fW = (float) W, fH = (float) H;

    // At a width of 1300 the margin is 15.0.
    margin = 0.011538f * fW;
    const int mi = (int) margin;

    ioSettings.setBounds (0, 0, W, H);

    // Worked for 1300 x 1000: T = 122, P = 470, mi = 15, A = 1270, so the amplifier spans y 122 to
    // 592.
    const int T = (int) (0.1225f * fH);
    topBar.setBounds (0, 0, W, T);

    const int A = W - 2 * mi, P = (int) (0.47f * fH);
    amp.setBounds (mi, T, A, P);

    const auto a = (float) amp.getWidth(), pa = (float) amp.getHeight();
    // hw = 0.492 × 1270 = 624, so each side panel takes just under half the amplifier width. The
    // two discs are centred in the gap between them, 99.9 and 55.0 wide at 1300.
    const int hw = (int) (0.492f * a);
    ampLeftArea = { mi, T, hw, P };
    ampRightArea = { W - hw - mi, T, hw, P };
    const auto channelSide = 0.0787f * a, powerSide = 0.0433f * a;
    channelDiscArea = { (fW - channelSide) / 2.0f, (float) T + 0.4468f * pa, channelSide, channelSide };
    powerDiscArea = { (fW - powerSide) / 2.0f, (float) T + 0.0638f * pa, powerSide, powerSide };

    // At 1300 x 1000: y0 = 607, R = 220, C = 300.
    const int y0 = T + P + mi;
    const int R = (int) (0.22f * fH);
    const int C = (int) (0.23078f * fW);

    switch (currentPage())
    {
        case 1:
            // Comp spans x 15 to 315 and cab spans x 985 to 1285; overdrive fills the middle, 1300
            // − 600 − 60 = 640 wide, with a margin on each side.
            comp.setBounds (mi, y0, C, R);
            overdrive.setBounds (2 * mi + C, y0, W - 2 * C - 4 * mi, R);
            cab.setBounds (W - C - mi, y0, C, R);
            break;
        case 2:
            chorus.setBounds (mi, y0, hw, R);
            phaser.setBounds (W - hw - mi, y0, hw, R);
            break;
        case 3:
            // Delay takes everything left of the reverb column: 1300 − 45 − 300 = 955 wide.
            delay.setBounds (mi, y0, W - 3 * mi - C, R);
            reverb.setBounds (W - C - mi, y0, C, R);
            break;
        default:
            tuner.setBounds (mi, y0, A, R);
            break;
    }

    // The bottom bar takes the rest: y 827 to 1000 at 1300 x 1000.
    bottomBar.setBounds (0, y0 + R, W, H - R - y0);

    // At 1300 wide: S = 65, G = 5, buttonY = 843 and firstX = (1300 − 260 − 15) / 2 = 512, so the
    // row of four is centred.
    const int S = (int) (0.05f * fW);
    const int G = (int) (0.09f * (float) S);
    const int buttonY = (int) (1.02f * (float) bottomBar.getY());
    const int firstX = (int) ((float) (W - 4 * S - 3 * G) * 0.5f);
    for (size_t i = 0; i < pageButtons.size(); ++i)
    {
        pageButtonAreas[i] = { firstX + (int) i * (S + G), buttonY, S, S };
        pageButtons[i].setBounds (pageButtonAreas[i]);
    }
    // The offset is measured from the bottom bar's top, 843 + 65 − 827 = 81 at 1300 x 1000.
    bottomBar.keepMakerLabelBelow (pageButtonAreas.front().getBottom() - bottomBar.getY());

    // The overlays cover the top bar and the amplifier inside the margin: 577 high at 1300 x 1000.
    const int overlayHeight = (amp.getY() + amp.getHeight()) - mi;
    stageMode.setBounds (mi, mi, A, overlayHeight);
    dynControl.setBounds (mi, mi, A, overlayHeight);
}

void ZePluginAudioProcessorEditor::renderDiscShadow()
{
    // The cached image is reused while the disc areas match the areas it was drawn for; it is
    // rendered from paint, after resized has set them.
    if (discShadowImage.isValid() && discShadowChannelArea == channelDiscArea && discShadowPowerArea == powerDiscArea)
        return;

    juce::Path discs;
    discs.addEllipse (channelDiscArea);
    discs.addEllipse (powerDiscArea);

    // The image covers the discs moved by the shadow offset plus the blur radius and 2 pixels;
    // jmax keeps it at least 1 x 1.
    const auto area = (discs.getBounds().getSmallestIntegerContainer() + discShadow.offset).expanded (discShadow.radius + 2);
    discShadowImage = juce::Image (juce::Image::ARGB, juce::jmax (1, area.getWidth()), juce::jmax (1, area.getHeight()), true);
    {
        juce::Graphics g (discShadowImage);
        // The translation lets the shadow draw in editor coordinates, and drawImageAt later puts
        // the image back at the same origin.
        g.addTransform (juce::AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
        discShadow.drawForPath (g, discs);
    }
    discShadowOrigin = area.getPosition();
    discShadowChannelArea = channelDiscArea;
    discShadowPowerArea = powerDiscArea;
}

void ZePluginAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (ZeColourVariants::scaled (panelColour, 0.89285713f));

    // The side panels are painted behind the amplifier component, since children draw over the
    // editor's paint.
    for (const auto& area : { ampLeftArea, ampRightArea })
    {
        panelShadow.drawForRectangle (g, area);
        g.setColour (panelColour);
        g.fillRoundedRectangle (area.toFloat(), margin);
    }

    const int page = currentPage();
    if (page == 0)
    {
        panelShadow.drawForRectangle (g, tuner.getBounds());
        g.setColour (panelColour);
        g.fillRoundedRectangle (tuner.getBounds().toFloat(), margin);
    }
    else
    {
        // Any page other than 0, 2 or 3 uses the home group. panels and powerParameterIds match by
        // position, and a panel whose power parameter is off is drawn darker.
        const auto& group = page == 2 ? modPage : page == 3 ? echoPage : homePage;
        const auto offColour = ZeColourVariants::scaled (panelColour, 0.8333333f);
        for (size_t i = 0; i < group.panels.size(); ++i)
        {
            const auto bounds = group.panels[i]->getBounds();
            panelShadow.drawForRectangle (g, bounds);
            g.setColour (isParameterOn (group.powerParameterIds[i]) ? panelColour : offColour);
            g.fillRoundedRectangle (bounds.toFloat(), margin);
        }
    }

    // The cached shadow goes down first, then the discs are filled over it.
    renderDiscShadow();
    g.drawImageAt (discShadowImage, discShadowOrigin.x, discShadowOrigin.y);
    juce::Path discs;
    discs.addEllipse (channelDiscArea);
    discs.addEllipse (powerDiscArea);
    g.setColour (panelColour);
    g.fillPath (discs);

    const auto& first = pageButtonAreas.front();
    const auto& last = pageButtonAreas.back();
    g.setFont (pageGlyphFont.withHeight (0.78f * (float) first.getHeight()));
    g.setColour (backgroundColour);
    // One pill runs from the first button's left edge to the last button's right edge, with a
    // corner radius of half its height.
    g.fillRoundedRectangle (juce::Rectangle<int> (first.getX(), first.getY(), last.getRight() - first.getX(),
                                                  first.getHeight())
                                .toFloat(),
                            0.5f * (float) first.getHeight());

    for (int i = 0; i < 4; ++i)
    {
        const auto& area = pageButtonAreas[(size_t) i];
        // The current page gets a text-coloured dot inset by 5%, with its glyph in the background
        // colour; other glyphs are drawn in the text colour on the pill.
        if (i == page)
        {
            const auto inset = 0.05f * (float) area.getHeight();
            const auto dot = area.toFloat();
            g.setColour (textColour);
            g.fillEllipse (dot.getX() + inset, dot.getY() + inset, juce::jmax (0.0f, dot.getWidth() - 2.0f * inset),
                           juce::jmax (0.0f, dot.getHeight() - 2.0f * inset));
            g.setColour (backgroundColour);
        }
        else
        {
            g.setColour (textColour);
        }
        g.drawFittedText (pageGlyphs[(size_t) i], area, juce::Justification::centred, 1);
    }
}
