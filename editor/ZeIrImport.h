#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>

// Copies a chosen impulse response, or a folder of them with its sub-folders, into the IRs
// folder on a thread of its own, and keeps account of what it left behind and why.
//
// Only what the cabinet panel lists and the cabinet can read is copied: files named ".wav" in any
// letter case (packs made on other systems name them "x.WAV"), no deeper than the list goes. Each
// is judged from its headers first, by the cabinet's own rules (ZeImpulseResponse): a long take
// of a recorder, or anything else no response can be, is left behind read no further than its
// chunk headers. A file that passes is read once, whole, checked from those bytes and written from
// them through ZeFileWrite, so what is written is what was checked, and the import holds the
// bytes of one file at a time, never more than a response can be (largestFileBytes). A write that
// fails (a full disk, a quota, no permission) leaves nothing behind: no empty file, no cut one. A
// folder the import made and then left empty goes again. Links to folders are not followed (a
// link back up the tree would never end); a link to a file copies that file's content. Only
// regular files are read, so a device or pipe cannot stall the copy, and the copy never descends
// into the folder it is writing.
//
// The copy gets a name that nothing in the IRs folder has, chosen as it is made: a file or folder
// that appears under that name meanwhile (another program, another instance) is never written
// over.
//
// Threads. The work runs on the import's own thread, at low priority, so that the window answers
// whatever the files hold and however slow the disk. Its progress and its outcome reach the
// message thread through one pending message at most (onProgress, onFinished). Destroying the
// import (its panel closes with the window) stops it within the next few megabytes read, or once
// the file in hand is checked or written, and waits for that: the file being read is not written,
// one being written is written whole or not at all, what was copied stays, and nothing is told.
class ZeIrImport : private juce::Thread,
                   private juce::AsyncUpdater
{
public:
    // Whether a file of this name or path (UTF-8) is one the list shows and the import dialog's
    // "*.wav" finds. Bytes alone are looked at: the list asks it of every file it passes.
    static bool isWavNamed (const std::string& path);

    struct Outcome
    {
        // Where the copy went: a file or a folder in the IRs folder.
        juce::File target;
        // Paths below the chosen folder (for a chosen file, its name).
        juce::StringArray unreadable;   // WAV files the cabinet cannot read
        juce::StringArray tooDeep;      // WAV files in folders deeper than the list goes
        // What could not be written, under the reason in the player's words (ZeFileWrite's); a
        // folder that could not be made ends in "/" and stands for everything in it.
        std::map<juce::String, juce::StringArray> unwritten;
        // The files written, by full path.
        juce::StringArray written;
    };

    // How far an import has come, written by whoever copies and read by anyone.
    struct Progress
    {
        std::atomic<int> filesFound { 0 };   // the WAV files to look at, once they are counted
        std::atomic<int> filesDone { 0 };
        std::atomic<juce::int64> bytesOfFile { 0 }, bytesRead { 0 };   // of the file being read
        // Set to stop the copying at the next file or the next few megabytes read.
        std::atomic<bool> stop { false };
        // Called by the copying after each step, on its thread.
        std::function<void()> onStep;

        // Done of the whole, 0 to 1.
        float fraction() const noexcept;
    };

    // Starts copying `source`, a file or a folder, read from `readFrom` (the same file, or the
    // folder's real location), into `irFolder`: of a folder, its folders down to `levels` deep
    // (the copy itself is the first level). The copy
    // is named after `source`: its name without extension, a folder's cut at its last dot too (a
    // folder with nothing before its dot keeps its whole name), a file's with its extension, and
    // "_1", "_1_2", ... added while the name is taken by an entry of the same kind (names compared
    // without extension) or by anything at all.
    ZeIrImport (const juce::File& source, const juce::File& readFrom, bool isFolder, const juce::File& irFolder, int levels);
    // Stops the copying and waits for it; see above.
    ~ZeIrImport() override;

    // Message thread. Run, when set, as the copying goes on, and once when it is over (the last
    // thing the import does: it may be destroyed from there).
    std::function<void()> onProgress;
    std::function<void (const Outcome&)> onFinished;

    float getProgress() const noexcept { return progress.fraction(); }

    // The work itself, on the calling thread: what the import's thread runs.
    static Outcome copyInto (const juce::File& source, const juce::File& readFrom, bool isFolder, const juce::File& irFolder,
                             int levels, Progress& progress);

private:
    void run() override;
    void handleAsyncUpdate() override;

    const juce::File source, readFrom, irFolder;
    const bool isFolder;
    const int levels;
    Progress progress;
    Outcome outcome;
    std::atomic<bool> finished { false };
    bool told = false;

    JUCE_DECLARE_NON_COPYABLE (ZeIrImport)
};
