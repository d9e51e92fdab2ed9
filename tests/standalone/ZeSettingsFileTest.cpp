// The standalone program's settings file: what JUCE's properties format holds is read and written
// alike; a file that could crash or stall the program at start (nested deeper than the XML
// parser's stack, too large, not a file) is set aside whole under a name the player is told, and
// the program starts on the defaults; a file that cannot be written keeps what it held and the
// player is told once per run; opening clears what interrupted saves left beside the file.

#include "processor/ZeFileWrite.h"
#include "standalone/ZeSettingsFile.h"
#include "support/ScopedFileSizeLimit.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>

namespace
{
juce::File settingsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("config-VARDO");
}

juce::PropertiesFile::Options settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "VARDO";
    options.filenameSuffix = ".settings";
    options.folderName = settingsFolder().getFullPathName();
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.millisecondsBeforeSaving = 3000;
    return options;
}

juce::File settingsPath() { return settingsOptions().getDefaultFile(); }

// The bytes of a file; of anything else (a FIFO would make reading wait for ever), its kind.
juce::MemoryBlock bytesOf (const juce::File& file)
{
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && ! S_ISREG (info.st_mode))
        return { "not a regular file", 18 };
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

juce::MemoryBlock textBytes (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

juce::MemoryBlock someState (size_t size)
{
    juce::MemoryBlock block (size);
    juce::Random random (11);
    for (size_t i = 0; i < size; ++i)
        block[i] = (char) random.nextInt (256);
    return block;
}

// Settings as the program leaves them, written by JUCE's own PropertiesFile.
juce::MemoryBlock typicalSettings()
{
    settingsFolder().createDirectory();
    {
        juce::PropertiesFile juceFile (settingsOptions());
        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioOutputDeviceName", "system");
        setup.setAttribute ("audioInputDeviceName", "system");
        setup.createNewChildElement ("MIDIINPUT")->setAttribute ("name", juce::String::fromUTF8 ("Pedal \xc3\xa9"));
        juceFile.setValue ("audioSetup", &setup);
        juceFile.setValue ("shouldMuteInput", false);
        juceFile.setValue ("filterState", someState (6000).toBase64Encoding());
        juceFile.setValue ("windowX", 10);
        juceFile.setValue ("windowY", 20);
        EXPECT_TRUE (juceFile.save());
    }
    auto bytes = bytesOf (settingsPath());
    settingsPath().deleteFile();
    return bytes;
}

juce::String nested (int levels)
{
    juce::String open, close;
    open.preallocateBytes ((size_t) levels * 3);
    close.preallocateBytes ((size_t) levels * 4);
    for (int i = 0; i < levels; ++i)
    {
        open << "<A>";
        close << "</A>";
    }
    return open + close;
}

juce::String settingsText (const juce::String& values)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n" + values + "\n</PROPERTIES>\n";
}

void writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    file.getParentDirectory().createDirectory();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
}

struct OddFile
{
    const char* name;
    // Puts the odd file in place.
    std::function<void (const juce::File&)> make;
};

void writeText (const juce::File& file, const juce::String& text) { writeBytes (file, textBytes (text)); }

void PrintTo (const OddFile& file, std::ostream* os) { *os << file.name; }

class ZeSettingsFileOdd : public testing::TestWithParam<OddFile>
{
};

struct FailingWrite
{
    const char* name;
    std::function<std::shared_ptr<void>()> fault;
    const char* reason;
};

void PrintTo (const FailingWrite& write, std::ostream* os) { *os << write.name; }

class ZeSettingsFileWriteFailure : public testing::TestWithParam<FailingWrite>
{
};
} // namespace

