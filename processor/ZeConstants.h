#pragma once

// Product constants: typefaces, icon glyphs, palette, dynamic-control rows and the factory tables.
// Each exists once in the whole program: C++17 inline variables, and typefaces made on first use
// because a typeface needs JUCE's font system. Inline variables are initialised before anything
// in a source file that includes this header, in the order written here, and nothing writes to
// them afterwards.

#include <juce_graphics/juce_graphics.h>

#include "VardoResources.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

//==================================================================================================
// Typefaces, made from the embedded fonts at the first call and released when JUCE shuts down (a
// later call after a new start makes them again). Shared and reference-counted: take a juce::Font
// from them, never free them, and keep no Ptr in static storage of your own.

// Product label, maker label, amplifier channel labels (an OpenType display font).
juce::Typeface::Ptr labelTypeface();
// The icon font: glyphs at the code points of ZeGlyph below.
juce::Typeface::Ptr iconTypeface();
// Every ordinary text of the editor (the editor's default sans-serif typeface).
juce::Typeface::Ptr textTypeface();

//==================================================================================================
// Factory presets: paths relative to the Presets folder ("/" separates folders), the embedded
// preset blocks and their sizes, index for index.
inline constexpr int numFactoryPresets = 9;

inline const std::array<std::string, numFactoryPresets> factoryPresetFiles {
    "Default.xml",
    "Factory/Funky_Clean.xml",
    "Factory/Jazz_Clean.xml",
    "Factory/Dynamic_Overdrive.xml",
    "Factory/Hard_Rock_Rhythm.xml",
    "Factory/Hard_Rock_Lead.xml",
    "Factory/Heavy_Crunch.xml",
    "Factory/Modern_Metal.xml",
    "Factory/Rhytm_and_Lead.xml",
};

inline const std::array<const char*, numFactoryPresets> factoryPresetData {
    VardoResources::Default_xml,
    VardoResources::Funky_Clean_xml,
    VardoResources::Jazz_Clean_xml,
    VardoResources::Dynamic_Overdrive_xml,
    VardoResources::Hard_Rock_Rhythm_xml,
    VardoResources::Hard_Rock_Lead_xml,
    VardoResources::Heavy_Crunch_xml,
    VardoResources::Modern_Metal_xml,
    VardoResources::Rhytm_and_Lead_xml,
};

inline constexpr std::array<std::uint64_t, numFactoryPresets> factoryPresetSizes {
    VardoResources::Default_xmlSize,
    VardoResources::Funky_Clean_xmlSize,
    VardoResources::Jazz_Clean_xmlSize,
    VardoResources::Dynamic_Overdrive_xmlSize,
    VardoResources::Hard_Rock_Rhythm_xmlSize,
    VardoResources::Hard_Rock_Lead_xmlSize,
    VardoResources::Heavy_Crunch_xmlSize,
    VardoResources::Modern_Metal_xmlSize,
    VardoResources::Rhytm_and_Lead_xmlSize,
};

// Factory impulse responses: file names in the IRs folder, the embedded WAV files and their sizes.
// The first one is the cabinet's default.
inline constexpr int numFactoryIrs = 5;

inline const std::array<std::string, numFactoryIrs> factoryIrFiles {
    "TKS_AmericanClassic.wav",
    "TKS_AmericanModern.wav",
    "TKS_BritClassic.wav",
    "TKS_TweedClassic.wav",
    "TKS_VocsClassic.wav",
};

inline const std::array<const char*, numFactoryIrs> factoryIrData {
    VardoResources::TKS_AmericanClassic_wav,
    VardoResources::TKS_AmericanModern_wav,
    VardoResources::TKS_BritClassic_wav,
    VardoResources::TKS_TweedClassic_wav,
    VardoResources::TKS_VocsClassic_wav,
};

inline constexpr std::array<std::uint64_t, numFactoryIrs> factoryIrSizes {
    VardoResources::TKS_AmericanClassic_wavSize,
    VardoResources::TKS_AmericanModern_wavSize,
    VardoResources::TKS_BritClassic_wavSize,
    VardoResources::TKS_TweedClassic_wavSize,
    VardoResources::TKS_VocsClassic_wavSize,
};

