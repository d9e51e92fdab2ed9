// The nine factory presets play equally loud: switching stage slots must not jump in level. Each
// installed factory file is loaded into a processor and plays the same guitar-like playing; every
// level lies within 3 dB of the middle of the loudest and the softest. A change of an amplifier
// model, a cabinet or a preset that upsets the balance fails here; the preset script's --levels
// measures the same way (on the recorded DI too) and suggests the channel volumes that restore it.

#include "processor/ZeConstants.h"
#include "processor/ZePluginAudioProcessor.h"
#include "tools/PresetLevelMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

TEST (FactoryPresetLevels, AllPlayWithinThreeDecibelsOfTheirMiddle)
{
    juce::File presetFolder;
    {
        ZePluginAudioProcessor installer; // writes the factory files into this test's HOME
        presetFolder = installer.presetFolder;
    }

    constexpr double sampleRate = 48000.0;
    const auto playing = PresetLevelMeter::referencePlaying (sampleRate);
    PresetLevelMeter meter (sampleRate);

    std::vector<double> levels;
    std::ostringstream table;
    for (const auto& name : factoryPresetFiles)
    {
        const auto file = presetFolder.getChildFile (juce::String (name));
        ASSERT_TRUE (file.existsAsFile()) << name;
        levels.push_back (meter.measure (file, playing));
        table << "\n  " << name << ": " << juce::String (levels.back(), 2) << " dBFS RMS";
    }

    const auto [softest, loudest] = std::minmax_element (levels.begin(), levels.end());
    const double middle = 0.5 * (*softest + *loudest);
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_NEAR (levels[i], middle, 3.0) << factoryPresetFiles[i] << table.str();

    // Not silent, and not at the limit of the output either.
    EXPECT_GT (*softest, -50.0) << table.str();
    EXPECT_LT (*loudest, -6.0) << table.str();
}