TEST (ZeSettingsFile, ReadsAndWritesWhatJucesPropertiesFileDoes)
{
    const auto typical = typicalSettings();
    writeBytes (settingsPath(), typical);

    ZeSettingsFile settings (settingsOptions());
    EXPECT_FALSE (settings.open().has_value());
    EXPECT_EQ (bytesOf (settingsPath()), typical) << "a good file is left as it is";

    EXPECT_FALSE (settings.getBoolValue ("shouldMuteInput", true));
    EXPECT_EQ (settings.getValue ("filterState"), someState (6000).toBase64Encoding());
    EXPECT_EQ (settings.getIntValue ("windowY"), 20);
    // What the holder parses for the device manager.
    const auto setup = settings.getXmlValue ("audioSetup");
    ASSERT_NE (setup, nullptr);
    EXPECT_EQ (setup->getStringAttribute ("audioOutputDeviceName"), "system");
    EXPECT_EQ (setup->getChildByName ("MIDIINPUT")->getStringAttribute ("name"), juce::String::fromUTF8 ("Pedal \xc3\xa9"));

    // JUCE's reader takes back exactly what this writer stores.
    settings.setValue ("windowX", 77);
    ASSERT_TRUE (settings.save());
    juce::PropertiesFile juceFile (settingsOptions());
    ASSERT_TRUE (juceFile.isValidFile());
    EXPECT_EQ (juceFile.getAllProperties(), settings.getAllProperties());
}

TEST_P (ZeSettingsFileOdd, IsSetAsideWholeAndTheProgramStartsOnTheDefaults)
{
    GetParam().make (settingsPath());
    const auto original = bytesOf (settingsPath());

    ZeSettingsFile settings (settingsOptions());
    const auto notice = settings.open();

    ASSERT_TRUE (notice.has_value()) << "the player is told";
    EXPECT_EQ (notice->heading, "SETTINGS UNREADABLE, DEFAULTS IN USE. THE FILE IS KEPT AS:");
    const juce::File kept (notice->detail);
    EXPECT_EQ (kept.getParentDirectory(), settingsFolder());
    EXPECT_TRUE (kept.getFileName().startsWith ("VARDO_unreadable_")) << kept.getFileName();
    EXPECT_TRUE (kept.exists());
    EXPECT_EQ (bytesOf (kept), original) << "nothing of the player's file is lost";
    EXPECT_FALSE (settingsPath().exists());
    EXPECT_EQ (settings.getAllProperties().size(), 0) << "defaults";

    // The program's next save makes a new file and leaves the kept one alone.
    settings.setValue ("windowX", 5);
    ASSERT_TRUE (settings.save());
    EXPECT_EQ (juce::PropertiesFile (settingsOptions()).getIntValue ("windowX"), 5);
    EXPECT_EQ (bytesOf (kept), original);
}

INSTANTIATE_TEST_SUITE_P (
    Files, ZeSettingsFileOdd,
    testing::Values (
        // The file that ended the program at every start: the device set-up nests 300,000 deep.
        OddFile { "nested300000", [] (const juce::File& f)
                  { writeText (f, settingsText ("<VALUE name=\"audioSetup\">" + nested (300000) + "</VALUE>")); } },
        // One level beyond what the preset reader allows (64).
        OddFile { "nested65", [] (const juce::File& f)
                  { writeText (f, settingsText ("<VALUE name=\"audioSetup\">" + nested (63) + "</VALUE>")); } },
        // Markup stored as text reaches the parser just the same when the holder reads it.
        OddFile { "nestedAsText", [] (const juce::File& f)
                  {
                      const auto escaped = nested (300).replace ("<", "&lt;").replace (">", "&gt;");
                      writeText (f, settingsText ("<VALUE name=\"audioSetup\" val=\"" + escaped + "\"/>"));
                  } },
        OddFile { "oversize", [] (const juce::File& f)
                  {
                      const auto state = juce::String::repeatedString ("A", (int) ZeSettingsFile::maximumFileSize);
                      writeText (f, settingsText ("<VALUE name=\"filterState\" val=\"" + state + "\"/>"));
                  } },
        OddFile { "truncated", [] (const juce::File& f)
                  {
                      const auto whole = typicalSettings();
                      writeBytes (f, juce::MemoryBlock (whole.getData(), whole.getSize() / 2));
                  } },
        OddFile { "documentType", [] (const juce::File& f)
                  {
                      writeText (f, "<!DOCTYPE PROPERTIES [<!ENTITY a \"<A>&a;</A>\">]>\n<PROPERTIES><VALUE name=\"audioSetup\">&a;</VALUE></PROPERTIES>");
                  } },
        OddFile { "notUtf8", [] (const juce::File& f)
                  {
                      const std::string text = "<PROPERTIES><VALUE name=\"windowX\" val=\"\xff\xfe\"/></PROPERTIES>";
                      writeBytes (f, juce::MemoryBlock (text.data(), text.size()));
                  } },
        OddFile { "tooManyValues", [] (const juce::File& f)
                  {
                      juce::String values;
                      for (int i = 0; i <= ZeSettingsFile::maximumValues; ++i)
                          values << "<VALUE name=\"k" << i << "\" val=\"1\"/>";
                      writeText (f, settingsText (values));
                  } },
        // JUCE's own reader ends the program on it: text and elements side by side in a value.
        OddFile { "mixedTextAndElements", [] (const juce::File& f)
                  {
                      writeText (f, settingsText ("<VALUE name=\"audioSetup\"><DEVICESETUP>text<MIDIINPUT><A/></MIDIINPUT>"
                                                  "</DEVICESETUP></VALUE>"));
                  } },
        OddFile { "otherRoot", [] (const juce::File& f) { writeText (f, "<SETTINGS><VALUE name=\"windowX\" val=\"1\"/></SETTINGS>"); } },
        // Opening it to read would wait for a writer for ever.
        OddFile { "fifo", [] (const juce::File& f)
                  {
                      f.getParentDirectory().createDirectory();
                      ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0644), 0);
                  } }),
    [] (const testing::TestParamInfo<OddFile>& info) { return std::string (info.param.name); });

