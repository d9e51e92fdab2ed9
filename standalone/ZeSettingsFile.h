#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "processor/ZePlayerNotices.h"

#include <functional>
#include <optional>

// The standalone program's settings file (VARDO.settings): the keys and values of JUCE's XML
// properties format, which JUCE's PropertiesFile reads and writes alike, kept in memory as a
// PropertySet for the plug-in holder and the window, and written back a few seconds after the
// last change.
//
// The file is the player's and may be damaged, and JUCE's XML parser takes one call per nested
// element: a file nesting 300,000 elements ends the program at every start. So the text passes
// the check the preset reader applies (ZePresetBlock::isPlainXmlText: UTF-8, plain XML, at most
// 64 levels) and a size limit before anything parses it, and so does every stored value that the
// holder or the writer would parse as XML. A file that fails is not deleted: it is renamed
// beside itself (VARDO_unreadable_<date and time>.settings), the program starts on the defaults,
// and the player is told where the file went.
//
// Writing goes through ZeFileWrite: the old file stays whole when a write fails (full disk, no
// permission), and the player is told once per run where the settings could not be written.
//
// Message thread only.
class ZeSettingsFile : public juce::PropertySet,
                       private juce::Timer
{
public:
    // A settings file holds a handful of values and one processor state of a few kilobytes;
    // these lie far above that, and keep reading it linear.
    static constexpr juce::int64 maximumFileSize = 4 * 1024 * 1024;
    static constexpr int maximumValues = 1000;

    // The values of a settings file's text, or nothing when the text is no settings file this
    // program reads: larger than maximumFileSize, failing the plain-XML check, another root, more
    // than maximumValues values, a value that would reach the XML parser without passing the
    // check, or a value element that mixes text and elements (which JUCE cannot write on one
    // line without crashing). Touches no file.
    static std::optional<juce::StringPairArray> read (const void* data, size_t size);

    // The text the values are written as, in JUCE's properties format. A value that is exactly an
    // element's one-line text (a stored XmlElement) is written as that element, any other as text,
    // so each reads back unchanged.
    static juce::String toText (const juce::StringPairArray& values);

    // The file and save delay of the options; opens nothing yet.
    explicit ZeSettingsFile (const juce::PropertiesFile::Options& options);
    // Writes what has not been written yet.
    ~ZeSettingsFile() override;

    // Reads the file into the values once, after removing what an interrupted save left in its
    // folder and where a link there leads (ZeFileWrite::removeLeftoversFor). A missing file gives
    // no values. A file that cannot be read (see read(), or not a regular file) is moved aside,
    // and the notice for the player says where to; when it cannot be moved (or is reached through
    // a link of the player's), it stays untouched and nothing is written over it for the rest of
    // the run.
    std::optional<ZePlayerNotices::Notice> open();

    // Writes the values now; false when the file was not written (the old one is then as it was),
    // also when their text is one read() refuses.
    bool save();
    bool saveIfNeeded();
    bool needsToBeSaved() const noexcept { return needsWriting; }

    const juce::File& getFile() const noexcept { return file; }

    // Called with the notice for the player at the first failed or refused write of the run.
    std::function<void (const ZePlayerNotices::Notice&)> onWriteFailed;

protected:
    void propertyChanged() override;

private:
    void timerCallback() override;
    bool isReadableFile (juce::MemoryBlock& bytes) const;
    std::optional<ZePlayerNotices::Notice> moveAside();

    juce::File file;
    int millisecondsBeforeSaving;
    bool needsWriting = false;
    // False after an unreadable file could not be moved aside: it is never written over.
    bool mayWrite = true;
    bool toldWriteFailure = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZeSettingsFile)
};