// The default stage-mode file, written when the user has none.
inline const char* const stageModeData = VardoResources::StageMode_json;
inline constexpr std::uint64_t stageModeSize = VardoResources::StageMode_jsonSize;

//==================================================================================================
// Palette (ARGB).
inline const juce::Colour backgroundColour { 0xff171717 };
inline const juce::Colour panelColour { 0xff313132 };
// Red, green and blue times 1/1.3, truncated: 0xff252526. Start of the rotary-knob gradient.
inline const juce::Colour panelShadeColour = panelColour.darker (0.3f);
inline const juce::Colour textColour { 0xffebebeb };
inline const juce::Colour greyColour { 0xff888888 };
inline const juce::Colour accentColour { 0xffe07a5f };
inline const juce::Colour greenColour { 0xff72a276 };
inline const juce::Colour blueColour { 0xff228cdb };
inline const juce::Colour overdriveColour { 0xfffa9500 };
inline const juce::Colour chorusColour { 0xff78b4ce };
inline const juce::Colour phaserColour { 0xffe17414 };
inline const juce::Colour delayColour { 0xffc287e8 };
inline const juce::Colour reverbColour { 0xff77aca2 };
inline const juce::Colour shadowColour { 0x800f0f0f };

//==================================================================================================
// Dynamic-control rows, indexed like the targets: gain_1, volume_1, gain_2, volume_2, odDrive,
// odLevel, chorusLevel, phaserLevel, delayLevel, reverbLevel.
inline const std::array<juce::String, 10> controlNames {
    "CH1 GAIN", "CH1 VOLUME", "CH2 GAIN", "CH2 VOLUME", "OD DRIVE",
    "OD LEVEL", "CHR LEVEL", "PHR LEVEL", "DLY LEVEL", "REV LEVEL",
};

inline const std::array<juce::Colour, 10> dynControlRowColours {
    greenColour, greenColour, accentColour, accentColour, overdriveColour,
    overdriveColour, chorusColour, phaserColour, delayColour, reverbColour,
};

