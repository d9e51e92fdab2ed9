// The stage-mode settings table: the texts of each row, MIDI learn from a click in a learn cell to
// the message arriving through processBlock, and the address line.

#include "PanelTestSupport.h"
#include "editor/StageModeSettingsComponent.h"
#include "processor/StageTestFiles.h"
#include "processor/ZeConstants.h"
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>

using namespace stagefiles;

namespace
{
// Column ids as the table header knows them, which is why they start at 1: a header column id of 0
// is not allowed. getCellText and clickCell take these ids, not column indexes.
enum Column
{
    nameColumn = 1,
    oscColumn,
    midiColumn,
    learnColumn
};

// Each test gets a user folder emptied of earlier files, a stage-mode file written by a subclass
// if it wants one, then a prepared processor and a settings panel laid out and shown on it.
class StageSettings : public testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is cleared and the file written before the processor and panel are made, so
        // the rows they show come from that file and from nothing an earlier test left behind.
        clearUserFolder();
        writeFile();
        processor = std::make_unique<ZePluginAudioProcessor>();
        // The block size of 64 matches the buffers the learning tests pass to processBlock.
        processor->prepareToPlay (48000.0, 64);
        panel = std::make_unique<StageModeSettingsComponent> (*processor);
        // The panel gets the bounds it has in a 910 by 700 editor; clickCell and the layout test
        // measure rows and columns from this layout.
        panel->setBounds (paneltest::overlayBoundsInEditor (910, 700));
        panel->showSettings();
    }

    void TearDown() override
    {
        // The panel was built on the processor, so it is destroyed first.
        panel.reset();
        processor.reset();
    }

    // The default file unless a test says otherwise.
    virtual void writeFile() {}

    // A click in a cell, through the table's own row component, as the mouse would do it.
    void clickCell (int row, int column)
    {
        auto& header = panel->table.getHeader();
        // Only rows the table has laid out have a row component; for any other row the pointer is
        // null, and the ASSERT then ends only this helper, so the tests click rows near the top.
        auto* rowComponent = panel->table.getComponentForRowNumber (row);
        ASSERT_NE (rowComponent, nullptr);
        // The column id becomes its index among the visible columns and then that column's
        // rectangle in the header; its centre x, with half the row's height, lands in the middle
        // of the cell in the row component's coordinates.
        const auto cell = header.getColumnPosition (header.getIndexOfColumnId (column, true));
        paneltest::click (*rowComponent, { cell.getCentreX(), rowComponent->getHeight() / 2 });
    }

    // The learn column's text for every row the panel reports, in row order, to compare whole with
    // learningAt.
    juce::StringArray learnColumnTexts() const
    {
        juce::StringArray texts;
        for (int row = 0; row < panel->getNumRows(); ++row)
            texts.add (panel->getCellText (row, learnColumn));
        return texts;
    }

    // The learn column as it should read with only the given row learning: 20 entries, one per
    // action row; with -1 no row shows LEARNING.
    static juce::StringArray learningAt (int row)
    {
        juce::StringArray texts;
        for (int i = 0; i < 20; ++i)
            texts.add (i == row ? "LEARNING" : "LEARN");
        return texts;
    }

    // Reads the stage-mode file back from disk and returns one entry of its MIDI section, so a
    // check sees what was saved rather than what the panel shows.
    juce::String fileText (const char* key) const
    {
        return member (StageModeFile::parse (stageModeFile().loadFileAsString()), "MIDI").getProperty (key).toString();
    }

    std::unique_ptr<ZePluginAudioProcessor> processor;
    std::unique_ptr<StageModeSettingsComponent> panel;
};

// One row's expected name, OSC and MIDI texts; expectRows checks only the rows it is given.
struct RowTexts
{
    int row;
    const char* name;
    const char* osc;
    const char* midi;
};

void expectRows (const StageModeSettingsComponent& panel, std::initializer_list<RowTexts> rows)
{
    for (const auto& r : rows)
    {
        // The row number goes into any failure message, since one call checks several rows.
        SCOPED_TRACE (r.row);
        EXPECT_EQ (panel.getCellText (r.row, nameColumn), r.name);
        EXPECT_EQ (panel.getCellText (r.row, oscColumn), r.osc);
        EXPECT_EQ (panel.getCellText (r.row, midiColumn), r.midi);
    }
}

