/*
 * Lists the WAV files under the IRs folder in a combo box, whose sub-menus follow the folders, and
 * turns a selection into the processor cabinet's impulse response. Item IDs are positions in
 * `irFiles` plus one; they are rebuilt on every reread, which is why `refusedItemId` is remembered
 * by path across rereads. Previous and Next reread the folder and step from the current or refused
 * item. The manage menu starts an asynchronous ZeIrImport, drawn as a ring round the glyph until
 * finishImport, or deletes the current IR or its folder after `askToConfirm`. Messages go to the
 * player through `tellPlayer`.
 */
#include "editor/CabComponent.h"

#include "editor/ZeCapitals.h"
#include "editor/ZeIrImport.h"
#include "editor/ZePanelHelpers.h"
#include "processor/ZeConstants.h"
#include "processor/ZePlayerFile.h"
#include "processor/ZePluginAudioProcessor.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <vector>

namespace
{
namespace fs = std::filesystem;

fs::path toPath (const juce::File& file)
{
    return fs::path (file.getFullPathName().toStdString());
}

// The real location with every link resolved; empty when the path cannot be resolved (missing,
// a link loop, no access).
fs::path realPathOf (const juce::File& file)
{
    // An unset File has an empty name and yields an empty path at once.
    if (file.getFullPathName().isEmpty())
        return {};

    std::error_code error;
    auto real = fs::canonical (toPath (file), error);
    return error ? fs::path() : real;
}

// True when `inner` lies below `outer` at any depth; both are real paths.
bool isStrictlyInside (const fs::path& inner, const fs::path& outer)
{
    if (inner.empty() || outer.empty())
        return false;

    // Each component of `outer` must equal the component of `inner` at the same position, and
    // `inner` must then have at least one more. For example, /a/b/c inside /a/b is true; /a/b
    // inside /a/b is false, as is /a/bc inside /a/b, since whole names are compared.
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
        if (i == inner.end() || *i != *o)
            return false;

    return i != inner.end();
}

juce::File fileOf (const juce::String& path)
{
    // A relative or empty string gives an unset File, which callers test against File().
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
}

// Everything but folders below `folder`, at any depth, as deleting it would remove them; links to
// folders count as one entry and are not followed.
int countFilesIn (const juce::File& folder)
{
    int count = 0;
    std::error_code error;
    // The walk stops at its first error; an entry whose status cannot be read is not counted.
    for (fs::recursive_directory_iterator it (toPath (folder), error), end; ! error && it != end; it.increment (error))
    {
        std::error_code statusError;
        // symlink_status does not follow links, so a link to a folder counts as one entry and is
        // not entered.
        if (! fs::is_directory (it->symlink_status (statusError)) && ! statusError)
            ++count;
    }
    return count;
}
} // namespace

struct CabComponent::ListWalk
{
    // The real locations of the folders being listed, from the IRs folder down.
    std::vector<fs::path> ancestors;
    // One budget for the whole walk, shared across the recursion: once it runs out, each folder
    // still to be read stops at its first entry.
    int entriesLeft = 0;
};

