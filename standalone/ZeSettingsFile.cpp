#include "standalone/ZeSettingsFile.h"

#include "dsp/ZeRegularFile.h"
#include "processor/ZeFileWrite.h"
#include "processor/ZePresetBlock.h"

#include <utility>

namespace
{
// The names of JUCE's properties format.
constexpr const char* settingsRootTag = "PROPERTIES";
constexpr const char* settingsValueTag = "VALUE";
constexpr const char* settingsNameAttribute = "name";
constexpr const char* settingsTextAttribute = "val";

// Whether a stored text may go to the XML parser: the holder parses the device set-up, and the
// writer tries every value. Text without markup stops the parser at once; anything else must be
// plain XML, or a value alone could nest deep enough to end the program.
bool isSettingsValueSafeToParse (const juce::String& text)
{
    if (! text.containsChar ('<'))
        return true;
    const auto utf8 = text.toUTF8();
    return ZePresetBlock::isPlainXmlText (utf8.getAddress(), utf8.sizeInBytes() - 1);
}
// JUCE writes an element on one line (how a stored element becomes a value) by passing a null
// line end down to the children; an element that follows text in its parent is written as if
// indented, and that line end is then dereferenced. Text and elements side by side anywhere in a
// value's element end the program; the values of this program never mix them.
bool settingsElementMixesTextAndElements (const juce::XmlElement& element)
{
    bool hasText = false, hasElements = false;
    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            hasText = true;
            continue;
        }
        hasElements = true;
        if (settingsElementMixesTextAndElements (*child))
            return true;
    }
    return hasText && hasElements;
}
} // namespace

std::optional<juce::StringPairArray> ZeSettingsFile::read (const void* data, size_t size)
{
    if (data == nullptr || size > (size_t) maximumFileSize || ! ZePresetBlock::isPlainXmlText (data, size))
        return std::nullopt;

    const auto root = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (data), (int) size));
    if (root == nullptr || root->getTagName() != settingsRootTag)
        return std::nullopt;

    // What JUCE's reader takes from the same text: each VALUE with a name, its first child as
    // one line of XML or else its text; a later value of the same name wins.
    juce::StringPairArray values;
    int count = 0;
    for (const auto* entry : root->getChildIterator())
    {
        if (entry->getTagName() != settingsValueTag)
            continue;
        const auto name = entry->getStringAttribute (settingsNameAttribute);
        if (name.isEmpty())
            continue;
        if (++count > maximumValues)
            return std::nullopt;

        if (const auto* element = entry->getFirstChildElement())
        {
            if (settingsElementMixesTextAndElements (*element))
                return std::nullopt;
            values.set (name, element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
            continue;
        }

        const auto text = entry->getStringAttribute (settingsTextAttribute);
        if (! isSettingsValueSafeToParse (text))
            return std::nullopt;
        values.set (name, text);
    }
    return values;
}

juce::String ZeSettingsFile::toText (const juce::StringPairArray& values)
{
    juce::XmlElement root (settingsRootTag);
    for (int i = 0; i < values.size(); ++i)
    {
        auto* entry = root.createNewChildElement (settingsValueTag);
        entry->setAttribute (settingsNameAttribute, values.getAllKeys()[i]);

        const auto& value = values.getAllValues()[i];
        // An element only when the value is exactly an element's one-line text (what a stored
        // XmlElement is); any other text is stored as text, so every value reads back unchanged.
        std::unique_ptr<juce::XmlElement> element;
        if (value.startsWithChar ('<') && isSettingsValueSafeToParse (value))
            element = juce::parseXML (value);
        if (element != nullptr
            && (settingsElementMixesTextAndElements (*element)
                || element->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) != value))
            element.reset();

        if (element != nullptr)
            entry->addChildElement (element.release());
        else
            entry->setAttribute (settingsTextAttribute, value);
    }
    return root.toString();
}

ZeSettingsFile::ZeSettingsFile (const juce::PropertiesFile::Options& options)
    : juce::PropertySet (options.ignoreCaseOfKeyNames),
      file (options.getDefaultFile()),
      millisecondsBeforeSaving (options.millisecondsBeforeSaving)
{
}

