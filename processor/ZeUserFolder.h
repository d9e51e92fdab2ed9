#pragma once

#include <juce_core/juce_core.h>

// Where the product's user folder lives, and which paths from outside may name files in it.
//
// Host states and preset files name impulse responses and presets by path. Such a path is only
// taken when, with symbolic links and ".." resolved, it lies inside the folder it belongs to (IRs,
// respectively Presets); anything else names nothing. So a crafted state or preset can never make
// a later save or delete touch a file outside the user folder.
class ZeUserFolder
{
public:
    // The folder that holds VARDO: JUCE's documents folder (XDG_DOCUMENTS_DIR, else ~/Documents).
    // None when that folder does not exist and the home folder it would be made in is unusable
    // (no home, the file-system root, or a home that does not exist): the product then keeps no
    // user folder rather than writing into system folders.
    static juce::File findDocumentsFolder();

    // A full path, as a host state stores it. Both "/" and "\" separate folders.
    static juce::File resolveFullPath (const juce::File& folder, const juce::String& fullPath);
    // A path relative to `folder`, as a preset stores it. Both "/" and "\" separate folders;
    // absolute and home-relative paths name nothing.
    static juce::File resolveRelativePath (const juce::File& folder, const juce::String& relativePath);

    // How a preset stores `file`: its path below `folder` with the platform's separator, or, for a
    // file elsewhere, its bare name (found again once the file is copied into the folder). Empty
    // for no file.
    static juce::String storedPathOf (const juce::File& folder, const juce::String& fullPath);

    // 16 June 2024, 00:00:00 local time, in milliseconds since 1970 UTC: factory files written
    // before it are replaced by the versions the product carries. Follows the machine's time zone.
    static juce::int64 factoryCutOffMillis();
};
