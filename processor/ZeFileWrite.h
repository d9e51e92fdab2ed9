#pragma once

#include <juce_core/juce_core.h>

#include "processor/ZePlayerFile.h"

#include <cstddef>

// Replaces a file's whole content so that a write that fails at any point leaves the old file as
// it was: the bytes go to a new file beside it, every byte is checked as written and made
// durable, and only then is the new file renamed over the old one.
//
// JUCE's File::replaceWithData does not do that: it ignores whether the bytes reached the
// temporary file and renames it over the target anyway, and its buffered stream takes a short
// write (what a full disk, a quota or a file-size limit give) for a whole one. A disk that fills
// up during a save would leave the player a truncated file in place of a good one.
//
// A save the player asked for, at a name that is a symbolic link, is written where the link leads,
// and the link stays: a player who keeps StageMode.json, a preset or the settings in a synced
// folder through a link keeps the link, and the synced copy gets every save. What the product
// writes of its own accord never goes through a link (ZePlayerFile decides both).
//
// The new file takes the old one's mode, and its owner and group as far as the system lets the
// writer give them, so a save changes who may read or write the file no more than an edit in
// place would. It is a new file all the same: a file with several hard links keeps its old
// content under its other names, and the name saved to alone holds the new content. An edit in
// place would reach them all, but a write stopped part way would then cut every one of them, and
// the hard links a backup tool makes of a folder would take the change into the backup.
//
// A writer stopped between its new file and the rename (the process killed, the power cut) leaves
// the new file behind under its hidden name; removeLeftovers clears those once they are older
// than any write in progress can be.
//
// Any thread. replace touches nothing but the two files (and the test fault below).
class ZeFileWrite
{
public:
    // OK when the file now holds exactly `size` bytes of `data`. Otherwise the target is as it
    // was and the result tells why, in capitals for the player's dialog: "THE DISK IS FULL",
    // "NO PERMISSION TO WRITE THERE", "THE FOLDER IS MARKED READ-ONLY" and the like. A missing
    // folder is created. A target or folder marked read-only is refused, also for a writer that
    // the marks would not stop (root, or a rename, which a file's own mode never stops).
    //
    // Through a link the checks apply to the file at its end and that file's folder, where the new
    // file is made and renamed. A link to a missing file in an existing folder gets the file, as
    // any program writing through a link does. A link into a folder that does not exist is
    // refused rather than the folder made: it is most often a synced or removable disk that is
    // not there now, and a folder made in its place would take the saves the player looks for on
    // that disk. A loop of links, or a chain longer than the system follows, is refused too.
    static juce::Result replace (const juce::File& target, const void* data, size_t size);
    // The same for `writer`: the product's own writes are refused at a link ("A LINK OF THE
    // PLAYER'S STANDS THERE"); its callers leave such a name alone before they get there.
    static juce::Result replace (const juce::File& target, const void* data, size_t size, ZePlayerFile::Writer writer);

    // Removes this writer's leftovers (see above) from `folder`, and with `withSubFolders` from
    // every folder below it, links to folders not followed. Only regular files of exactly the
    // writer's own names go, and only once they were last written leftoverAgeSeconds or more ago: a
    // file younger than that may be a save in progress of another instance, the plug-in or the
    // standalone program, which share the folders. Returns how many went. Touches no other file.
    static int removeLeftovers (const juce::File& folder, bool withSubFolders);

    // The same wherever saves to the names directly in `folder` land: the folder, and the folder
    // at the end of each link in it (a synced folder, say), not below them.
    static int removeLeftoversWhereSavesLand (const juce::File& folder);
    // The same for the one file `savedName`: its folder, and where a save through it lands.
    static int removeLeftoversFor (const juce::File& savedName);

    // True for a name this writer gives its new files: ".vardo-" and 1 to 16 lowercase hex digits,
    // then ".part".
    static bool isLeftoverName (const juce::String& fileName);

    // A new file is last written by its last byte; after that only making it durable and the
    // rename follow, which take seconds at worst, even on a slow or network disk. An hour leaves
    // room for that many times over, and for a network disk whose clock runs minutes ahead.
    static constexpr int leftoverAgeSeconds = 60 * 60;

    // True when no one is meant to write the file or folder: none of its write bits is set.
    static bool isMarkedReadOnly (const juce::File& file);

    // The player's words for a system error number (errno); a rare one in the system's own words.
    static juce::String reasonFor (int error);

    // For tests: while one lives, every replace fails with `error` once `bytesBefore` bytes of the
    // content have gone to the disk, as a device that fills up part way does.
    class ScopedFault
    {
    public:
        ScopedFault (size_t bytesBefore, int error);
        ~ScopedFault();

        JUCE_DECLARE_NON_COPYABLE (ScopedFault)
    };
};
