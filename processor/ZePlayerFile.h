#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>

// The one judge of the files in the user folder: what stands at a name, where a write to it lands,
// whether the product may write or delete it there, and which files are presets. Every path that
// reads, writes, restores, cleans or deletes the player's files asks here, so that none can judge
// a link differently from the others.
//
// Players keep parts of the user folder elsewhere through symbolic links: a preset folder in a
// synced folder, StageMode.json or a single preset linked into one, a library of responses on
// another disk. The rules:
//
// - A name is judged as the player sees it: below its folder as the product names that folder,
//   "." and ".." applied to the text, links on the way allowed. What a path from outside (a host
//   state, a preset) may name is decided on that text, so it never climbs out through a "..".
// - A save the player asked for (Save, Save as, a stage-mode edit, the settings) writes where a
//   link leads and keeps the link: that is what the link is for.
// - What the product writes of its own accord (restoring factory content, completing an older
//   file, the manual) never writes through a link: a link at such a name is the player's and is
//   left as it is, whatever it leads to, even nowhere.
// - A delete removes the name the player chose: a link goes, never what it leads to; a folder goes
//   with everything in it, the links inside removed as links.
//
// Links are followed as the system follows them: each relative link from the real folder of the
// link itself, through a chain of at most 40.
class ZePlayerFile
{
public:
    // Who writes: the player (a save the player asked for) or the product of its own accord.
    enum class Writer
    {
        player,
        product
    };

    // Where a name leads.
    struct Destination
    {
        // The name itself is a symbolic link.
        bool isLink = false;
        // Where a write to the name lands: the name itself, or the end of its chain of links spelt
        // through the real folder it lies in. None when `problem` is set.
        juce::File end;
        // Why the chain leads nowhere a file can be: a loop, too many links, a folder that is
        // missing, a link to "." or "..". In the player's words, in capitals.
        juce::Result problem = juce::Result::ok();
    };

    static Destination follow (const juce::File& name);

    // True when nothing at all stands at the name, not even a link that leads nowhere.
    static bool isFree (const juce::File& name);

    // True when the name itself is a symbolic link, whatever it leads to.
    static bool isLink (const juce::File& name);

    // Whether `writer` may write at `name`: the file the bytes land in, or why not. The product is
    // refused at a link ("A LINK OF THE PLAYER'S STANDS THERE"); callers that write of their own
    // accord ask mayProductWrite first and leave such a name without a word.
    static juce::Result findWhereWriteLands (const juce::File& name, Writer writer, juce::File& lands);

    // False when a link stands at the name: the product leaves it to the player.
    static bool mayProductWrite (const juce::File& name);

    // Whether the product restores a factory file at `name`: nothing there, an empty file (what
    // earlier versions left on a full disk), a plain file last written before the cut-off, or a
    // folder in the way (which goes only when empty). A link, a file written from the cut-off on
    // and a file the player marked read-only are the player's.
    static bool isFactoryFileToRestore (const juce::File& name, juce::int64 cutOffMillis);

    // True when both lead to one file (the same device and inode, links followed): a second name
    // or a hard link of a file is that file. False when either leads to nothing.
    static bool isSameFile (const juce::File& a, const juce::File& b);

    // `file` with "." and ".." applied to its text, when that lies strictly below `folder` as the
    // product names it; otherwise none. Nothing on the disk is asked.
    static juce::File findNamedBelow (const juce::File& folder, const juce::File& file);

    // The preset `file` names, spelt as the Presets folder's lists spell it: a name ending in
    // ".xml" (any letter case) below `presetFolder` as named, that leads to a regular file whose
    // name ends in ".xml" and that is not the stage-mode file (whatever name it is reached by).
    // None for anything else: a save writes into the active preset.
    static juce::File findPreset (const juce::File& presetFolder, const juce::File& file);

    // The presets directly in `folder` (a folder of the Presets folder `presetFolder`), in the order
    // the file system lists them.
    static juce::Array<juce::File> findPresetsIn (const juce::File& presetFolder, const juce::File& folder);

    // The stage-mode file of a Presets folder.
    static juce::File stageModeFileIn (const juce::File& presetFolder);

    // Whether the player may delete `name` from `folder` (the IRs or the Presets folder): it lies
    // below the folder as named; a link always may (only the link goes); otherwise it must not be,
    // nor by its real location hold, the folder itself or any of `kept`. Empty when it may; else
    // why not, in capitals.
    static juce::String findWhyNotDeleted (const juce::File& folder, const juce::File& name, std::initializer_list<juce::File> kept);

    struct Removal
    {
        // OK when nothing is left at the name; else the reason of the first entry that stayed.
        juce::Result result = juce::Result::ok();
        // Files (and links) that were there, and those still there, folders not counted.
        int files = 0;
        int filesLeft = 0;
    };

    // Removes the name: a link goes, never what it leads to; a folder with everything in it, links
    // inside not followed. An entry in a folder marked read-only stays, as the writer leaves such a
    // folder alone, also for a user the mark would not stop (root).
    static Removal remove (const juce::File& name);
};