//==================================================================================================
// Icon glyphs: one single-character string per glyph of the icon font, by its short name. The
// glyph at U+F101 + k is named "zelk-" + (1000 + k) + "_" + short name in the font; U+F12F is
// unused. `delete` and `export` are C++ keywords, hence the trailing underscore on those two.
namespace ZeGlyph
{
struct Entry
{
    const char* shortName;
    juce::juce_wchar codePoint;
};

// Every glyph in code-point order.
inline constexpr std::array<Entry, 47> table { {
    { "comp", 0xF101 }, { "sync", 0xF102 }, { "power", 0xF103 }, { "delay_stereo", 0xF104 },
    { "rate", 0xF105 }, { "digital_delay", 0xF106 }, { "prev", 0xF107 }, { "save", 0xF108 },
    { "delete", 0xF109 }, { "check", 0xF10A }, { "tone", 0xF10B }, { "low_pass", 0xF10C },
    { "room_reverb", 0xF10D }, { "delay_mono", 0xF10E }, { "time_fx", 0xF10F }, { "mute", 0xF110 },
    { "feedback", 0xF111 }, { "dynamic_control", 0xF112 }, { "ir_menu", 0xF113 }, { "treble", 0xF114 },
    { "mod_pre", 0xF115 }, { "next", 0xF116 }, { "mod_post", 0xF117 }, { "depth", 0xF118 },
    { "audio_settings", 0xF119 }, { "volume_alt", 0xF11A }, { "search", 0xF11B }, { "time_division", 0xF11C },
    { "open_folder", 0xF11D }, { "bpm", 0xF11E }, { "save_as", 0xF11F }, { "export", 0xF120 },
    { "cab", 0xF121 }, { "copy_to_clipboard", 0xF122 }, { "high_pass", 0xF123 }, { "modulations", 0xF124 },
    { "volume", 0xF125 }, { "gain", 0xF126 }, { "threshold", 0xF127 }, { "analog_delay", 0xF128 },
    { "home", 0xF129 }, { "tuner", 0xF12A }, { "manual_book", 0xF12B }, { "ch_2", 0xF12C },
    { "od_switch", 0xF12D }, { "ch_1", 0xF12E }, { "spillover", 0xF130 },
} };

inline const juce::String comp = juce::String::charToString (0xF101);
inline const juce::String sync = juce::String::charToString (0xF102);
inline const juce::String power = juce::String::charToString (0xF103);
inline const juce::String delay_stereo = juce::String::charToString (0xF104);
inline const juce::String rate = juce::String::charToString (0xF105);
inline const juce::String digital_delay = juce::String::charToString (0xF106);
inline const juce::String prev = juce::String::charToString (0xF107);
inline const juce::String save = juce::String::charToString (0xF108);
inline const juce::String delete_ = juce::String::charToString (0xF109);
inline const juce::String check = juce::String::charToString (0xF10A);
inline const juce::String tone = juce::String::charToString (0xF10B);
inline const juce::String low_pass = juce::String::charToString (0xF10C);
inline const juce::String room_reverb = juce::String::charToString (0xF10D);
inline const juce::String delay_mono = juce::String::charToString (0xF10E);
inline const juce::String time_fx = juce::String::charToString (0xF10F);
inline const juce::String mute = juce::String::charToString (0xF110);
inline const juce::String feedback = juce::String::charToString (0xF111);
inline const juce::String dynamic_control = juce::String::charToString (0xF112);
inline const juce::String ir_menu = juce::String::charToString (0xF113);
inline const juce::String treble = juce::String::charToString (0xF114);
inline const juce::String mod_pre = juce::String::charToString (0xF115);
inline const juce::String next = juce::String::charToString (0xF116);
inline const juce::String mod_post = juce::String::charToString (0xF117);
inline const juce::String depth = juce::String::charToString (0xF118);
inline const juce::String audio_settings = juce::String::charToString (0xF119);
inline const juce::String volume_alt = juce::String::charToString (0xF11A);
inline const juce::String search = juce::String::charToString (0xF11B);
inline const juce::String time_division = juce::String::charToString (0xF11C);
inline const juce::String open_folder = juce::String::charToString (0xF11D);
inline const juce::String bpm = juce::String::charToString (0xF11E);
inline const juce::String save_as = juce::String::charToString (0xF11F);
inline const juce::String export_ = juce::String::charToString (0xF120);
inline const juce::String cab = juce::String::charToString (0xF121);
inline const juce::String copy_to_clipboard = juce::String::charToString (0xF122);
inline const juce::String high_pass = juce::String::charToString (0xF123);
inline const juce::String modulations = juce::String::charToString (0xF124);
inline const juce::String volume = juce::String::charToString (0xF125);
inline const juce::String gain = juce::String::charToString (0xF126);
inline const juce::String threshold = juce::String::charToString (0xF127);
inline const juce::String analog_delay = juce::String::charToString (0xF128);
inline const juce::String home = juce::String::charToString (0xF129);
inline const juce::String tuner = juce::String::charToString (0xF12A);
inline const juce::String manual_book = juce::String::charToString (0xF12B);
inline const juce::String ch_2 = juce::String::charToString (0xF12C);
inline const juce::String od_switch = juce::String::charToString (0xF12D);
inline const juce::String ch_1 = juce::String::charToString (0xF12E);
inline const juce::String spillover = juce::String::charToString (0xF130);

// The string constants in code-point order, index for index with `table`.
inline const std::array<const juce::String*, 47> strings {
    &comp, &sync, &power, &delay_stereo, &rate, &digital_delay, &prev, &save,
    &delete_, &check, &tone, &low_pass, &room_reverb, &delay_mono, &time_fx, &mute,
    &feedback, &dynamic_control, &ir_menu, &treble, &mod_pre, &next, &mod_post, &depth,
    &audio_settings, &volume_alt, &search, &time_division, &open_folder, &bpm, &save_as, &export_,
    &cab, &copy_to_clipboard, &high_pass, &modulations, &volume, &gain, &threshold, &analog_delay,
    &home, &tuner, &manual_book, &ch_2, &od_switch, &ch_1, &spillover,
};

// The glyph string of a short name ("delete", "export" included); empty for an unknown name.
inline juce::String byName (const char* shortName)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (std::strcmp (table[i].shortName, shortName) == 0)
            return *strings[i];
    return {};
}
} // namespace ZeGlyph
