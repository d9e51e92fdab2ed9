// The user manual: what a start writes to the user folder and when it replaces it, the file URL
// the browser gets, and that the manual says what the product does: its OSC addresses, MIDI
// defaults, host programs and parameters are read from the page and compared with the product's
// own tables.

#include "ScopedHome.h"
#include "processor/StageMidiMap.h"
#include "processor/ZeUserManual.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <VardoManual.h>

using namespace testhome;

namespace
{
juce::File manualFolder (const ScopedHome& home)
{
    return home.root().getChildFile (ZeUserManual::folderName);
}

// Every file the product carries for the manual, with its bytes.
struct EmbeddedFile
{
    juce::String name;
    const char* data;
    int size;
};

std::vector<EmbeddedFile> embeddedFiles()
{
    std::vector<EmbeddedFile> files;
    for (int i = 0; i < VardoManual::namedResourceListSize; ++i)
    {
        int size = 0;
        const auto* data = VardoManual::getNamedResource (VardoManual::namedResourceList[i], size);
        files.push_back ({ VardoManual::originalFilenames[i], data, size });
    }
    return files;
}

std::unique_ptr<juce::XmlElement> parsePage (const juce::String& text)
{
    return juce::XmlDocument::parse (text);
}

juce::XmlElement* findById (juce::XmlElement& element, const juce::String& id)
{
    if (element.getStringAttribute ("id") == id)
        return &element;
    for (auto* child : element.getChildIterator())
        if (auto* found = findById (*child, id))
            return found;
    return nullptr;
}

void collectByTag (juce::XmlElement& element, const juce::String& tag, juce::Array<juce::XmlElement*>& found)
{
    if (element.hasTagName (tag))
        found.add (&element);
    for (auto* child : element.getChildIterator())
        collectByTag (*child, tag, found);
}

// The text of an element and everything inside it, blanks collapsed.
juce::String textOf (const juce::XmlElement& element)
{
    return element.getAllSubText().replaceCharacters ("\n\t", "  ").trim().replace ("  ", " ");
}

// The cells of each row of a table's body, as texts.
std::vector<juce::StringArray> bodyRows (juce::XmlElement& table)
{
    std::vector<juce::StringArray> rows;
    auto* body = table.getChildByName ("tbody");
    if (body == nullptr)
        return rows;
    for (auto* row : body->getChildWithTagNameIterator ("tr"))
    {
        juce::StringArray cells;
        for (auto* cell : row->getChildWithTagNameIterator ("td"))
            cells.add (textOf (*cell));
        rows.push_back (cells);
    }
    return rows;
}

// "-20 to 20 dB" gives -20 and 20; "off / on" gives nothing.
bool readRange (const juce::String& text, float& minimum, float& maximum)
{
    if (! text.contains (" to "))
        return false;
    minimum = text.upToFirstOccurrenceOf (" to ", false, false).getFloatValue();
    maximum = text.fromFirstOccurrenceOf (" to ", false, false).getFloatValue();
    return true;
}

class UserManual : public ::testing::Test
{
protected:
    ScopedHome home;
};
} // namespace

TEST_F (UserManual, AStartWritesThePageAndEveryPictureItShows)
{
    ZePluginAudioProcessor processor;
    const auto folder = manualFolder (home);
    const auto page = folder.getChildFile (ZeUserManual::pageName);
    ASSERT_TRUE (page.existsAsFile());
    EXPECT_EQ (ZeUserManual::pageIn (processor.rootFolder), page);

    for (const auto& file : embeddedFiles())
        EXPECT_TRUE (sameBytes (bytesOf (folder.getChildFile (file.name)), file.data, (size_t) file.size)) << file.name;

    // Every picture the page shows lies beside it, and every picture carried is shown.
    auto xml = parsePage (page.loadFileAsString());
    ASSERT_NE (xml, nullptr) << "the page must stay well-formed for the checks below";
    juce::Array<juce::XmlElement*> images;
    collectByTag (*xml, "img", images);
    juce::StringArray shown;
    for (auto* image : images)
    {
        const auto source = image->getStringAttribute ("src");
        shown.add (source);
        EXPECT_TRUE (folder.getChildFile (source).existsAsFile()) << source;
        EXPECT_TRUE (image->getStringAttribute ("alt").isNotEmpty()) << source;
    }
    for (const auto& file : embeddedFiles())
        if (file.name.endsWith (".png"))
            EXPECT_TRUE (shown.contains (file.name)) << file.name << " is carried but not shown";
    EXPECT_GE (images.size(), 8);
}