// A file whose MIDI entries for delay and reverb carry an extra word between the message type and
// the number, and whose chorus OSC entry is a path of its own.
class StageSettingsEditedFile : public StageSettings
{
protected:
    void writeFile() override
    {
        writeStageMode ([] (juce::var& d)
        {
            member (d, "MIDI").setProperty ("delay", "CC CTRL 7");
            member (d, "MIDI").setProperty ("reverb", "CC OFF 64");
            member (d, "OSC").setProperty ("chorus", "/stage/chorus");
        });
    }
};

// A file giving slot 1 program 127, the highest program number, so a learned 127 leaves nothing
// above it to move its owner to.
class StageSettingsTopProgram : public StageSettings
{
protected:
    void writeFile() override
    {
        writeStageMode ([] (juce::var& d) { member (d, "MIDI").setProperty ("slot_1", "PC 127"); });
    }
};
} // namespace

TEST_F (StageSettings, RowsShowEachActionsNameOscCommandAndMidiMessage)
{
    // One row per action: 20, the count learningAt builds.
    EXPECT_EQ (panel->getNumRows(), 20);
    expectRows (*panel, {
        { 0, "Next Scene", "/VARDO/next_scene 1", "PC 1" },
        { 1, "Prev Scene", "/VARDO/prev_scene 1", "PC 2" },
        { 2, "Slot 1", "/VARDO/slot_1 1", "PC 3" },
        { 7, "Slot 6", "/VARDO/slot_6 1", "PC 8" },
        { 10, "Tuner", "/VARDO/tuner 1", "PC 11" },
        { 18, "Dyn Control", "/VARDO/dyn_control 1", "PC 19" },
        { 19, "Tap Tempo", "/VARDO/tap_tempo 1", "CC 64" },   // a note on: the detail is not shown
    });
    // No row is learning before any click.
    EXPECT_EQ (learnColumnTexts(), learningAt (-1));
    // A row past the last reads empty instead of failing.
    EXPECT_EQ (panel->getCellText (20, nameColumn), "");

    // The titles of the visible columns in header order; the learn column's is empty.
    auto& header = panel->table.getHeader();
    juce::StringArray titles;
    for (int i = 0; i < header.getNumColumns (true); ++i)
        titles.add (header.getColumnName (header.getColumnIdOfIndex (i, true)));
    EXPECT_EQ (titles, juce::StringArray ({ "Command Name", "OSC", "MIDI MSG", "" }));
}

TEST_F (StageSettingsEditedFile, ControllersAndNotesReadAlikeWithoutTheirDetail)
{
    // Row 16 (chorus) shows its own OSC path after the common prefix, with the argument 1, and
    // keeps its default program, 17.
    expectRows (*panel, {
        { 14, "Delay", "/VARDO/delay 1", "CC 7" },
        { 15, "Reverb", "/VARDO/reverb 1", "CC 64" },
        { 16, "Chorus", "/VARDO/stage/chorus 1", "PC 17" },
    });
}

TEST_F (StageSettings, LearningAProgramChangeThroughTheTable)
{
    // Clicks outside the learn column do nothing.
    for (int column : { nameColumn, oscColumn, midiColumn })
        clickCell (4, column);
    // -1 on the processor means no action is learning.
    EXPECT_EQ (processor->midiLearnActionIndex.load(), -1);

    clickCell (4, learnColumn);
    // A click in the learn cell hands the row number to the processor as the action to learn.
    EXPECT_EQ (processor->midiLearnActionIndex.load(), 4);
    EXPECT_EQ (learnColumnTexts(), learningAt (4));

    // Another row's learn cell takes the learning over; and back.
    clickCell (9, learnColumn);
    EXPECT_EQ (learnColumnTexts(), learningAt (9));
    clickCell (4, learnColumn);
    EXPECT_EQ (learnColumnTexts(), learningAt (4));

    // Program change 7 belonged to "Slot 5", which moves above the highest program in use (19).
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    // Program 7 arrives on channel 3; the row shows only the program. By default row n has program
    // n + 1, so 7 belongs to row 6 (Slot 5); it goes to Slot 3, and Slot 5 gets one above the
    // highest program in use, 19 of row 18, that is 20.
    midi.addEvent (juce::MidiMessage::programChange (3, 7), 0);
    harness::processBlock (*processor, buffer, midi);
    // The processor clears its learning index once it has taken the message; the rows and the file
    // are checked only after that and after a short run of the message loop.
    ASSERT_TRUE (paneltest::runUntil ([&] { return processor->midiLearnActionIndex.load() == -1; }));
    harness::runMessageLoop (20);

    // Row 5 (Slot 4) keeps program 6: only the action that held the learned program moves.
    expectRows (*panel, {
        { 4, "Slot 3", "/VARDO/slot_3 1", "PC 7" },
        { 6, "Slot 5", "/VARDO/slot_5 1", "PC 20" },
        { 5, "Slot 4", "/VARDO/slot_4 1", "PC 6" },
    });
    EXPECT_EQ (learnColumnTexts(), learningAt (-1));
    EXPECT_EQ (fileText ("slot_3"), "PC 7");
    EXPECT_EQ (fileText ("slot_5"), "PC 20");
    // Learning does not perform the action.
    EXPECT_EQ (processor->currentSlot.load(), -1);
}