CabComponent::CabComponent (ZePluginAudioProcessor& p)
    : audioProcessor (p),
      titleLabel ("CAB IR", "CAB IR"),
      manageButton (ZeGlyph::ir_menu),
      previousButton (ZeGlyph::prev),
      nextButton (ZeGlyph::next),
      buttons { &manageButton, &previousButton, &nextButton },
      glyphFont (juce::Font (iconTypeface()).withHeight (14.0f)),
      cabGlyph (ZeGlyph::cab)
{
    irRootFolder = audioProcessor.irFolder;
    auto& tree = audioProcessor.apvts;
    // Read lock-free by paint and getGlyphColour to choose the colours.
    rawIsCabOn = tree.getRawParameterValue ("isCabOn");

    titleLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (titleLabel);

    powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, "isCabOn", powerButton);
    powerButton.setLookAndFeel (&lookAndFeel);
    powerButton.setWantsKeyboardFocus (false);
    powerButton.setColour (juce::ToggleButton::tickColourId, cabColour);
    powerButton.setColour (juce::ToggleButton::tickDisabledColourId, ZePanel::halfAlpha (cabColour));
    powerButton.setComponentID ("pwr");
    // Repaints so the panel's colours follow the new power state.
    powerButton.onClick = [this] { repaint(); };
    addAndMakeVisible (powerButton);

    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto& button = *buttons[i];
        button.setLookAndFeel (&lookAndFeel);
        button.setWantsKeyboardFocus (false);
        button.setComponentID ("s_icn");
        button.setTooltip (tooltips[i]);
        addAndMakeVisible (button);
    }
    previousButton.onClick = [this] { selectPrevious(); };
    nextButton.onClick = [this] { selectNext(); };
    manageButton.onClick = [this] { showManageIrsMenu(); };

    // Listed and selected without notification, so building the panel neither reloads the cabinet
    // nor marks the preset modified.
    refreshIrList();
    irBox.setSelectedId (getCurrentIrItemId(), juce::dontSendNotification);

    irBox.setLookAndFeel (&lookAndFeel);
    irBox.setJustificationType (juce::Justification::centred);
    irBox.setWantsKeyboardFocus (false);
    irBox.setComponentID ("cabcb");
    irBox.addListener (this);
    // The list is read again each time the box opens, so files added or removed on disk show up.
    irBox.onOpening = [this] { rereadIrFolder(); };

    // A safe pointer: the preset loader may call this after the panel has gone.
    audioProcessor.cabinet.onFileChanged = [safe = juce::Component::SafePointer<CabComponent> (this)]
    {
        if (safe != nullptr)
            safe->reselectCurrentFile();
    };

    addAndMakeVisible (irBox);

    // The text colours of this look-and-feel are set in paint from the power state; the popup
    // look-and-feel keeps fixed colours.
    lookAndFeel.setColour (juce::PopupMenu::backgroundColourId, backgroundColour);
    lookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, ZePanel::highlighted (backgroundColour));
    popupLookAndFeel.setColour (juce::PopupMenu::backgroundColourId, backgroundColour);
    popupLookAndFeel.setColour (juce::PopupMenu::highlightedBackgroundColourId, ZePanel::highlighted (backgroundColour));
    popupLookAndFeel.setColour (juce::PopupMenu::textColourId, textColour);
    popupLookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, ZePanel::highlighted (textColour));

    // These IDs are what handleManageMenuResult receives: 1 imports, 2 deletes the IR and 3 its
    // folder.
    manageMenu.addItem (1, "Import IRs");
    manageMenu.addItem (2, "Delete IR");
    manageMenu.addItem (3, "Delete Folder");
    manageMenu.setLookAndFeel (&popupLookAndFeel);
}

CabComponent::~CabComponent()
{
    irBox.setLookAndFeel (nullptr);
    powerButton.setLookAndFeel (nullptr);
    for (auto* button : buttons)
        button->setLookAndFeel (nullptr);
    manageMenu.setLookAndFeel (nullptr);
}

juce::Colour CabComponent::getGlyphColour() const
{
    return readRaw (rawIsCabOn) != 0.0f ? cabColour : backgroundColour;
}

void CabComponent::paint (juce::Graphics& g)
{
    const bool on = readRaw (rawIsCabOn) != 0.0f;

    titleLabel.setColour (juce::Label::textColourId, on ? textColour : greyColour);
    irBox.setColour (juce::ComboBox::textColourId, on ? textColour : greyColour);
    // The box's own drop-down uses `lookAndFeel`, so its items grey out with the rest while the
    // cabinet is off.
    lookAndFeel.setColour (juce::PopupMenu::textColourId, on ? textColour : greyColour);
    lookAndFeel.setColour (juce::PopupMenu::highlightedTextColourId, on ? ZePanel::highlighted (textColour) : textColour);

    const auto buttonColour = on ? textColour : backgroundColour;
    for (auto* button : buttons)
    {
        button->setColour (juce::TextButton::textColourOffId, buttonColour);
        button->setColour (juce::TextButton::textColourOnId, ZePanel::pressed (buttonColour));
    }

    g.setColour (getGlyphColour());
    g.setFont (glyphFont.withHeight (0.9f * (float) glyphArea.getHeight()));
    g.drawText (cabGlyph, glyphArea, juce::Justification::centred, true);

    if (runningImport != nullptr)
        paintImportProgress (g);
}

