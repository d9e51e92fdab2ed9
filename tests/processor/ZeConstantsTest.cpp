/*
 * Checks the shared constants against literal tables kept in this test: palette colours and the
 * derived panel shade, the control-row names and colours, the icon glyph table and its name
 * lookup, the factory presets and impulse responses tied to their embedded resources, the
 * typefaces and the embedded stage-mode JSON. Each test reads the constants directly, so changing
 * a constant means changing its table here in step.
 */
#include "processor/ZeConstants.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
// Wraps the embedded bytes in a stream that reads them in place rather than copying them, so the
// data must outlive the reader. Returns null when the bytes are not a WAV the format recognises.
std::unique_ptr<juce::AudioFormatReader> readWav (const char* data, std::uint64_t size)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (
        wav.createReaderFor (new juce::MemoryInputStream (data, (size_t) size, false), true));
}
} // namespace

TEST (Constants, Palette)
{
    // Each pair puts a constant beside its expected ARGB word. Alpha is the top byte, so
    // shadowColour, at 0x80, is the only entry that is not opaque.
    const std::pair<juce::Colour, juce::uint32> palette[] = {
        { backgroundColour, 0xff171717u }, { panelColour, 0xff313132u },  { panelShadeColour, 0xff252526u },
        { textColour, 0xffebebebu },       { greyColour, 0xff888888u },   { accentColour, 0xffe07a5fu },
        { greenColour, 0xff72a276u },      { blueColour, 0xff228cdbu },   { overdriveColour, 0xfffa9500u },
        { chorusColour, 0xff78b4ceu },     { phaserColour, 0xffe17414u }, { delayColour, 0xffc287e8u },
        { reverbColour, 0xff77aca2u },     { shadowColour, 0x800f0f0fu },
    };
    // The expected word is printed in hex on failure, which identifies the entry that differs.
    for (const auto& [colour, argb] : palette)
        EXPECT_EQ (colour.getARGB(), argb) << juce::String::toHexString ((juce::int64) argb);
}

TEST (Constants, PanelShadeIsThePanelColourDarkenedByThreeTenths)
{
    // 49 and 50 times 1/1.3 truncate to 37 and 38.
    EXPECT_EQ (panelShadeColour.getARGB(), 0xff252526u);
    // Darkening changes only the colour channels, so the shade keeps the panel's alpha.
    EXPECT_EQ (panelShadeColour.getAlpha(), panelColour.getAlpha());
}

TEST (Constants, DynamicControlRows)
{
    const char* names[] = { "CH1 GAIN", "CH1 VOLUME", "CH2 GAIN", "CH2 VOLUME", "OD DRIVE",
                            "OD LEVEL", "CHR LEVEL", "PHR LEVEL", "DLY LEVEL", "REV LEVEL" };
    const juce::Colour colours[] = { greenColour, greenColour, accentColour, accentColour, overdriveColour,
                                     overdriveColour, chorusColour, phaserColour, delayColour, reverbColour };
    // Sizes are asserted first so that the fixed loop of 10 never indexes past either table.
    ASSERT_EQ (controlNames.size(), 10u);
    ASSERT_EQ (dynControlRowColours.size(), 10u);
    for (size_t n = 0; n < 10; ++n)
    {
        EXPECT_EQ (controlNames[n], names[n]);
        EXPECT_EQ (dynControlRowColours[n], colours[n]) << n;
    }
}

