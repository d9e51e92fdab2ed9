#include "processor/ZePluginAudioProcessor.h"

#include "processor/StageModeFile.h"
#include "processor/ZeConstants.h"
#include "processor/ZeUserFolder.h"
#include "processor/ZeUserManual.h"

namespace
{
// Writes one factory file unless a copy from the cut-off on is in place. Every failure leaves the
// entry as it is; the installation goes on with the next file.
void restoreFactoryFile (const juce::File& target, const char* data, std::uint64_t size, juce::int64 cutOff)
{
    if (target.exists())
    {
        if (target.getLastModificationTime().toMilliseconds() >= cutOff)
            return;

        // A folder in the way goes only when empty: whatever the player keeps in it stays.
        if (! target.deleteFile())
            return;
    }

    if (target.getParentDirectory().createDirectory())
        target.replaceWithData (data, (size_t) size);
}
} // namespace

void ZePluginAudioProcessor::installFactoryContent()
{
    const auto cutOff = ZeUserFolder::factoryCutOffMillis();

    // Without a usable documents folder the product keeps no user folder: nothing is written, no
    // path from a state or preset is accepted, and the cabinet runs on its built-in response.
    const auto documents = ZeUserFolder::findDocumentsFolder();
    const bool hasUserFolder = documents != juce::File();

    rootFolder = hasUserFolder ? documents.getChildFile ("VARDO") : juce::File();
    irFolder = hasUserFolder ? rootFolder.getChildFile ("IRs") : juce::File();
    presetFolder = hasUserFolder ? rootFolder.getChildFile ("Presets") : juce::File();
    stageModeFile = hasUserFolder ? presetFolder.getChildFile ("StageMode.json") : juce::File();
    defaultPresetFile = hasUserFolder ? presetFolder.getChildFile (juce::String (factoryPresetFiles[0])) : juce::File();

    if (hasUserFolder)
    {
        rootFolder.createDirectory();
        presetFolder.createDirectory();

        // Never replaced once there, whatever its age: it holds the player's stage set-up. The
        // stage-mode loader writes it the same way when it goes missing later.
        if (! stageModeFile.exists())
            StageModeFile::write (stageModeFile, StageModeFile::getDefaultFileData(), (size_t) StageModeFile::getDefaultFileSize());

        presetFolder.getChildFile ("User").createDirectory();
        presetFolder.getChildFile ("Factory").createDirectory();

        for (size_t i = 0; i < factoryPresetFiles.size(); ++i)
            restoreFactoryFile (presetFolder.getChildFile (juce::String (factoryPresetFiles[i])),
                                factoryPresetData[i], factoryPresetSizes[i], cutOff);

        irFolder.createDirectory();

        for (size_t j = 0; j < factoryIrFiles.size(); ++j)
            restoreFactoryFile (irFolder.getChildFile (juce::String (factoryIrFiles[j])),
                                factoryIrData[j], factoryIrSizes[j], cutOff);

        ZeUserManual::install (rootFolder);
    }

    // Also when writing it failed: the cabinet then falls back to its built-in copy of the same
    // response.
    const auto defaultImpulseResponse = hasUserFolder ? irFolder.getChildFile ("TKS_AmericanClassic.wav").getFullPathName()
                                                      : juce::String();
    cabinet.setDefaultImpulseResponseFile (defaultImpulseResponse);
    cabinet.setImpulseResponseFile (defaultImpulseResponse);
}
