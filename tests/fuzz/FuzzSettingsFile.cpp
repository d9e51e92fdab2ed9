// The standalone program's settings file (VARDO.settings) as the program reads it at start.
// Whatever the bytes: the size and plain-XML check stops anything the XML parser could not take
// before it parses; the values that pass are ones the holder and the window can read (the device
// set-up parsed as XML, the numbers, the processor state's text) and save to a text that reads
// back as exactly themselves, or (grown past the bounds by the writer's escapes) are not written
// at all; and a file that does not pass is set aside whole, the program starting on the defaults
// and saving a new file in its place.
//
// While searching, an input takes the reader's way through the text without the file around it
// (the file's way, with the durable writes of its saves, runs some twenty times slower). Every
// input of the corpus afterwards (and ctest, and a reproduced failure) also goes the whole way:
// written as the player's file, opened as the program opens it, set aside when it must be, then a
// value saved and the file opened again.

#include "FuzzCostLimit.h"
#include "FuzzSupport.h"

#include "standalone/CustomStandaloneFilterApp.h"
#include "standalone/ZeFilterStateText.h"
#include "standalone/ZeSettingsFile.h"

#include <cstring>

namespace
{
using fuzzsupport::require;

const juce::PropertiesFile::Options& settingsOptions()
{
    static const auto options = juce::CustomStandaloneFilterApp::makeSettingsOptions ("VARDO");
    return options;
}

bool sameBytes (const juce::MemoryBlock& block, const std::uint8_t* data, std::size_t size)
{
    return block.getSize() == size && (size == 0 || std::memcmp (block.getData(), data, size) == 0);
}

juce::Array<juce::File> setAsideFiles()
{
    return settingsOptions().getDefaultFile().getParentDirectory().findChildFiles (juce::File::findFiles, false,
                                                                                   "VARDO_unreadable_*");
}

// What the holder and the window read at start, on values that passed.
void readAsTheProgramDoes (const juce::StringPairArray& values)
{
    juce::PropertySet settings;
    settings.getAllProperties() = values;

    if (const auto setup = settings.getXmlValue ("audioSetup"))
        for (const auto* input : setup->getChildWithTagNameIterator ("MIDIINPUT"))
            input->getStringAttribute ("identifier");
    settings.getBoolValue ("shouldMuteInput", true);
    settings.getIntValue ("windowX", -100);
    settings.getIntValue ("windowY", -100);
    ZeFilterStateText::decode (settings.getValue (ZeFilterStateText::settingsKey));
}

void search (const std::uint8_t* data, std::size_t size)
{
    const auto values = ZeSettingsFile::read (data, size);
    if (! values.has_value())
        return;

    readAsTheProgramDoes (*values);

    // What passed saves to a text that passes again, with the same values, or that the program
    // does not write (ZeSettingsFile::save refuses a text read refuses).
    const auto text = ZeSettingsFile::toText (*values);
    const auto utf8 = text.toUTF8();
    const auto reread = ZeSettingsFile::read (utf8.getAddress(), utf8.sizeInBytes() - 1);
    require (! reread.has_value() || *reread == *values, "saved settings read back changed");
}

void loadAsFile (const std::uint8_t* data, std::size_t size)
{
    for (const auto& file : setAsideFiles())
        file.deleteFile();

    const auto path = settingsOptions().getDefaultFile();
    path.getParentDirectory().createDirectory();
    require (path.replaceWithData (data, size) || size == 0, "the settings file cannot be written");
    if (size == 0)
        require (path.create().wasOk(), "the empty settings file cannot be written");

    {
        ZeSettingsFile settings (settingsOptions());
        const auto notice = settings.open();
        const auto values = ZeSettingsFile::read (data, size);

        if (values.has_value() || size == 0)
        {
            require (! notice.has_value(), "a readable file was set aside");
            require (setAsideFiles().isEmpty(), "a readable file was set aside");
            require (! values.has_value() || settings.getAllProperties() == *values, "the file's values are not the ones read");
        }
        else
        {
            require (notice.has_value(), "the player is not told about a file set aside");
            const auto kept = setAsideFiles();
            require (kept.size() == 1 && kept.getFirst().getFullPathName() == notice->detail,
                     "the file set aside is not the one named");
            juce::MemoryBlock keptBytes;
            require (kept.getFirst().loadFileAsData (keptBytes) && sameBytes (keptBytes, data, size),
                     "the file set aside differs from the player's file");
            require (! path.exists(), "an unreadable file stays in place");
            require (settings.getAllProperties().size() == 0, "an unreadable file gave values");
        }

        // A save the reader would refuse writes nothing: the file stays as the player had it.
        settings.setValue ("windowX", (int) size);
        const auto text = ZeSettingsFile::toText (settings.getAllProperties());
        const auto utf8 = text.toUTF8();
        const bool readsBack = ZeSettingsFile::read (utf8.getAddress(), utf8.sizeInBytes() - 1).has_value();
        require (settings.save() == readsBack, "settings saved that do not read back, or refused that do");
        if (! readsBack)
            return;
    }

    ZeSettingsFile again (settingsOptions());
    require (! again.open().has_value(), "the program's own save is set aside at the next start");
    require (again.getIntValue ("windowX", -1) == (int) size, "the saved value does not read back");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fuzzsupport::startUp();
    // Not used by the reader; made so JUCE (whose timers the settings use) is shut down in order
    // at exit, as for every target.
    fuzzsupport::processor();
    return 0;
}

// The processor time each input may take (FuzzCostLimit.h), in seconds, fixed and per MB, first for
// the search's checks, then for every check: about ten times the most seen in fifteen runs with the
// machine running three to four times as much work as it has cores: searching, 1.2 s for 1.4 MB
// (840 ms per MB); 600 ms per MB with every check.
const fuzzsupport::CostLimit fuzzsupport::costLimit { { 1.0, 9.0 }, { 1.0, 5.0 } };

int fuzzsupport::testOneInput (const std::uint8_t* data, std::size_t size)
{
    const fuzzsupport::InputNamesScope names;

    search (data, size);
    if (! fuzzsupport::isSearching())
        loadAsFile (data, size);

    return 0;
}