// Program change 127 learned for a second action: nothing lies above it, so the action that had
// it takes the lowest program number no action uses, shown in its row and kept in the file.
TEST_F (StageSettingsTopProgram, LearningTheTopProgramMovesItsOwnerToTheLowestFreeOne)
{
    // The Tuner row, default program 11, learns.
    clickCell (10, learnColumn);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    juce::MidiBuffer midi;
    // Program 127 on channel 1, which Slot 1 holds from the file.
    midi.addEvent (juce::MidiMessage::programChange (1, 127), 0);
    harness::processBlock (*processor, buffer, midi);
    ASSERT_TRUE (paneltest::runUntil ([&] { return processor->midiLearnActionIndex.load() == -1; }));
    harness::runMessageLoop (20);

    // The defaults start at program 1, so 0 is the lowest no action uses: Slot 1 gets PC 0, while
    // the neighbouring Slot 2 keeps its default PC 4.
    expectRows (*panel, {
        { 10, "Tuner", "/VARDO/tuner 1", "PC 127" },
        { 2, "Slot 1", "/VARDO/slot_1 1", "PC 0" },
        { 3, "Slot 2", "/VARDO/slot_2 1", "PC 4" },
    });
    EXPECT_EQ (fileText ("tuner"), "PC 127");
    EXPECT_EQ (fileText ("slot_1"), "PC 0");
}

// The address label is a read-only line from the table's bottom to the panel's bottom, and its
// text is the one getAddressLine builds.
TEST_F (StageSettings, AddressLineSitsBelowTheTable)
{
    EXPECT_TRUE (panel->isVisible());
    EXPECT_EQ (panel->oscAddressLabel.getText(), panel->getAddressLine());
    EXPECT_FALSE (panel->oscAddressLabel.isEditable());
    EXPECT_EQ (panel->oscAddressLabel.getBounds().getBottom(), panel->getHeight());
    EXPECT_EQ (panel->oscAddressLabel.getY(), panel->table.getBottom());
}

// Two instances on one machine: the first shows where to send, the second that the port is
// taken, until the first is gone and the second has the port.
TEST (StageSettingsAddress, ALaterInstanceSaysThatAnotherVardoHasThePort)
{
    clearUserFolder();
    // A UDP port free when the test starts; both panels are expected to name it.
    const int port = harness::freeUdpPort();
    harness::ScopedRemoteControlPort openPort (port);
    // The first processor is made first and is the one that gets the port; it is held by pointer
    // so the test can destroy it midway.
    auto first = std::make_unique<ZePluginAudioProcessor>();
    ZePluginAudioProcessor second;

    StageModeSettingsComponent firstPanel (*first);
    StageModeSettingsComponent secondPanel (second);
    firstPanel.showSettings();
    secondPanel.showSettings();

    // The expected text joins the chosen local address and the port with a double colon.
    const auto address = "OSC Address: " + StageModeSettingsComponent::getLocalIpAddress() + "::" + juce::String (port);
    EXPECT_EQ (firstPanel.oscAddressLabel.getText(), address);
    EXPECT_EQ (secondPanel.oscAddressLabel.getText(), "OSC port " + juce::String (port) + " is used by another VARDO");

    first.reset();
    // The second receiver takes the port only some time after the first processor is gone, so the
    // wait allows up to 60 seconds.
    ASSERT_TRUE (paneltest::runUntil ([&] { return second.oscReceiver.isConnected(); }, 60000));
    // The label is read again after another showSettings.
    secondPanel.showSettings();
    EXPECT_EQ (secondPanel.oscAddressLabel.getText(), address);
}

