// The user manual: what a start writes to the user folder and when it replaces it, the file URL
// the browser gets, and that the manual says what the product does: its OSC addresses, MIDI
// defaults, host programs, parameters and the figures its text quotes are read from the page and
// compared with the product's own tables.

#include "ScopedHome.h"
#include "dsp/ZeImpulseResponse.h"
#include "dsp/ZeSpillOverTimer.h"
#include "editor/CabComponent.h"
#include "editor/DelayComponent.h"
#include "editor/ZePluginAudioProcessorEditor.h"
#include "processor/StageMidiMap.h"
#include "processor/StageModeFile.h"
#include "processor/ZeConstants.h"
#include "processor/ZePresetBlock.h"
#include "processor/ZeUserManual.h"
#include "standalone/CustomStandaloneFilterApp.h"
#include "standalone/FakeAudioDeviceType.h"
#include "standalone/ZeAudioDeviceSelectorComponent.h"
#include "standalone/ZeFilterStateAutosave.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

#include <VardoManual.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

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

//==================================================================================================
// Figures in the prose. Each is marked data-check="kind:what" and compared with the product:
//
//   range:ID...        the text's two numbers are the range of each parameter named
//   maximum:ID         its number is the parameter's maximum
//   default:ID         its number is the parameter's own default
//   preset:ID          its number (or on/off) is the parameter's value in the Default preset, what
//                      a first start shows; every preset value that differs from the parameter's
//                      own default must be quoted
//   count:WHAT         a count (in digits or words) of programs, parameters, scenes, slots, stage
//                      actions, factory presets or factory IRs, or the characters a scene or slot
//                      name keeps
//   names:WHAT         a list of names: the delay's note values (in order), the factory presets or
//                      the factory IRs (a list whose items each begin with the name in bold)
//   default-ir         the name of the cabinet's default IR, which the Default preset uses
//   size:editor-...    the window's smallest or largest size
//   seconds:spill-over how long a switched-off delay or reverb rings on
//   seconds:state-store how long after its last change the standalone program's sound is on disk
//                      at the latest: a read, the settle time, and the settings file's own delay
//   seconds:longest-ir the longest impulse response the cabinet reads
//   ir:sample-rates    the lowest and highest sample rate of an impulse response the cabinet reads
//   device:...         what the standalone program's audio page offers, found out with a stand-in
//                      interface: its sample rates, its buffer sizes (first to last), and the
//                      number of inputs or outputs above which it lists the channels to tick
//
// Numbers are read as the manual writes them: "−12 to +12 dB", "±9 dB", "6 to 20 kHz" (in Hz),
// "0 to 100 %" (as 0 to 1), "44.1, 48 or 96 kHz", "806 × 620", "five", "more than two".

namespace
{
std::vector<double> numbersIn (juce::String text)
{
    text = text.replace (juce::CharPointer_UTF8 ("\xe2\x88\x92"), "-").toLowerCase();

    std::vector<double> numbers;
    for (int i = 0; i < text.length();)
    {
        if (! juce::CharacterFunctions::isDigit (text[i]))
        {
            ++i;
            continue;
        }
        int end = i;
        while (end < text.length() && (juce::CharacterFunctions::isDigit (text[end]) || text[end] == '.'))
            ++end;
        const bool negative = i > 0 && text[i - 1] == '-';
        numbers.push_back ((negative ? -1.0 : 1.0) * text.substring (i, end).getDoubleValue());
        i = end;
    }

    if (numbers.empty())
    {
        const juce::StringArray words { "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
                                        "eleven", "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen",
                                        "eighteen", "nineteen", "twenty" };
        for (const auto& word : juce::StringArray::fromTokens (text, " ,;:()", {}))
            if (const int n = words.indexOf (word); n >= 0)
                numbers.push_back (n);
    }

    if (text.contains (juce::CharPointer_UTF8 ("\xc2\xb1")) && numbers.size() == 1)
        numbers = { -numbers[0], numbers[0] };
    for (auto& n : numbers)
        n *= text.contains ("khz") ? 1000.0 : text.contains ("%") ? 0.01 : 1.0;
    return numbers;
}

juce::String withoutExtension (const std::string& path)
{
    return juce::File::createFileWithoutCheckingPath ("/" + juce::String (path)).getFileNameWithoutExtension();
}

void collectMarked (juce::XmlElement& element, juce::Array<juce::XmlElement*>& found)
{
    if (element.hasAttribute ("data-check"))
        found.add (&element);
    for (auto* child : element.getChildIterator())
        collectMarked (*child, found);
}

// What the standalone program's audio page shows for an interface with these channels that offers
// every common sample rate and buffer size.
struct AudioPage
{
    std::vector<double> sampleRates, bufferSizes;
    bool listsInputs = false, listsOutputs = false;
};

AudioPage audioPageFor (int inputs, int outputs)
{
    auto setup = std::make_shared<fake::DeviceSetup>();
    setup->inputChannels.clear();
    setup->outputChannels.clear();
    for (int i = 1; i <= inputs; ++i)
        setup->inputChannels.add ("In " + juce::String (i));
    for (int i = 1; i <= outputs; ++i)
        setup->outputChannels.add ("Out " + juce::String (i));
    setup->rates = { 8000.0, 11025.0, 16000.0, 22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0, 384000.0 };
    setup->bufferSizes = { 8, 16, 24, 32, 48, 64, 96, 128, 192, 256, 480, 512, 1024, 2048, 4096, 8192 };

    juce::AudioDeviceManager manager;
    manager.addAudioDeviceType (std::make_unique<fake::DeviceType> ("Fake Driver", true, setup));
    manager.initialise (1, 2, nullptr, true);
    ZeAudioDeviceSelectorComponent selector (manager);
    selector.setSize (1000, 700);

    AudioPage page;
    if (auto* panel = selector.getSettingsPanel())
    {
        if (auto* rates = panel->getSampleRateDropDown())
            for (int i = 0; i < rates->getNumItems(); ++i)
                page.sampleRates.push_back (rates->getItemId (i));
        if (auto* buffers = panel->getBufferSizeDropDown())
            for (int i = 0; i < buffers->getNumItems(); ++i)
                page.bufferSizes.push_back (buffers->getItemId (i));
        page.listsInputs = panel->getInputChanList() != nullptr;
        page.listsOutputs = panel->getOutputChanList() != nullptr;
    }
    return page;
}
} // namespace

