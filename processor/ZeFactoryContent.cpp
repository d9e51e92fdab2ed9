#include "processor/ZePluginAudioProcessor.h"

#include "processor/StageModeFile.h"
#include "processor/ZeConstants.h"
#include "processor/ZeFileWrite.h"
#include "processor/ZePlayerFile.h"
#include "processor/ZeUserFolder.h"
#include "processor/ZeUserManual.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

namespace
{
// A file the installation could not write, and why (in the player's words).
struct Unwritten
{
    juce::File file;
    juce::String reason;
};

// Writes one factory file unless the player's own version stands at its name (ZePlayerFile: a
// link, a file written from the cut-off on, a file marked read-only). A failed write leaves the
// entry as it was (no file, or the old one).
juce::Result restoreFactoryFile (const juce::File& target, const char* data, std::uint64_t size, juce::int64 cutOff)
{
    if (! ZePlayerFile::isFactoryFileToRestore (target, cutOff))
        return juce::Result::ok();

    // A folder in the way goes only when empty: whatever the player keeps in it stays.
    if (target.isDirectory() && ! target.deleteFile())
        return juce::Result::fail ("THERE IS A FOLDER OF THAT NAME");

    return ZeFileWrite::replace (target, data, (size_t) size, ZePlayerFile::Writer::product);
}

// The player's IRs folder may hold a library of thousands of responses in many folders; a host
// that loads many instances constructs a processor for each. Below the folder itself, the
// writer's leftovers are looked for once per process: listing 20,000 files in 500 folders takes
// some 25 ms even with the disk's cache warm. A leftover missed meanwhile goes at the next start
// of a program or host.
bool isFirstSearchBelow (const juce::File& folder)
{
    static std::mutex lock;
    static std::set<juce::String> searched;
    const std::lock_guard<std::mutex> hold (lock);
    return searched.insert (folder.getFullPathName()).second;
}

// One notice for the whole start: the reason in the heading when all failures share it, each
// file by its path below the user folder.
ZePlayerNotices::Notice noticeFor (const std::vector<Unwritten>& unwritten, const juce::File& rootFolder)
{
    const bool oneReason = std::all_of (unwritten.begin(), unwritten.end(),
                                        [&] (const Unwritten& u) { return u.reason == unwritten.front().reason; });

    juce::StringArray files;
    for (const auto& u : unwritten)
        files.add (u.file.getRelativePathFrom (rootFolder) + (oneReason ? juce::String() : " (" + u.reason + ")"));

    return { "FACTORY CONTENT CANNOT BE INSTALLED" + (oneReason ? ": " + unwritten.front().reason : juce::String()),
             "In " + rootFolder.getFullPathName() + ": " + files.joinIntoString (", ") };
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
    stageModeFile = ZePlayerFile::stageModeFileIn (presetFolder);
    defaultPresetFile = hasUserFolder ? presetFolder.getChildFile (juce::String (factoryPresetFiles[0])) : juce::File();

    if (hasUserFolder)
    {
        std::vector<Unwritten> unwritten;
        const auto note = [&unwritten] (const juce::File& file, const juce::Result& written)
        {
            if (written.failed())
                unwritten.push_back ({ file, written.getErrorMessage() });
        };

        rootFolder.createDirectory();
        presetFolder.createDirectory();

        // Never replaced once there, whatever its age: it holds the player's stage set-up. Nor is a
        // link there written through, even one that leads nowhere now (a synced folder not there).
        // The stage-mode loader writes it the same way when it goes missing later.
        if (ZePlayerFile::isFree (stageModeFile))
            note (stageModeFile, ZeFileWrite::replace (stageModeFile, StageModeFile::getDefaultFileData(),
                                                       (size_t) StageModeFile::getDefaultFileSize(), ZePlayerFile::Writer::product));

        presetFolder.getChildFile ("User").createDirectory();
        presetFolder.getChildFile ("Factory").createDirectory();

        for (size_t i = 0; i < factoryPresetFiles.size(); ++i)
        {
            const auto target = presetFolder.getChildFile (juce::String (factoryPresetFiles[i]));
            note (target, restoreFactoryFile (target, factoryPresetData[i], factoryPresetSizes[i], cutOff));
        }

        irFolder.createDirectory();

        for (size_t j = 0; j < factoryIrFiles.size(); ++j)
        {
            const auto target = irFolder.getChildFile (juce::String (factoryIrFiles[j]));
            note (target, restoreFactoryFile (target, factoryIrData[j], factoryIrSizes[j], cutOff));
        }

        ZeUserManual::install (rootFolder, note);

        // What a save or an import stopped part way left where saves write: the folders the product
        // writes to, and the folders the player's links there lead into (a synced folder).
        for (const auto& folder : { presetFolder, presetFolder.getChildFile ("User"), presetFolder.getChildFile ("Factory") })
            ZeFileWrite::removeLeftoversWhereSavesLand (folder);
        ZeFileWrite::removeLeftovers (rootFolder.getChildFile (ZeUserManual::folderName), false);
        ZeFileWrite::removeLeftovers (irFolder, isFirstSearchBelow (irFolder));

        if (! unwritten.empty())
        {
            const auto notice = noticeFor (unwritten, rootFolder);
            tellPlayer (notice.heading, notice.detail);
        }
    }

    // Also when writing it failed: the cabinet then falls back to its built-in copy of the same
    // response.
    const auto defaultImpulseResponse = hasUserFolder ? irFolder.getChildFile ("TKS_AmericanClassic.wav").getFullPathName()
                                                      : juce::String();
    cabinet.setDefaultImpulseResponseFile (defaultImpulseResponse);
    cabinet.setImpulseResponseFile (defaultImpulseResponse);
}