TEST (ZeSettingsFile, AnUnreadableFileThatCannotBeSetAsideIsNeverWrittenOver)
{
    const auto whole = typicalSettings();
    writeBytes (settingsPath(), juce::MemoryBlock (whole.getData(), whole.getSize() / 2));
    const auto original = bytesOf (settingsPath());
    ASSERT_TRUE (settingsFolder().setReadOnly (true));

    ZeSettingsFile settings (settingsOptions());
    int failuresTold = 0;
    settings.onWriteFailed = [&] (const ZePlayerNotices::Notice&) { ++failuresTold; };
    const auto notice = settings.open();
    settingsFolder().setReadOnly (false);

    ASSERT_TRUE (notice.has_value());
    EXPECT_EQ (notice->heading, "SETTINGS UNREADABLE, DEFAULTS IN USE AND NOT SAVED");
    EXPECT_EQ (notice->detail, settingsPath().getFullPathName());

    settings.setValue ("windowX", 5);
    EXPECT_FALSE (settings.save());
    EXPECT_EQ (bytesOf (settingsPath()), original);
    EXPECT_EQ (failuresTold, 0) << "said once already, at the start";
}

TEST (ZeSettingsFile, AnEmptyOrMissingFileGivesTheDefaultsSilently)
{
    for (const bool exists : { false, true })
    {
        settingsFolder().deleteRecursively();
        if (exists)
            writeBytes (settingsPath(), {});

        ZeSettingsFile settings (settingsOptions());
        EXPECT_FALSE (settings.open().has_value());
        EXPECT_EQ (settings.getAllProperties().size(), 0);
    }
}