TEST_F (UserManualText, FiguresInTheTextAreTheProductsOwn)
{
    ZePluginAudioProcessor processor;
    processor.setActivePresetFile (processor.getDefaultPresetFile(), true, true);
    const auto defaultPreset = ZePresetBlock::read (processor.getDefaultPresetFile());
    ASSERT_NE (defaultPreset, nullptr);

    const auto parameter = [&processor] (const juce::String& id)
    { return dynamic_cast<juce::RangedAudioParameter*> (processor.apvts.getParameter (id)); };
    const auto defaultOf = [] (juce::RangedAudioParameter& p)
    { return (double) p.getNormalisableRange().convertFrom0to1 (p.getDefaultValue()); };
    const auto expectNumbers = [] (const std::vector<double>& found, const std::vector<double>& expected)
    {
        ASSERT_EQ (found.size(), expected.size());
        for (size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR (found[i], expected[i], 1e-6 * std::max (1.0, std::abs (expected[i])));
    };

    const std::map<juce::String, int> counts {
        { "programs", processor.getNumPrograms() },
        { "parameters", processor.getParameters().size() },
        { "scenes", StageModeFile::sceneCount },
        { "slots", StageModeFile::slotCount },
        { "stage-actions", processor.stageActionNames.size() },
        { "factory-presets", numFactoryPresets - 1 },  // beside Default
        { "factory-irs", numFactoryIrs },
        { "ir-folder-levels", CabComponent::deepestListedLevel },
        { "ir-list-entries", CabComponent::mostEntriesWalked },
        { "name-length", StageModeFile::maximumNameLength },
    };

    juce::StringArray factoryPresets, factoryIrs, divisions;
    for (size_t i = 1; i < factoryPresetFiles.size(); ++i)
        factoryPresets.add (withoutExtension (factoryPresetFiles[i]));
    for (const auto& file : factoryIrFiles)
        factoryIrs.add (withoutExtension (file));
    for (const auto& name : DelayComponent::getDivisionNames())
        divisions.add (name);

    // The page for a stereo interface with one input gives the rates and buffer sizes; the channel
    // lists are looked at around the numbers the manual gives.
    const auto stereo = audioPageFor (1, 2);

    juce::Array<juce::XmlElement*> marked;
    collectMarked (*page, marked);
    std::set<juce::String> kinds, presetValuesQuoted;

    for (auto* element : marked)
    {
        const auto check = element->getStringAttribute ("data-check");
        const auto kind = check.upToFirstOccurrenceOf (":", false, false);
        const auto what = check.fromFirstOccurrenceOf (":", false, false);
        const auto text = textOf (*element);
        const auto numbers = numbersIn (text);
        SCOPED_TRACE (check + " | " + text);
        kinds.insert (kind);

        if (kind == "range" || kind == "maximum" || kind == "default")
        {
            for (const auto& id : juce::StringArray::fromTokens (what, " ", {}))
            {
                auto* p = parameter (id);
                ASSERT_NE (p, nullptr) << id;
                const auto& range = p->getNormalisableRange();
                if (kind == "range")
                    expectNumbers (numbers, { range.start, range.end });
                else
                    expectNumbers ({ numbers.empty() ? 0.0 : numbers[0] }, { kind == "maximum" ? range.end : defaultOf (*p) });
            }
        }
        else if (kind == "preset")
        {
            auto* p = parameter (what);
            ASSERT_NE (p, nullptr) << what;
            const double value = processor.apvts.getRawParameterValue (what)->load();
            if (dynamic_cast<juce::AudioParameterBool*> (p) != nullptr)
                EXPECT_EQ (text, value != 0.0 ? "on" : "off");
            else
                expectNumbers (numbers, { value });
            presetValuesQuoted.insert (what);
        }
        else if (kind == "count")
        {
            ASSERT_EQ (counts.count (what), 1u) << "no such count";
            expectNumbers (numbers, { (double) counts.at (what) });
        }
        else if (kind == "names")
        {
            juce::StringArray names;
            if (element->getChildByName ("li") != nullptr)
            {
                for (auto* item : element->getChildWithTagNameIterator ("li"))
                    if (auto* name = item->getChildByName ("b"))
                        names.add (textOf (*name));
            }
            else
            {
                names.addTokens (text, ",", {});
                names.trim();
            }

            if (what == "delay-divisions")
                EXPECT_EQ (names.joinIntoString (", "), divisions.joinIntoString (", "));
            else if (what == "factory-presets" || what == "factory-irs")
            {
                auto expected = what == "factory-presets" ? factoryPresets : factoryIrs;
                names.sort (false);
                expected.sort (false);
                EXPECT_EQ (names.joinIntoString (", "), expected.joinIntoString (", "));
            }
            else
                ADD_FAILURE() << "no such list";
        }
        else if (kind == "default-ir")
        {
            EXPECT_EQ (text, factoryIrs[0]);
            EXPECT_EQ (text, withoutExtension (defaultPreset->getStringAttribute ("cab_IRid").toStdString()));
        }
        else if (kind == "size")
        {
            if (what == "editor-minimum")
                expectNumbers (numbers, { ZePluginAudioProcessorEditor::minimumWidth, ZePluginAudioProcessorEditor::minimumHeight });
            else if (what == "editor-maximum")
                expectNumbers (numbers, { ZePluginAudioProcessorEditor::maximumWidth, ZePluginAudioProcessorEditor::maximumHeight });
            else
                ADD_FAILURE() << "no such size";
        }
        else if (kind == "seconds" && what == "spill-over")
        {
            expectNumbers (numbers, { ZeSpillOverTimer::tailMilliseconds / 1000.0 });
        }
        else if (kind == "seconds" && what == "state-store")
        {
            const auto settingsDelay = juce::CustomStandaloneFilterApp::makeSettingsOptions ("VARDO").millisecondsBeforeSaving;
            expectNumbers (numbers, { (ZeFilterStateAutosave::readIntervalMilliseconds + ZeFilterStateAutosave::settleMilliseconds
                                       + settingsDelay)
                                      / 1000.0 });
        }
        else if (kind == "seconds" && what == "longest-ir")
        {
            expectNumbers (numbers, { ZeImpulseResponse::longestSeconds });
        }
        else if (kind == "ir" && what == "sample-rates")
        {
            expectNumbers (numbers, { ZeImpulseResponse::lowestRate, ZeImpulseResponse::highestRate });
        }
        else if (kind == "ir" && what == "largest-file")
        {
            ASSERT_TRUE (text.containsIgnoreCase ("GB"));
            expectNumbers (numbers, { (double) ZeImpulseResponse::largestFileBytes / 1.0e9 });
        }
        else if (kind == "device")
        {
            if (what == "sample-rates")
                expectNumbers (numbers, stereo.sampleRates);
            else if (what == "buffer-sizes")
                expectNumbers (numbers, { stereo.bufferSizes.front(), stereo.bufferSizes.back() });
            else if (what == "input-list-above" || what == "output-list-above")
            {
                ASSERT_EQ (numbers.size(), 1u);
                const int above = (int) numbers[0];
                const bool inputs = what == "input-list-above";
                const auto at = inputs ? audioPageFor (above, 2) : audioPageFor (1, above);
                const auto beyond = inputs ? audioPageFor (above + 1, 2) : audioPageFor (1, above + 1);
                EXPECT_FALSE (inputs ? at.listsInputs : at.listsOutputs);
                EXPECT_TRUE (inputs ? beyond.listsInputs : beyond.listsOutputs);
            }
            else
                ADD_FAILURE() << "no such device figure";
        }
        else
        {
            ADD_FAILURE() << "no such check";
        }
    }

    // The marks themselves must not quietly go.
    for (const auto* kind : { "range", "maximum", "default", "preset", "count", "names", "default-ir", "size", "seconds", "device", "ir" })
        EXPECT_EQ (kinds.count (kind), 1u) << "no figure of kind " << kind << " is checked any more";

    // Every way in which a first start differs from the parameters' own defaults is told.
    std::set<juce::String> presetDiffers;
    for (const auto& id : processor.presetParameterIds)
        if (auto* p = parameter (id); p != nullptr && (double) processor.apvts.getRawParameterValue (id)->load() != defaultOf (*p))
            presetDiffers.insert (id);
    EXPECT_EQ (presetValuesQuoted, presetDiffers);
}