// A ring round the glyph that fills clockwise from the top as the import goes on, drawn as the
// knobs draw their arcs.
void CabComponent::paintImportProgress (juce::Graphics& g)
{
    const auto area = glyphArea.toFloat();
    // For example, a 50 wide glyph area gives a stroke of 3 and a radius of 23.5, so the stroke
    // stays inside the area; progress 0.25 sweeps a quarter turn clockwise from 12 o'clock.
    const float thickness = 0.06f * area.getWidth();
    const float radius = 0.5f * (area.getWidth() - thickness);
    const auto centre = area.getCentre();
    const float turn = juce::MathConstants<float>::twoPi;

    juce::Path track, arc;
    track.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.0f, turn, true);
    g.setColour (backgroundColour);
    g.strokePath (track, juce::PathStrokeType (thickness));

    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.0f, turn * runningImport->getProgress(), true);
    g.setColour (cabColour);
    g.strokePath (arc, juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void CabComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();

    // For example, with w = 160 and h = 200: t = 50, the box is 152 by 40 at y = 156, the glyph is
    // 100 square at (30, 54), and each arrow button is 24 wide.
    const int t = (int) (0.25f * (float) h);
    titleLabel.setBounds (0, 0, w, t);
    titleLabel.setFont (juce::Font (0.7f * (float) t));
    powerButton.setBounds (w - t, 0, t, t);
    manageButton.setBounds (0, 0, t, t);

    const int cw = (int) (0.95f * (float) w);
    const int ch = (int) (0.2f * (float) h);
    const int cy = (int) (0.98f * (float) h - (float) ch);
    irBox.setBounds ((int) ((float) (w - cw) * 0.5f), cy, cw, ch);

    const int s = (int) (0.5f * (float) h);
    glyphArea = { (int) ((float) (w - s) * 0.5f), (int) ((float) (cy - s) * 0.98f), s, s };

    const int b = (int) (0.8f * (float) glyphArea.getX());
    previousButton.setBounds (0, glyphArea.getY(), b, s);
    nextButton.setBounds (w - b, glyphArea.getY(), b, s);
}

void CabComponent::refreshIrList()
{
    irFiles.clearQuick();
    irBox.clear (juce::sendNotificationAsync);
    // The IDs are about to be renumbered, so an old refused ID would point at the wrong file.
    refusedItemId = 0;

    ListWalk walk;
    walk.entriesLeft = mostEntriesWalked;
    // The root's real path heads the ancestor stack, so a link back to the root is caught like any
    // other loop.
    walk.ancestors.push_back (realPathOf (irRootFolder));
    addFolderToList (irRootFolder.getFullPathName(), *irBox.getRootMenu(), 0, walk);
}

void CabComponent::addFolderToList (const juce::String& folder, juce::PopupMenu& menu, int level, ListWalk& walk)
{
    // Read with the names and kinds the folder listing gives, without asking the disk about every
    // file: the list is read again at every step of Previous and Next.
    juce::StringArray files;
    std::vector<fs::directory_entry> folders;
    std::error_code error;
    for (fs::directory_iterator it (fs::path (folder.toStdString()), error), end; ! error && it != end; it.increment (error))
    {
        // The budget is spent before the entry is looked at, so skipped entries and folders also
        // count against it.
        if (--walk.entriesLeft < 0)
            break;

        std::error_code kindError;
        // is_directory follows links, so a link to a folder is listed as a folder; an entry whose
        // kind cannot be read is left out.
        if (it->is_directory (kindError))
            folders.push_back (*it);
        else if (! kindError && ZeIrImport::isWavNamed (it->path().native()))
            files.add (folder + "/" + juce::String::fromUTF8 (it->path().filename().c_str()));
    }

    // IDs run on from the last one used, in the order the list shows the files: a folder's own
    // files, then those of each sub-folder in its own sub-menu. An entry without a name keeps its
    // ID but gets no item.
    files.sort (false);
    // The ID is the list size after adding, so IDs equal position plus one. For example, a.wav and
    // b.wav in the root get 1 and 2, and files of the first sub-folder go on from 3. A file named
    // ".wav" gives an empty text.
    for (const auto& path : files)
    {
        irFiles.add (path);
        const auto text = path.fromLastOccurrenceOf ("/", false, false).upToLastOccurrenceOf (".", false, false);
        if (text.isNotEmpty())
            menu.addItem (irFiles.size(), text);
    }

    // Level 0 is the IRs folder itself; the files at the deepest level are still listed, but its
    // sub-folders are not entered.
    if (level == deepestListedLevel)
        return;

    for (const auto& sub : folders)
    {
        // A link back up the tree would list the same files without end. A folder that is no link
        // lies where its parent does.
        std::error_code linkError;
        const auto real = sub.is_symlink (linkError) ? realPathOf (juce::File (juce::String::fromUTF8 (sub.path().c_str())))
                                                     : walk.ancestors.back() / sub.path().filename();
        // Only the current chain of ancestors is checked, so a folder reached through two separate
        // links is listed under both.
        if (real.empty() || linkError || std::find (walk.ancestors.begin(), walk.ancestors.end(), real) != walk.ancestors.end())
            continue;

        // Pushed before the recursion and popped after, so the stack always matches the current
        // depth.
        walk.ancestors.push_back (real);
        const auto name = juce::String::fromUTF8 (sub.path().filename().c_str());
        juce::PopupMenu subMenu;
        addFolderToList (folder + "/" + name, subMenu, level + 1, walk);
        walk.ancestors.pop_back();

        // Folders with no listed file get no sub-menu. The shown name drops everything from the
        // last dot, so "My.IRs" shows as "My", while a name with no dot stays whole.
        if (subMenu.containsAnyActiveItems())
            menu.addSubMenu (name.upToLastOccurrenceOf (".", false, false), std::move (subMenu));
    }
}