TEST_P (ZeSettingsFileWriteFailure, KeepsTheOldFileAndTellsThePlayerOncePerRun)
{
    writeBytes (settingsPath(), typicalSettings());
    const auto stored = bytesOf (settingsPath());

    ZeSettingsFile settings (settingsOptions());
    std::vector<ZePlayerNotices::Notice> told;
    settings.onWriteFailed = [&] (const ZePlayerNotices::Notice& notice) { told.push_back (notice); };
    ASSERT_FALSE (settings.open().has_value());

    auto write = [&] (int number)
    {
        settings.setValue ("filterState", someState (20000 + (size_t) number).toBase64Encoding());
        return settings.save();
    };

    {
        const auto fault = GetParam().fault();
        EXPECT_FALSE (write (1));
        EXPECT_FALSE (write (2));
    }
    settingsFolder().setReadOnly (false, true);

    EXPECT_EQ (bytesOf (settingsPath()), stored) << "what was stored is not lost";
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].heading, "SETTINGS CANNOT BE SAVED: " + juce::String (GetParam().reason));
    EXPECT_EQ (told[0].detail, settingsPath().getFullPathName());
    EXPECT_TRUE (settings.needsToBeSaved());

    // The values waited in memory: the next write that works stores them. Later failures of the
    // same run are not told again.
    EXPECT_TRUE (settings.saveIfNeeded());
    EXPECT_EQ (juce::PropertiesFile (settingsOptions()).getValue ("filterState"), someState (20002).toBase64Encoding());
    {
        const auto fault = GetParam().fault();
        EXPECT_FALSE (write (3));
    }
    settingsFolder().setReadOnly (false, true);
    EXPECT_EQ (told.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P (
    Faults, ZeSettingsFileWriteFailure,
    testing::Values (
        FailingWrite { "folderMarkedReadOnly",
                       []
                       {
                           settingsFolder().setReadOnly (true);
                           return std::shared_ptr<void>();
                       },
                       "THE FOLDER IS MARKED READ-ONLY" },
        FailingWrite { "fileMarkedReadOnly",
                       []
                       {
                           settingsPath().setReadOnly (true);
                           return std::shared_ptr<void>();
                       },
                       "THE FILE IS MARKED READ-ONLY" },
        // A disk that fills up during the write: part of the file goes out, then no more.
        FailingWrite { "stoppedPartWay", [] { return std::make_shared<testsupport::ScopedFileSizeLimit> (12000); },
                       "THE FILE IS TOO LARGE FOR THE SYSTEM" }),
    [] (const testing::TestParamInfo<FailingWrite>& info) { return std::string (info.param.name); });

TEST (ZeSettingsFile, OpeningRemovesWhatInterruptedSavesLeftAndNothingElse)
{
    writeBytes (settingsPath(), typicalSettings());
    const auto stored = bytesOf (settingsPath());

    const auto put = [] (const char* name, juce::Time modified)
    {
        const auto file = settingsFolder().getChildFile (name);
        file.replaceWithText ("x");
        file.setLastModificationTime (modified);
        return file;
    };
    const auto now = juce::Time::getCurrentTime();
    const auto left = put (".vardo-9f3a.part", now - juce::RelativeTime::seconds (ZeFileWrite::leftoverAgeSeconds + 60));
    // Another copy of the program saving right now, and a file that only looks alike.
    const auto saving = put (".vardo-1b.part", now);
    const auto alike = put (".vardo-9f3a.part.bak", now - juce::RelativeTime::days (30));

    ZeSettingsFile settings (settingsOptions());
    EXPECT_FALSE (settings.open().has_value());

    EXPECT_FALSE (left.exists());
    EXPECT_TRUE (saving.existsAsFile());
    EXPECT_TRUE (alike.existsAsFile());
    EXPECT_EQ (bytesOf (settingsPath()), stored);
    EXPECT_EQ (settings.getValue ("windowX"), "10");
}

// A file near the size bound whose value is text beyond ASCII, written as it stands (by hand or
// by another program): it reads, but saved with the framework's escapes it would be past the
// bound. The save writes nothing and is told once; the file stays readable as it was.
TEST (ZeSettingsFile, ASaveTheReaderWouldRefuseWritesNothing)
{
    const juce::String before ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"lastStateFile\" val=\"");
    const juce::String after ("\"/>\n</PROPERTIES>\n");
    const auto letters = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 1000000);
    writeBytes (settingsPath(), textBytes (before + letters + after));
    const auto stored = bytesOf (settingsPath());

    ZeSettingsFile settings (settingsOptions());
    std::vector<ZePlayerNotices::Notice> told;
    settings.onWriteFailed = [&] (const ZePlayerNotices::Notice& notice) { told.push_back (notice); };
    ASSERT_FALSE (settings.open().has_value());
    EXPECT_EQ (settings.getValue ("lastStateFile"), letters);

    for (int i = 0; i < 2; ++i)
    {
        settings.setValue ("windowX", i);
        EXPECT_FALSE (settings.save());
    }
    EXPECT_EQ (bytesOf (settingsPath()), stored);
    ASSERT_EQ (told.size(), 1u);
    EXPECT_EQ (told[0].heading, "SETTINGS NOT SAVED: THEY WOULD BE TOO LARGE TO READ BACK");
    EXPECT_EQ (told[0].detail, settingsPath().getFullPathName());

    ZeSettingsFile again (settingsOptions());
    EXPECT_FALSE (again.open().has_value());
    EXPECT_EQ (again.getValue ("lastStateFile"), letters);
}