TEST (Constants, GlyphsAreSingleCharactersAtTheirCodePoints)
{
    // Covers 46 consecutive code points plus the one after the gap.
    ASSERT_EQ (ZeGlyph::table.size(), 47u);
    ASSERT_EQ (ZeGlyph::strings.size(), 47u);

    std::set<std::string> names;
    for (size_t i = 0; i < ZeGlyph::table.size(); ++i)
    {
        const auto& entry = ZeGlyph::table[i];
        const auto& text = *ZeGlyph::strings[i];
        // U+F101 upwards without gaps, then U+F130 (U+F12F is unused).
        EXPECT_EQ (entry.codePoint, i < 46 ? (juce::juce_wchar) (0xF101 + i) : (juce::juce_wchar) 0xF130) << entry.shortName;
        EXPECT_EQ (text.length(), 1) << entry.shortName;
        EXPECT_EQ (text[0], entry.codePoint) << entry.shortName;
        // Code points from U+0800 to U+FFFF take three bytes in UTF-8, so each glyph string is
        // exactly one encoded character.
        EXPECT_EQ (text.getNumBytesAsUTF8(), 3u) << entry.shortName;
        EXPECT_EQ (ZeGlyph::byName (entry.shortName), text) << entry.shortName;
        names.insert (entry.shortName);
    }
    // A set the same size as the table shows the short names are unique, so byName cannot match
    // two entries.
    EXPECT_EQ (names.size(), 47u);

    // A few by name, as the panels use them.
    EXPECT_EQ (ZeGlyph::comp[0], 0xF101);
    EXPECT_EQ (ZeGlyph::power[0], 0xF103);
    EXPECT_EQ (ZeGlyph::delete_[0], 0xF109);
    EXPECT_EQ (ZeGlyph::export_[0], 0xF120);
    EXPECT_EQ (ZeGlyph::ch_1[0], 0xF12E);
    EXPECT_EQ (ZeGlyph::spillover[0], 0xF130);
    // An unknown name yields an empty string rather than failing.
    EXPECT_TRUE (ZeGlyph::byName ("no_such_glyph").isEmpty());
}

TEST (Constants, FactoryTables)
{
    const char* presetFiles[] = { "Default.xml",
                                  "Factory/Funky_Clean.xml",
                                  "Factory/Jazz_Clean.xml",
                                  "Factory/Dynamic_Overdrive.xml",
                                  "Factory/Hard_Rock_Rhythm.xml",
                                  "Factory/Hard_Rock_Lead.xml",
                                  "Factory/Heavy_Crunch.xml",
                                  "Factory/Modern_Metal.xml",
                                  "Factory/Rhytm_and_Lead.xml" };
    const char* irFiles[] = { "TKS_AmericanClassic.wav", "TKS_AmericanModern.wav", "TKS_BritClassic.wav",
                              "TKS_TweedClassic.wav", "TKS_VocsClassic.wav" };

    ASSERT_EQ (factoryPresetFiles.size(), 9u);
    ASSERT_EQ (factoryPresetData.size(), 9u);
    ASSERT_EQ (factoryPresetSizes.size(), 9u);
    ASSERT_EQ (factoryIrFiles.size(), 5u);
    ASSERT_EQ (factoryIrData.size(), 5u);
    ASSERT_EQ (factoryIrSizes.size(), 5u);

    // Entry i of the data tables is the resource made from the file that entry i names.
    for (size_t i = 0; i < 9; ++i)
    {
        EXPECT_EQ (factoryPresetFiles[i], presetFiles[i]);
        // Resource names come from the base file name with dots turned into underscores. For
        // example, "Factory/Funky_Clean.xml" gives "Funky_Clean.xml", then "Funky_Clean_xml". The
        // leading "/" makes the path absolute so that getFileName can strip the folder.
        const auto baseName = juce::File::createFileWithoutCheckingPath ("/" + juce::String (presetFiles[i])).getFileName();
        int size = 0;
        const auto* named = VardoResources::getNamedResource (baseName.replace (".", "_").toRawUTF8(), size);
        // Compares pointers, so the table must point at the resource bytes themselves, not at a
        // copy.
        EXPECT_EQ (factoryPresetData[i], named) << baseName;
        EXPECT_EQ (factoryPresetSizes[i], (std::uint64_t) size) << baseName;
        EXPECT_EQ (juce::String (VardoResources::getNamedResourceOriginalFilename (baseName.replace (".", "_").toRawUTF8())), baseName);
    }
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ (factoryIrFiles[i], irFiles[i]);
        int size = 0;
        // IR names have no folder part, so the replace is applied to them directly.
        const auto* named = VardoResources::getNamedResource (juce::String (irFiles[i]).replace (".", "_").toRawUTF8(), size);
        EXPECT_EQ (factoryIrData[i], named) << irFiles[i];
        EXPECT_EQ (factoryIrSizes[i], (std::uint64_t) size) << irFiles[i];
    }
}