void CabComponent::rereadIrFolder()
{
    // The refused file is kept by path, because rereading renumbers IDs; indexOf gives -1 for a
    // file now gone, which maps back to 0.
    const auto refused = refusedItemId > 0 ? irFiles[refusedItemId - 1] : juce::String();

    // Cleared without a selection, the box sends no change: the cabinet keeps its file and the
    // preset its state.
    irBox.setSelectedId (0, juce::dontSendNotification);
    refreshIrList();
    irBox.setSelectedId (getCurrentIrItemId(), juce::dontSendNotification);

    if (refused.isNotEmpty())
        refusedItemId = irFiles.indexOf (refused) + 1;
}

int CabComponent::getCurrentIrItemId() const
{
    const auto index = irFiles.indexOf (audioProcessor.cabinet.getImpulseResponseFile());
    // A current file that is not in the list gives 0, which clears the box's selection.
    return index + 1;
}

void CabComponent::comboBoxChanged (juce::ComboBox*)
{
    const int id = irBox.getSelectedId();
    // ID 0 gives index -1, for which StringArray returns an empty string.
    const auto path = irFiles[id - 1];

    // No item (an empty path) gives the default, as for the cabinet; a listed file must decode.
    if (path.isEmpty())
    {
        audioProcessor.cabinet.setImpulseResponseFile (path);
    }
    else if (! audioProcessor.cabinet.setImpulseResponseFileIfReadable (path))
    {
        // The box goes back to the cabinet's file, but the refused ID is kept, so the next step of
        // Previous or Next continues from the refused item rather than from the file before it.
        reselectCurrentFile();
        refusedItemId = id;
        tell ("IR \"" + ZeCapitals::of (juce::File (path).getFileNameWithoutExtension())
                  + "\" CANNOT BE READ: THE CABINET KEEPS ITS RESPONSE",
              path);
        return;
    }

    // Reached on success or when the default is chosen; both change the preset's state.
    refusedItemId = 0;
    markPresetModified();
}

void CabComponent::tell (const juce::String& heading, const juce::String& detail)
{
    if (tellPlayer != nullptr)
        tellPlayer (heading, detail);
}

void CabComponent::reselectCurrentFile()
{
    refusedItemId = 0;
    const int id = getCurrentIrItemId();
    // The ID is set only when it differs, and never with notification, so the cabinet is not
    // reloaded.
    if (id != irBox.getSelectedId())
        irBox.setSelectedId (id, juce::dontSendNotification);
}

void CabComponent::markPresetModified()
{
    audioProcessor.markPresetModified();
}

void CabComponent::step (int direction)
{
    rereadIrFolder();

    const int count = irBox.getNumItems();
    // For example, with 5 items: from 5, Next goes to 1; from 1, Previous goes to 5; with nothing
    // selected, Previous goes to 5 and Next to 1.
    const int selected = refusedItemId != 0 ? refusedItemId : irBox.getSelectedId();

    // With nothing selected, Previous starts from the end of the list like Next from its start.
    int target = selected == 0 && direction < 0 ? count : selected + direction;
    if (target > count)
        target = 1;
    else if (target == 0)
        target = count;

    // The asynchronous notification runs comboBoxChanged, which loads the file.
    irBox.setSelectedId (target, juce::sendNotificationAsync);
}

void CabComponent::selectPrevious()
{
    step (-1);
}