TEST_F (UserManual, AnOlderPageIsReplacedANewerOneKeptAndMissingPicturesComeBack)
{
    const auto folder = manualFolder (home);
    const auto page = folder.getChildFile (ZeUserManual::pageName);
    const int revision = ZeUserManual::revisionOf (ZeUserManual::getEmbeddedPage());
    ASSERT_GE (revision, 1);

    const auto pageOfRevision = [] (int r)
    { return "<html><head><meta name=\"vardo-manual-revision\" content=\"" + juce::String (r) + "\"/></head></html>"; };
    const auto picture = folder.getChildFile ("manual-window.png");
    const auto players = folder.getChildFile ("my notes.txt");

    struct Case
    {
        const char* name;
        juce::String installed;
        bool replaced;
    };
    const Case cases[] = {
        { "older revision", pageOfRevision (revision - 1), true },
        { "no revision", "<html><body>an old manual</body></html>", true },
        { "same revision", pageOfRevision (revision), false },
        { "newer revision", pageOfRevision (revision + 1), false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        folder.deleteRecursively();
        folder.createDirectory();
        page.replaceWithText (c.installed);
        picture.replaceWithText ("an old picture");
        players.replaceWithText ("kept");
        folder.getChildFile ("manual-top-bar.png").deleteFile();

        EXPECT_EQ (ZeUserManual::install (home.root()), page);

        EXPECT_EQ (page.loadFileAsString() == ZeUserManual::getEmbeddedPage(), c.replaced);
        EXPECT_EQ (picture.loadFileAsString() == "an old picture", ! c.replaced);
        // A missing picture comes back in every case; the player's own file stays.
        EXPECT_TRUE (folder.getChildFile ("manual-top-bar.png").existsAsFile());
        EXPECT_EQ (players.loadFileAsString(), "kept");
    }
}

TEST_F (UserManual, NothingIsWrittenWithoutAUserFolderOrWhereAFolderHoldsThePlace)
{
    EXPECT_EQ (ZeUserManual::install (juce::File()), juce::File());
    EXPECT_EQ (ZeUserManual::pageIn (juce::File()), juce::File());

    // A folder in the page's place that holds something stays, and there is no page to open.
    const auto page = manualFolder (home).getChildFile (ZeUserManual::pageName);
    page.getChildFile ("inside.txt").create();
    EXPECT_EQ (ZeUserManual::install (home.root()), juce::File());
    EXPECT_TRUE (page.getChildFile ("inside.txt").existsAsFile());

    // An empty one gives way.
    page.getChildFile ("inside.txt").deleteFile();
    EXPECT_EQ (ZeUserManual::install (home.root()), page);
    EXPECT_TRUE (page.existsAsFile());
}

TEST (UserManualUrl, EverythingAShellWouldReadIsEncodedAndThePathComesBack)
{
    const char* const paths[] = {
        "/home/me/Documents/VARDO/Manual/VARDO_Manual.html",
        "/home/o'brien/My Documents/VARDO/Manual/VARDO_Manual.html",
        "/tmp/a \"quoted\" (folder) & $HOME; `x` | y/VARDO_Manual.html",
        "/home/j\xc3\xb8rgen/Dokumenter/100% #1+2/VARDO_Manual.html",
    };
    for (const auto* path : paths)
    {
        const juce::File file { juce::String (juce::CharPointer_UTF8 (path)) };
        const auto url = ZeUserManual::fileUrlOf (file);
        EXPECT_TRUE (url.startsWith ("file:///")) << url;
        EXPECT_FALSE (url.substring (7).containsAnyOf (" '\"()&$;`|#+:?*<>\\")) << url;
        EXPECT_TRUE (url.substring (7).containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/-._~%"))
            << url;

        const juce::URL parsed (url);
        EXPECT_TRUE (parsed.isLocalFile()) << url;
        EXPECT_EQ (parsed.getLocalFile().getFullPathName(), file.getFullPathName()) << url;
    }
}

//==================================================================================================
// The manual cannot drift from the product: its tables are read back and compared.

class UserManualText : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page = parsePage (ZeUserManual::getEmbeddedPage());
        ASSERT_NE (page, nullptr) << "the manual must stay well-formed (XHTML) for these checks";
    }

    ScopedHome home;
    std::unique_ptr<juce::XmlElement> page;
};