TEST (Constants, FactoryImpulseResponsesAreMono24Bit48kHz)
{
    for (size_t i = 0; i < factoryIrData.size(); ++i)
    {
        SCOPED_TRACE (factoryIrFiles[i]);
        const auto reader = readWav (factoryIrData[i], factoryIrSizes[i]);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_FALSE (reader->usesFloatingPointData);
        // The bounds keep each response close to 9600 samples, which is 0.2 s at 48 kHz.
        EXPECT_GE (reader->lengthInSamples, 9596);
        EXPECT_LE (reader->lengthInSamples, 9619);

        // Not silence: the response has energy and no clipping.
        juce::AudioBuffer<float> samples (1, (int) reader->lengthInSamples);
        // Reading into a float buffer scales the 24-bit integers into the range -1 to 1. The peak
        // must therefore exceed 0.1 to show real signal and stay below 1.0 to show no full-scale
        // samples.
        ASSERT_TRUE (reader->read (&samples, 0, samples.getNumSamples(), 0, true, false));
        const auto range = samples.findMinMax (0, 0, samples.getNumSamples());
        EXPECT_GT (range.getEnd(), 0.1f);
        EXPECT_LT (juce::jmax (std::abs (range.getStart()), range.getEnd()), 1.0f);
    }

    // Only AmericanModern carries a JUNK chunk ahead of "fmt "; the reader skips it.
    for (size_t i = 0; i < factoryIrData.size(); ++i)
    {
        // A RIFF file starts with "RIFF", a 4-byte size and "WAVE", so the first chunk's id sits
        // at byte offset 12. Index 1 is AmericanModern in the table order.
        const juce::String firstChunk (factoryIrData[i] + 12, 4);
        EXPECT_EQ (firstChunk, i == 1 ? "JUNK" : "fmt ") << factoryIrFiles[i];
    }
}

TEST (Constants, TypefacesComeFromTheEmbeddedFonts)
{
    for (const auto& typeface : { labelTypeface(), iconTypeface(), textTypeface() })
    {
        ASSERT_NE (typeface, nullptr);
        EXPECT_GT (typeface->getAscent(), 0.0f);
    }

    // Made once: every call hands out the same object.
    EXPECT_EQ (labelTypeface().get(), labelTypeface().get());
    EXPECT_EQ (textTypeface().get(), textTypeface().get());
    EXPECT_NE (labelTypeface().get(), textTypeface().get());

    // The text face draws the product's texts.
    juce::Font font (textTypeface());
    // A positive width shows the face measures real glyphs for a control name.
    EXPECT_GT (font.getStringWidthFloat ("CH1 GAIN"), 0.0f);
}

TEST (Constants, DefaultStageModeFileIsEmbedded)
{
    // Pointer and size must match the generated resource exactly.
    EXPECT_EQ (stageModeData, VardoResources::StageMode_json);
    EXPECT_EQ (stageModeSize, (std::uint64_t) VardoResources::StageMode_jsonSize);
    // The size is cast to int for fromUTF8. Text that fails to parse does not give an object, so
    // the assertion below stops the key checks.
    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (stageModeData, (int) stageModeSize));
    ASSERT_TRUE (parsed.isObject());
    for (auto* key : { "MIDI", "OSC", "scenes" })
        EXPECT_TRUE (parsed.hasProperty (key)) << key;
}