void CabComponent::selectNext()
{
    step (1);
}

void CabComponent::showManageIrsMenu()
{
    const auto options = juce::PopupMenu::Options()
                             .withParentComponent (this)
                             .withMousePosition()
                             .withStandardItemHeight ((int) (0.18f * (float) getHeight()))
                             .withPreferredPopupDirection (juce::PopupMenu::Options::PopupDirection::downwards);

    // The menu is a member and is reused each time it opens, so the Import item must be enabled or
    // disabled anew on every opening.
    for (juce::PopupMenu::MenuItemIterator it (manageMenu); it.next();)
        if (it.getItem().itemID == 1)
            it.getItem().isEnabled = runningImport == nullptr;

    manageMenu.showMenuAsync (options, [safe = juce::Component::SafePointer<CabComponent> (this)] (int result)
    {
        if (safe != nullptr)
            safe->handleManageMenuResult (result);
    });
}

void CabComponent::handleManageMenuResult (int result)
{
    // 0 means the menu was dismissed; 2 asks to delete the IR and 3 its folder.
    if (result == 0)
        return;

    if (result != 1)
    {
        askDeleteIrOrFolder (result != 2);
        return;
    }

    // Checked again because the menu's result arrives asynchronously.
    if (runningImport != nullptr)
        return;

    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    // Linux's native dialogs cannot offer files and folders at once; JUCE's own can.
   #if JUCE_LINUX || JUCE_BSD
    constexpr bool useNativeDialog = false;
   #else
    constexpr bool useNativeDialog = true;
   #endif

    // JUCE's own dialog, like Windows', matches the pattern in any letter case, as the list does.
    fileChooser = std::make_unique<juce::FileChooser> ("Import IRs ...", desktop.isDirectory() ? desktop : juce::File(),
                                                       "*.wav", useNativeDialog);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                                  | juce::FileBrowserComponent::canSelectDirectories,
                              [safe = juce::Component::SafePointer<CabComponent> (this)] (const juce::FileChooser& chooser)
                              {
                                  if (safe != nullptr)
                                      safe->importIrFiles (chooser);
                              });
}

void CabComponent::importIrFiles (const juce::FileChooser& chooser)
{
    // A cancelled dialog gives an empty File, which the overload below ignores.
    importIrFiles (chooser.getResult());
}

void CabComponent::importIrFiles (const juce::File& chosen)
{
    if (runningImport != nullptr || chosen.getFullPathName().isEmpty() || ! chosen.exists())
        return;

    // isAChildOf compares path names; the real-path checks below also catch links.
    if (chosen.isAChildOf (irRootFolder))
        return;

    // Succeeds when the folder already exists.
    if (const auto made = irRootFolder.createDirectory(); made.failed())
    {
        tell ("NOT IMPORTED: THE IRS FOLDER CANNOT BE MADE: " + made.getErrorMessage().toUpperCase(), irRootFolder.getFullPathName());
        return;
    }

    const auto realRoot = realPathOf (irRootFolder);
    const auto realChosen = realPathOf (chosen);
    if (realRoot.empty() || realChosen.empty())
        return;

    // Compared by real location too: a link elsewhere may lead into the IRs folder, and a folder
    // that holds the IRs folder would be copied into itself.
    if (realChosen == realRoot || isStrictlyInside (realChosen, realRoot))
        return;

    const bool isFolder = chosen.isDirectory();
    // Importing a folder that holds the IRs folder is refused.
    if (isFolder && isStrictlyInside (realRoot, realChosen))
        return;

    // The folder is read from its real location: the copy never descends into its own target.
    const auto readFrom = isFolder ? juce::File (juce::String::fromUTF8 (realChosen.c_str())) : chosen;
    // A non-null `runningImport` marks an import in progress: it disables Import in the menu,
    // makes paint draw the ring and blocks further imports until finishImport resets it.
    runningImport = std::make_unique<ZeIrImport> (chosen, readFrom, isFolder, irRootFolder, deepestListedLevel);
    // Only the glyph area is repainted, where the ring is drawn.
    runningImport->onProgress = [this] { repaint (glyphArea); };
    runningImport->onFinished = [this, chosen, isFolder] (const ZeIrImport::Outcome& outcome) { finishImport (chosen, isFolder, outcome); };
    repaint (glyphArea);
}