ZeSettingsFile::~ZeSettingsFile()
{
    saveIfNeeded();
}

bool ZeSettingsFile::isReadableFile (juce::MemoryBlock& bytes) const
{
    return zeReadRegularFile (file, (size_t) maximumFileSize, bytes);
}

std::optional<ZePlayerNotices::Notice> ZeSettingsFile::open()
{
    // What a save stopped part way left beside the file, or beside the file a link there leads to
    // (the program or the system ended during one).
    ZeFileWrite::removeLeftoversFor (file);

    if (! file.exists())
        return std::nullopt;

    // An empty file holds nothing to lose; it is what a first save replaces.
    juce::MemoryBlock bytes;
    const bool readable = isReadableFile (bytes);
    if (readable && bytes.isEmpty())
        return std::nullopt;

    const auto values = readable ? read (bytes.getData(), bytes.getSize()) : std::nullopt;
    if (! values.has_value())
        return moveAside();

    const juce::ScopedLock hold (getLock());
    getAllProperties() = *values;
    return std::nullopt;
}

std::optional<ZePlayerNotices::Notice> ZeSettingsFile::moveAside()
{
    // Kept beside the file under the time it was set aside, so a second bad file does not
    // replace the first.
    const auto folder = file.getParentDirectory();
    const auto kept = folder.getNonexistentChildFile (
        file.getFileNameWithoutExtension() + "_unreadable_" + juce::Time::getCurrentTime().formatted ("%Y-%m-%d_%H-%M-%S"),
        file.getFileExtension(), false);

    // A folder marked read-only is left alone, as the writer leaves it alone, and so is a link of
    // the player's (ZePlayerFile): moved, it would no longer lead the saves where the player wants.
    if (! ZeFileWrite::isMarkedReadOnly (folder) && ZePlayerFile::mayProductWrite (file) && file.moveFileTo (kept))
        return ZePlayerNotices::Notice { "SETTINGS UNREADABLE, DEFAULTS IN USE. THE FILE IS KEPT AS:", kept.getFullPathName() };

    mayWrite = false;
    return ZePlayerNotices::Notice { "SETTINGS UNREADABLE, DEFAULTS IN USE AND NOT SAVED", file.getFullPathName() };
}

bool ZeSettingsFile::save()
{
    stopTimer();
    if (! mayWrite)
        return false;

    juce::String text;
    {
        const juce::ScopedLock hold (getLock());
        text = toText (getAllProperties());
    }

    // Values read from a file near the size bound can write as more (the framework's writer
    // escapes every character beyond ASCII): such a file would be set aside at the next start,
    // every setting with it. It is not written; the file keeps what it held.
    const auto utf8 = text.toUTF8();
    if (! read (utf8.getAddress(), utf8.sizeInBytes() - 1).has_value())
    {
        if (! std::exchange (toldWriteFailure, true) && onWriteFailed != nullptr)
            onWriteFailed ({ "SETTINGS NOT SAVED: THEY WOULD BE TOO LARGE TO READ BACK", file.getFullPathName() });
        return false;
    }

    const auto written = ZeFileWrite::replace (file, utf8.getAddress(), utf8.sizeInBytes() - 1);
    if (written.wasOk())
    {
        needsWriting = false;
        return true;
    }

    // Once per run: every later write would fail alike, and the values stay in memory.
    if (! std::exchange (toldWriteFailure, true) && onWriteFailed != nullptr)
        onWriteFailed ({ "SETTINGS CANNOT BE SAVED: " + written.getErrorMessage(), file.getFullPathName() });
    return false;
}

bool ZeSettingsFile::saveIfNeeded()
{
    return ! needsWriting || save();
}

void ZeSettingsFile::propertyChanged()
{
    needsWriting = true;
    if (millisecondsBeforeSaving > 0)
        startTimer (millisecondsBeforeSaving);
    else if (millisecondsBeforeSaving == 0)
        save();
}

void ZeSettingsFile::timerCallback()
{
    saveIfNeeded();
}
