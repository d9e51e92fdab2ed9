#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>

// Copies a chosen impulse response, or a folder of them with its sub-folders, into the IRs
// folder, and keeps account of what it left behind and why.
//
// Only what the cabinet panel lists and the cabinet can read is copied: files named ".wav" in any
// letter case (packs made on other systems name them "x.WAV"), no deeper than the list goes. Each
// is read once, checked from those bytes and written from them through ZeFileWrite, so what is
// written is what was checked, and a write that fails (a full disk, a quota, no permission) leaves
// nothing behind: no empty file, no cut one. A folder the import made and then left empty goes
// again. Links to folders are not followed (a link back up the tree would never end); a link to a
// file copies that file's content. Only regular files are read, so a device or pipe cannot stall
// the copy, and the copy never descends into the folder it is writing.
//
// Message thread (the panel's): the files are read and written right there.
class ZeIrImport
{
public:
    // Whether a file of this name or path (UTF-8) is one the list shows and the import dialog's
    // "*.wav" finds. Bytes alone are looked at: the list asks it of every file it passes.
    static bool isWavNamed (const std::string& path);

    struct Outcome
    {
        // Paths below the chosen folder (for a chosen file, its name).
        juce::StringArray unreadable;   // WAV files the cabinet cannot read
        juce::StringArray tooDeep;      // WAV files in folders deeper than the list goes
        // What could not be written, under the reason in the player's words (ZeFileWrite's); a
        // folder that could not be made ends in "/" and stands for everything in it.
        std::map<juce::String, juce::StringArray> unwritten;
        // The files written, by full path.
        juce::StringArray written;
    };

    // Copies a file to `target`, a free name in the IRs folder.
    static Outcome copyFile (const juce::File& source, const juce::File& target);

    // Copies a folder to `target`, a free name in the IRs folder, with the files of its folders
    // down to `levels` deep (`target` itself is the first level).
    static Outcome copyFolder (const juce::File& source, const juce::File& target, int levels);
};
