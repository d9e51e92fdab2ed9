#pragma once

#include <juce_core/juce_core.h>

// Where the product's user folder lives, and which paths from outside may name files in it.
//
// Host states and preset files name impulse responses and presets by path. A path is only taken
// when, with "." and ".." applied to its text, it lies below the IRs (respectively Presets) folder
// as the product names it; links there are the player's (a synced preset folder, an IR library on
// another disk) and are followed (ZePlayerFile). So a crafted state or preset never climbs out of
// the user folder by its text, and whether a preset it names is one is judged in ZePlayerFile.
//
// Sessions travel: a host state or preset from another user or machine names that user folder.
// When the path as stored names no usable file, the part after "VARDO/IRs/" (respectively
// "VARDO/Presets/") is tried below the local folder, under the same rules.
class ZeUserFolder
{
public:
    // The folder that holds VARDO: JUCE's documents folder (XDG_DOCUMENTS_DIR, else ~/Documents).
    // None when that folder does not exist and the home folder it would be made in is unusable
    // (no home, the file-system root, or a home that does not exist): the product then keeps no
    // user folder rather than writing into system folders.
    static juce::File findDocumentsFolder();

    // A full path, as a host state stores it, below `folder` as named. Both "/" and "\" separate
    // folders.
    static juce::File resolveFullPath (const juce::File& folder, const juce::String& fullPath);
    // A path relative to `folder`, as a preset stores it, below `folder` as named. Both "/" and
    // "\" separate folders; absolute and home-relative paths name nothing.
    static juce::File resolveRelativePath (const juce::File& folder, const juce::String& relativePath);

    // How a stored path is written: a host state holds full paths, a preset paths relative to
    // the folder.
    enum class StoredAs
    {
        fullPath,
        relativePath
    };

    // The impulse response a host state or a preset names: the path normalised as text ("." and
    // ".." applied), strictly below `irFolder` as the product names it; a ".." that would climb
    // out of it names nothing. Then the local copy of a file from another user folder. The first
    // that is an existing file; else the path as named, which may be no file at all.
    static juce::File findImpulseResponse (const juce::File& irFolder, const juce::String& storedPath, StoredAs storedAs);

    // The active preset a host state names by full path (resolveFullPath), or its local copy.
    static juce::File findPreset (const juce::File& presetFolder, const juce::String& storedPath);

    // The part of a stored path after the folder's parent and its own name ("VARDO/IRs/" for the
    // IRs folder), either separator; empty when the path does not pass through such a folder.
    static juce::String pathBelowFolderName (const juce::File& folder, const juce::String& storedPath);

    // How a preset stores `file`: its path below `folder` with the platform's separator, or, for a
    // file elsewhere, its bare name (found again once the file is copied into the folder). Empty
    // for no file.
    static juce::String storedPathOf (const juce::File& folder, const juce::String& fullPath);

    // The presets directly in `folder`, a folder of the Presets folder (ZePlayerFile::findPresetsIn),
    // in the order the file system lists them.
    static juce::Array<juce::File> findPresetFiles (const juce::File& folder);

    // 16 June 2024, 00:00:00 local time, in milliseconds since 1970 UTC: factory files written
    // before it are replaced by the versions the product carries. Follows the machine's time zone.
    static juce::int64 factoryCutOffMillis();
};