void CabComponent::finishImport (const juce::File& chosen, bool isFolder, const ZeIrImport::Outcome& outcome)
{
    // Reset first, so the ring is gone and Import is available again when the messages appear.
    runningImport.reset();
    repaint (glyphArea);

    // A single unreadable file gives one message and leaves the list untouched.
    if (! isFolder && ! outcome.unreadable.isEmpty())
    {
        tell ("NOT IMPORTED: THIS FILE CANNOT BE READ AS A WAV FILE", chosen.getFullPathName());
        return;
    }

    refreshIrList();
    // The new files appear in the list, and the cabinet's current file stays selected.
    irBox.setSelectedId (getCurrentIrItemId(), juce::dontSendNotification);
    tellImportOutcome (chosen, isFolder, outcome);
}

void CabComponent::tellImportOutcome (const juce::File& chosen, bool isFolder, const ZeIrImport::Outcome& outcome)
{
    const auto quoted = "\"" + ZeCapitals::of (chosen.getFileName()) + "\"";
    // For example, 1 gives "1 FILE" and 3 gives "3 FILES".
    const auto count = [] (const juce::StringArray& files) { return juce::String (files.size()) + (files.size() == 1 ? " FILE" : " FILES"); };

    // One message for each reason, with the affected files for a folder, or the target path for a
    // single file.
    for (const auto& [reason, items] : outcome.unwritten)
    {
        if (isFolder)
            tell ("NOT IMPORTED FROM " + quoted + ": " + reason, items.joinIntoString (", "));
        else
            tell ("NOT IMPORTED: " + reason, outcome.target.getFullPathName());
    }

    if (! outcome.unreadable.isEmpty())
        tell ("NOT IMPORTED: " + count (outcome.unreadable) + " OF " + quoted + " CANNOT BE READ AS WAV FILES",
              outcome.unreadable.joinIntoString (", "));

    if (! outcome.tooDeep.isEmpty())
        tell ("NOT IMPORTED: " + count (outcome.tooDeep) + " OF " + quoted + " IN FOLDERS DEEPER THAN THE LIST SHOWS ("
                  + juce::String (deepestListedLevel) + " LEVELS)",
              outcome.tooDeep.joinIntoString (", "));

    // Copied, but beyond what the list walks: the player would not find them.
    const std::unordered_set<juce::String> listed (irFiles.begin(), irFiles.end());
    juce::StringArray unlisted;
    for (const auto& path : outcome.written)
        if (listed.count (path) == 0)
            unlisted.add (juce::File (path).getRelativePathFrom (irRootFolder));
    if (! unlisted.isEmpty())
        tell ("NOT LISTED: " + count (unlisted) + " OF " + quoted + ": THE IRS FOLDER HOLDS MORE THAN THE LIST SHOWS",
              unlisted.joinIntoString (", "));
}

CabComponent::Deletion CabComponent::findDeletionTarget (bool folder) const
{
    const auto& cabinet = audioProcessor.cabinet;
    const auto current = fileOf (cabinet.getImpulseResponseFile());
    const auto defaultFile = fileOf (cabinet.getDefaultImpulseResponseFile());
    const auto quoted = "\"" + ZeCapitals::of (current.getFileNameWithoutExtension()) + "\"";

    // As the list shows it: below the IRs folder as named, links on the way allowed (ZePlayerFile).
    const auto named = ZePlayerFile::findNamedBelow (irRootFolder, current);
    // An unset File means the current IR is not below the IRs folder.
    if (named == juce::File())
        return { {}, "NOTHING DELETED: IR " + quoted + " LIES OUTSIDE THE IRS FOLDER" };

    if (! folder)
    {
        // Never the default, also under another spelling of its path.
        if (named == defaultFile || (! ZePlayerFile::isLink (named) && ZePlayerFile::isSameFile (named, defaultFile)))
            return { {}, "IR " + quoted + " NOT DELETED: IT IS THE DEFAULT RESPONSE" };
        if (! named.hasFileExtension ("wav"))
            return { {}, "IR " + quoted + " NOT DELETED: IT IS NO WAV FILE" };

        const auto whyNot = ZePlayerFile::findWhyNotDeleted (irRootFolder, named, { defaultFile });
        return whyNot.isEmpty() ? Deletion { named, {} } : Deletion { {}, "IR " + quoted + " NOT DELETED: " + whyNot };
    }

    const auto holder = named.getParentDirectory();
    // The folder is the current file's parent, and the IRs folder itself is never offered for
    // deletion.
    if (holder == irRootFolder)
        return { {}, "NO FOLDER TO DELETE: IR " + quoted + " LIES DIRECTLY IN THE IRS FOLDER" };

    const auto whyNot = ZePlayerFile::findWhyNotDeleted (irRootFolder, holder, { defaultFile });
    // An empty `target` together with a `whyNot` text is the refusal; callers test the target
    // against File().
    return whyNot.isEmpty() ? Deletion { holder, {} }
                            : Deletion { {}, "FOLDER \"" + ZeCapitals::of (holder.getRelativePathFrom (irRootFolder)) + "\" NOT DELETED: " + whyNot };
}