TEST_F (UserManualText, StageActionsHaveTheProductsOscAddressesMidiMessagesAndProgramNumbers)
{
    ZePluginAudioProcessor processor;
    auto* table = findById (*page, "stage-action-table");
    ASSERT_NE (table, nullptr);
    const auto rows = bodyRows (*table);
    ASSERT_EQ ((int) rows.size(), processor.oscAddresses.size());
    ASSERT_EQ ((int) rows.size(), 20);

    for (int i = 0; i < (int) rows.size(); ++i)
    {
        const auto& cells = rows[(size_t) i];
        SCOPED_TRACE (cells.joinIntoString (" | "));
        ASSERT_GE (cells.size(), 4);

        // The host program that performs the action.
        EXPECT_EQ (cells[0].getIntValue(), i + 1);
        EXPECT_EQ (cells[1], processor.getProgramName (i + 1));
        EXPECT_EQ (cells[1], processor.stageActionNames[i]);

        // The address a message must carry, exactly.
        EXPECT_EQ (cells[2], processor.oscAddresses[i]);

        // The MIDI message of the default stage-mode file.
        const auto midi = cells[3];
        const int number = midi.getTrailingIntValue();
        EXPECT_EQ (number, processor.midiMap.numbers[(size_t) i]);
        if (midi.startsWith ("Program change "))
            EXPECT_EQ (processor.midiMap.kinds[(size_t) i], StageMidiKind::programChange);
        else if (midi.startsWith ("Note on "))
            EXPECT_EQ (processor.midiMap.kinds[(size_t) i], StageMidiKind::noteOn);
        else if (midi.startsWith ("Note off "))
            EXPECT_EQ (processor.midiMap.kinds[(size_t) i], StageMidiKind::noteOff);
        else if (midi.startsWith ("Controller "))
            EXPECT_EQ (processor.midiMap.kinds[(size_t) i], StageMidiKind::controller);
        else
            ADD_FAILURE() << "unknown MIDI message: " << midi;
    }
}

TEST_F (UserManualText, HostProgramsAreTheProductsInOrder)
{
    ZePluginAudioProcessor processor;
    auto* list = findById (*page, "host-programs-list");
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getStringAttribute ("start"), "0");

    juce::StringArray names;
    for (auto* item : list->getChildWithTagNameIterator ("li"))
        names.add (textOf (*item));

    ASSERT_EQ (names.size(), processor.getNumPrograms());
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (names[i], processor.getProgramName (i)) << "program " << i;
}

TEST_F (UserManualText, ParametersHaveTheProductsNamesOrderRangesAndDefaults)
{
    ZePluginAudioProcessor processor;
    auto* table = findById (*page, "parameter-table");
    ASSERT_NE (table, nullptr);
    const auto rows = bodyRows (*table);
    const auto& parameters = processor.getParameters();
    ASSERT_EQ ((int) rows.size(), parameters.size());

    for (int i = 0; i < parameters.size(); ++i)
    {
        const auto& cells = rows[(size_t) i];
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (cells.joinIntoString (" | "));
        ASSERT_EQ (cells.size(), 4);

        // The name a host shows, in host order.
        EXPECT_EQ (cells[0], parameter->getName (100));
        EXPECT_TRUE (cells[1].isNotEmpty());

        const auto& range = parameter->getNormalisableRange();
        const float defaultValue = range.convertFrom0to1 (parameter->getDefaultValue());
        if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
        {
            EXPECT_EQ (cells[2], "off / on");
            EXPECT_EQ (cells[3], defaultValue != 0.0f ? "on" : "off");
            continue;
        }

        float minimum = 0.0f, maximum = 0.0f;
        ASSERT_TRUE (readRange (cells[2], minimum, maximum));
        EXPECT_FLOAT_EQ (minimum, range.start);
        EXPECT_FLOAT_EQ (maximum, range.end);
        EXPECT_NEAR (cells[3].getFloatValue(), defaultValue, 1e-6f);
    }
}
