#include "processor/ZeConstants.h"

namespace
{
// The three typefaces live until JUCE shuts down rather than until static destruction: their glyph
// caches hold JUCE objects whose leak counters are gone by then.
class EmbeddedTypefaces : private juce::DeletedAtShutdown
{
public:
    EmbeddedTypefaces() = default;
    ~EmbeddedTypefaces() override { clearSingletonInstance(); }

    const juce::Typeface::Ptr label = juce::Typeface::createSystemTypefaceFor (
        VardoResources::Riviera_otf, (size_t) VardoResources::Riviera_otfSize);
    const juce::Typeface::Ptr icon = juce::Typeface::createSystemTypefaceFor (
        VardoResources::fontaudio_ttf, (size_t) VardoResources::fontaudio_ttfSize);
    const juce::Typeface::Ptr text = juce::Typeface::createSystemTypefaceFor (
        VardoResources::VDS_ttf, (size_t) VardoResources::VDS_ttfSize);

    JUCE_DECLARE_SINGLETON (EmbeddedTypefaces, false)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaces)
} // namespace

juce::Typeface::Ptr labelTypeface() { return EmbeddedTypefaces::getInstance()->label; }
juce::Typeface::Ptr iconTypeface() { return EmbeddedTypefaces::getInstance()->icon; }
juce::Typeface::Ptr textTypeface() { return EmbeddedTypefaces::getInstance()->text; }