// chooseLocalIpAddress is static and takes the address list, so each case runs without touching
// the network.
TEST (StageSettingsAddress, ChoosesTheAddressToShow)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> addresses;
        const char* expected;
    };
    // Together the cases fix the rule: loopback is the answer only when nothing else is listed,
    // and any address in the loopback block counts as loopback; an address in a private range wins
    // over link-local and public ones, the first private one listed winning; ranges match on whole
    // address blocks, not on a number found anywhere, so addresses just outside a private range
    // count as public; with no private address, the first other address listed wins.
    const Case cases[] = {
        { "no address at all", {}, "127.0.0.1" },
        { "loopback only", { "127.0.0.1" }, "127.0.0.1" },
        { "one home network", { "127.0.0.1", "192.168.1.20" }, "192.168.1.20" },
        { "one office network", { "127.0.0.1", "10.0.0.5" }, "10.0.0.5" },
        { "office before home", { "127.0.0.1", "10.0.0.5", "192.168.1.20" }, "10.0.0.5" },
        { "home before office", { "127.0.0.1", "192.168.0.7", "10.0.0.5" }, "192.168.0.7" },
        { "link-local before home", { "127.0.0.1", "169.254.12.7", "192.168.2.3" }, "192.168.2.3" },
        { "public before private", { "127.0.0.1", "203.0.113.9", "172.16.0.1" }, "172.16.0.1" },
        { "link-local only", { "127.0.0.1", "169.254.12.7" }, "169.254.12.7" },
        { "public only", { "127.0.0.1", "203.0.113.9" }, "203.0.113.9" },
        { "192 elsewhere in a private address", { "127.0.0.1", "10.1.192.4", "192.168.1.2" }, "10.1.192.4" },
        { "192 in a public address", { "127.0.0.1", "198.51.192.2", "192.168.1.2" }, "192.168.1.2" },
        { "last of 172.16/12", { "127.0.0.1", "172.15.0.1", "172.32.0.1", "172.31.255.254" }, "172.31.255.254" },
        { "next to 192.168/16", { "127.0.0.1", "192.169.0.1", "192.167.0.1" }, "192.169.0.1" },
        { "loopback listed late", { "10.0.0.5", "127.0.0.1", "192.168.1.9" }, "10.0.0.5" },
        { "another loopback address", { "127.0.1.1", "198.51.100.2" }, "198.51.100.2" },
    };

    // Each case's strings become IPAddress objects in the order listed, since order decides
    // between equals.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Array<juce::IPAddress> addresses;
        for (auto* a : c.addresses)
            addresses.add (juce::IPAddress (a));
        EXPECT_EQ (StageModeSettingsComponent::chooseLocalIpAddress (addresses), c.expected);
    }
}

TEST_F (StageSettings, PaintsTheTableOnADarkerField)
{
    // The panel's own painting: inside the table's bounds it fills with the background colour,
    // four pixels below the table with the panel colour.
    const auto image = paneltest::paintOwnLayer (*panel);
    const auto table = panel->table.getBounds();

    const auto inTable = image.getPixelAt (table.getCentreX(), table.getCentreY());
    const auto outside = image.getPixelAt (panel->getWidth() / 2, table.getBottom() + 4);
    EXPECT_TRUE (paneltest::closeTo (inTable, backgroundColour)) << inTable.toDisplayString (true);
    EXPECT_TRUE (paneltest::closeTo (outside, panelColour)) << outside.toDisplayString (true);

    // The table's rows and header draw themselves on top; the whole panel paints with them.
    const auto snapshot = panel->createComponentSnapshot (panel->getLocalBounds());
    EXPECT_EQ (snapshot.getHeight(), panel->getHeight());
}

TEST_F (StageSettings, LaysOutTheTableColumnsAndRows)
{
    const int tw = panel->table.getWidth();
    auto& header = panel->table.getHeader();
    int sum = 0;
    // Ids 1 to 4 are all four columns, so their widths add up to a whole row.
    for (int id = 1; id <= 4; ++id)
        sum += header.getColumnWidth (id);
    EXPECT_EQ (sum, tw - 10);   // room for the scroll bar
    EXPECT_GT (header.getColumnWidth (learnColumn), 0);
    // Heights follow the table's own height, truncated to whole pixels: a 500-pixel table, for
    // instance, has 40-pixel rows and a 60-pixel header.
    EXPECT_EQ (panel->table.getRowHeight(), (int) (0.08 * panel->table.getHeight()));
    EXPECT_EQ (panel->table.getHeaderHeight(), (int) (0.12 * panel->table.getHeight()));
    // The table is centred across the panel.
    EXPECT_EQ (panel->table.getX(), (panel->getWidth() - tw) / 2);
}