void CabComponent::askDeleteIrOrFolder (bool folder)
{
    const auto deletion = findDeletionTarget (folder);
    const auto target = deletion.target;
    if (target == juce::File())
    {
        tell (deletion.whyNot, audioProcessor.cabinet.getImpulseResponseFile());
        return;
    }
    // With no confirmation hook, nothing is deleted.
    if (askToConfirm == nullptr)
        return;

    // A link goes as a link: what it leads to stays, so its files are not counted.
    juce::String question;
    if (ZePlayerFile::isLink (target))
    {
        question << "DELETE LINK \"" << ZeCapitals::of (folder ? target.getRelativePathFrom (irRootFolder) : target.getFileNameWithoutExtension())
                 << "\" ?";
    }
    else if (folder)
    {
        // The count is taken when asking, so it can differ from what is there when the user
        // answers.
        const int files = countFilesIn (target);
        question << "DELETE FOLDER \"" << ZeCapitals::of (target.getRelativePathFrom (irRootFolder)) << "\" WITH " << files
                 << (files == 1 ? " FILE ?" : " FILES ?");
    }
    else
    {
        question << "DELETE IR \"" << ZeCapitals::of (target.getFileNameWithoutExtension()) << "\" ?";
    }

    // What was asked about is what goes: should the current file change while the question is
    // open (a preset load, a stage action), the answer deletes nothing.
    askToConfirm (question, [safe = juce::Component::SafePointer<CabComponent> (this), folder, target]
    {
        if (safe != nullptr && safe->findDeletionTarget (folder).target == target)
            safe->deleteIrOrFolder (folder);
    });
}

void CabComponent::deleteIrOrFolder (bool folder)
{
    // The target is worked out again here, so a refusal that arose after the question is reported
    // instead of acted on.
    const auto deletion = findDeletionTarget (folder);
    const auto target = deletion.target;
    if (target == juce::File())
    {
        tell (deletion.whyNot, audioProcessor.cabinet.getImpulseResponseFile());
        return;
    }

    const auto removal = ZePlayerFile::remove (target);

    // What is still there stays listed, and the current file chosen while it is there.
    auto& cabinet = audioProcessor.cabinet;
    // When ZePlayerFile::isFree reports the current file's path, the cabinet falls back to its
    // default and the preset is marked as modified.
    const bool currentGone = ZePlayerFile::isFree (fileOf (cabinet.getImpulseResponseFile()));
    if (currentGone)
        cabinet.setImpulseResponseFile (cabinet.getDefaultImpulseResponseFile());
    rereadIrFolder();

    if (currentGone)
        markPresetModified();

    // A folder with nothing removed (`filesLeft` not below `files`) reads as not deleted.
    // Otherwise it is partial: with 10 files and 4 left the message says "4 of 10 files are still
    // in", and with 0 left it says the files are gone but the folder remains.
    if (removal.result.failed())
    {
        const auto reason = removal.result.getErrorMessage();
        if (! folder)
            tell ("IR \"" + ZeCapitals::of (target.getFileNameWithoutExtension()) + "\" NOT DELETED: " + reason, target.getFullPathName());
        else if (removal.filesLeft >= removal.files)
            tell ("FOLDER \"" + ZeCapitals::of (target.getRelativePathFrom (irRootFolder)) + "\" NOT DELETED: " + reason,
                  target.getFullPathName());
        else
            tell ("FOLDER \"" + ZeCapitals::of (target.getRelativePathFrom (irRootFolder)) + "\" ONLY PARTLY DELETED: " + reason,
                  (removal.filesLeft > 0 ? juce::String (removal.filesLeft) + " of " + juce::String (removal.files) + " files are still in "
                                         : juce::String ("Its files are gone, the folder is still there: "))
                      + target.getFullPathName());
    }
}
