// Writes the seed corpus of every fuzz target from the product itself: host states the processor
// saves, the factory presets and the stage-mode file it carries, the shipped amplifier models,
// and one OSC packet per remote-control address it listens to (plus an OSC dictionary). Hand-made
// seeds add the edge cases each reader has rules for. Run by tests/fuzz/make-corpus.sh.
//
// Usage: vardo_fuzz_seeds <corpus folder>

#include "FuzzSupport.h"

#include "processor/StageAction.h"
#include "processor/StageModeFile.h"
#include "processor/ZeConstants.h"
#include "processor/ZePresetBlock.h"
#include "standalone/ZeSettingsFile.h"
#include "support/AmpModelText.h"
#include "support/OddBlocks.h"
#include "support/OddImpulseResponses.h"

#include <VardoResources.h>

#include <cstring>
#include <functional>
#include <iostream>

namespace
{
juce::File corpusRoot;

void write (const juce::String& target, const juce::String& name, const void* data, size_t size)
{
    const auto folder = corpusRoot.getChildFile (target);
    folder.createDirectory();
    if (! folder.getChildFile (name).replaceWithData (data, size))
    {
        std::cerr << "cannot write " << folder.getChildFile (name).getFullPathName() << std::endl;
        std::exit (1);
    }
}

void writeBlock (const juce::String& target, const juce::String& name, const juce::MemoryBlock& block)
{
    write (target, name, block.getData(), block.getSize());
}

void writeText (const juce::String& target, const juce::String& name, const juce::String& text)
{
    write (target, name, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::String safeName (const juce::String& text)
{
    return juce::File::createLegalFileName (text.replaceCharacters ("/ ", "__"));
}

//==================================================================================================
juce::MemoryBlock hostState (ZePluginAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// A preset block around any text, with the length the block states.
juce::MemoryBlock presetBlock (const juce::String& text, int statedLength)
{
    juce::MemoryOutputStream out;
    out.write ("VC2!", 4);
    out.writeInt (statedLength);
    out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock presetBlock (const juce::String& text)
{
    return presetBlock (text, (int) text.getNumBytesAsUTF8() + 1);
}

// A state's text with an attribute on the root, its value written as it stands: raw characters
// and entities as given, as a newer version or another program may write them.
juce::String withRootAttribute (const juce::String& stateText, const juce::String& name, const juce::String& rawValue)
{
    const juce::String tag ("<VARDO_STATE");
    return oddblocks::insertedAt (stateText, stateText.indexOf (tag) + tag.length(), " " + name + "=\"" + rawValue + "\"");
}

// A state's text with `element` repeated before the root's end, and blanks after them, to make a
// block of exactly `blockSize` bytes.
juce::MemoryBlock blockWithElementsOfSize (const juce::String& stateText, const juce::String& element, size_t blockSize)
{
    const auto end = stateText.lastIndexOf ("</VARDO_STATE>");
    const auto room = (int) (blockSize - 9 - stateText.getNumBytesAsUTF8());
    const auto elements = juce::String::repeatedString (element, room / element.length());
    return oddblocks::blockOf (oddblocks::insertedAt (stateText, end, elements + juce::String::repeatedString (" ", room % element.length())));
}

// A factory preset's state grown with elements this version does not know to the most a block may
// be: the largest state a host or the standalone program stores.
juce::MemoryBlock stateAtTheBound()
{
    const auto factory = ZePresetBlock::read (VardoResources::Jazz_Clean_xml, (size_t) VardoResources::Jazz_Clean_xmlSize);
    return blockWithElementsOfSize (oddblocks::textOf (ZePresetBlock::write (*factory)), "<UNKNOWN/>", ZePresetBlock::maximumSize);
}

void writePresetStateSeeds (ZePluginAudioProcessor& p)
{
    const juce::String target ("preset_state");
    writeBlock (target, "host-state-fresh", hostState (p));

    for (size_t i = 0; i < factoryPresetFiles.size(); ++i)
    {
        const auto name = safeName (juce::File::createFileWithoutCheckingPath ("/" + juce::String (factoryPresetFiles[i]))
                                        .getFileNameWithoutExtension());
        write (target, "factory-" + name, factoryPresetData[i], (size_t) factoryPresetSizes[i]);

        p.setActivePresetFile (p.presetFolder.getChildFile (juce::String (factoryPresetFiles[i])), true, true);
        writeBlock (target, "host-state-" + name, hostState (p));
    }

    // A state whose preset and impulse response lie in the user folder, and one whose paths climb
    // out of it.
    auto state = ZePresetBlock::read (VardoResources::Default_xml, (size_t) VardoResources::Default_xmlSize);
    state->setAttribute ("activePreset", p.presetFolder.getChildFile ("Default.xml").getFullPathName());
    state->setAttribute ("cab_IRid", p.irFolder.getChildFile ("TKS_BritClassic.wav").getFullPathName());
    writeBlock (target, "host-state-user-paths", ZePresetBlock::write (*state));
    state->setAttribute ("activePreset", p.presetFolder.getFullPathName() + "/../../../etc/passwd");
    state->setAttribute ("cab_IRid", "..\\..\\IRs\\TKS_BritClassic.wav");
    writeBlock (target, "host-state-climbing-paths", ZePresetBlock::write (*state));

    // Small states, within the length the search mutates: the rules for root attributes, paths
    // and values are all reached with a few PARAMs (the missing ones get their defaults).
    writeBlock (target, "small-host-state",
                presetBlock ("<VARDO_STATE cab_IRid=\"/home/player/Documents/VARDO/IRs/TKS_BritClassic.wav\" verId=\"1.3.4\" "
                             "windowWidth=\"1200\" windowHeight=\"923\" "
                             "activePreset=\"/home/player/Documents/VARDO/Presets/Factory/Jazz_Clean.xml\">"
                             "<PARAM id=\"isCompOn\" value=\"1.0\"/><PARAM id=\"gain_1\" value=\"0.7\"/>"
                             "<PARAM id=\"isChorusMonoStereo\" value=\"2.0\"/><PARAM id=\"inputGaindB\" value=\"-3.5\"/>"
                             "</VARDO_STATE>"));
    writeBlock (target, "small-preset",
                presetBlock ("<VARDO_STATE cab_IRid=\"TKS_VocsClassic.wav\" verId=\"1.3.3\">"
                             "<PARAM id=\"delayBpm\" value=\"120.0\"/><PARAM id=\"isDelayOn\" value=\"1.0\"/>"
                             "<PARAM id=\"outputGaindB\" value=\"4.0\"/><PARAM id=\"fxVisible\" value=\"2.0\"/>"
                             "</VARDO_STATE>"));
    // Paths as another machine's folder names them.
    writeBlock (target, "small-state-other-machine",
                presetBlock ("<VARDO_STATE cab_IRid=\"C:\\Users\\Other\\Documents\\VARDO\\IRs\\TKS_TweedClassic.wav\" "
                             "activePreset=\"/home/other/Documents/VARDO/Presets/User/Mine.xml\">"
                             "<PARAM id=\"reverbLevel\" value=\"0.4\"/></VARDO_STATE>"));
    writeBlock (target, "small-odd-params",
                presetBlock ("<VARDO_STATE><PARAM id=\"gain_1\" value=\"0.2\"/><PARAM id=\"gain_1\" value=\"0.9\"/>"
                             "<PARAM id=\"gain_2\"/><PARAM id=\"delayFeedback\" value=\"7\"/>"
                             "<PARAM id=\"isReverbOn\" value=\"0.65\"/><PARAM id=\"tunerPitch\" value=\"-1e9\"/>"
                             "<param id=\"isOverdriveOn\" value=\"1\"/><PARAM value=\"1\"/></VARDO_STATE>"));

    writeBlock (target, "empty-state", presetBlock ("<VARDO_STATE/>"));
    writeBlock (target, "window-size", presetBlock ("<VARDO_STATE windowWidth=\"-5\" windowHeight=\"2147483647\"/>"));
    writeBlock (target, "odd-values", presetBlock ("<VARDO_STATE><PARAM id=\"delayBpm\" value=\"nan\"/>"
                                                    "<PARAM id=\"gain_1\" value=\"1e300\"/>"
                                                    "<PARAM id=\"reverbLevel\" value=\"-inf\"/>"
                                                    "<PARAM id=\"unknown\" value=\"1\"/><OTHER/></VARDO_STATE>"));
    writeBlock (target, "length-beyond-bytes", presetBlock ("<VARDO_STATE/>", 4096));
    writeBlock (target, "wrong-root", presetBlock ("<vardo_state/>"));
    writeBlock (target, "not-xml", presetBlock ("VARDO_STATE"));

    // The shapes that once took time in the square of their size, beyond the length the search
    // mutates: the corpus check reads them whole, and its time limit fails them should reading
    // grow that way again. 40,000 extra attributes (refused: more names than a block may hold),
    // unknown elements each followed by a repeated PARAM, as many as the most a block may be
    // holds, a value of entities up to their bound, and paths of near matches of the folder names
    // and of steps.
    const auto plain = oddblocks::textOf (hostState (p));
    writeBlock (target, "slow-extra-attributes", oddblocks::blockOf (oddblocks::withExtraRootAttributes (plain, 40000)));
    const juce::String pair ("<a/><PARAM id=\"odTone\"/>");
    const auto pairs = (int) (ZePresetBlock::maximumSize - 9 - plain.getNumBytesAsUTF8()) / pair.length();
    writeBlock (target, "slow-unknown-elements",
                oddblocks::blockOf (oddblocks::insertedAt (plain, plain.lastIndexOf ("</VARDO_STATE>"), juce::String::repeatedString (pair, pairs))));
    writeBlock (target, "slow-entities", oddblocks::blockOf (withRootAttribute (plain, "x", juce::String::repeatedString ("&#233;", 18000))));
    auto odd = juce::parseXML (plain);
    odd->setAttribute ("cab_IRid", "/" + juce::String::repeatedString ("xVARDO/IRs/", 40000));
    odd->setAttribute ("activePreset", "/a" + juce::String::repeatedString ("/.", 40000) + "/xVARDO/Presets/x.xml");
    writeBlock (target, "slow-paths", ZePresetBlock::write (*odd));

    // Saving adds to what was read (the full paths and the window of a host state, escapes of
    // characters read as they stood), so these read, and once saved would be past the bounds
    // unless the save sees to it. An attribute this version does not know of 25,000 accented
    // letters, one of non-ASCII text up to the most a block may be, a preset of elements this
    // version does not know that leaves 188 bytes to the bound (a thousand of them: many more are
    // the shape of slow-unknown-elements), and characters read raw that a save escapes: 300,000
    // '>' (beyond the size) and 30,000 tabs (beyond the entities a value may hold).
    const auto factory = oddblocks::textOf (ZePresetBlock::write (*ZePresetBlock::read (VardoResources::Jazz_Clean_xml,
                                                                                        (size_t) VardoResources::Jazz_Clean_xmlSize)));
    const auto accented = juce::String::fromUTF8 ("\xc3\xa9");
    writeBlock (target, "unknown-attribute-accented", oddblocks::blockOf (withRootAttribute (factory, "future", juce::String::repeatedString (accented, 25000))));
    const auto cjk = juce::String::fromUTF8 ("\xe6\xbc\xa2");
    const auto cjkCount = (int) (ZePresetBlock::maximumSize - 200 - factory.getNumBytesAsUTF8()) / 3;
    writeBlock (target, "unknown-attribute-non-ascii-near-bound", oddblocks::blockOf (withRootAttribute (factory, "future", juce::String::repeatedString (cjk, cjkCount))));
    writeBlock (target, "unknown-elements-near-bound",
                blockWithElementsOfSize (factory, "<UNKNOWN note=\"" + juce::String::repeatedString ("n", 1000) + "\"/>", 1048388));
    writeBlock (target, "escapes-beyond-the-size-once-saved", oddblocks::blockOf (withRootAttribute (factory, "future", juce::String::repeatedString (">", 300000))));
    writeBlock (target, "escapes-beyond-the-entities-once-saved", oddblocks::blockOf (withRootAttribute (factory, "future", juce::String::repeatedString ("\t", 30000))));
}

//==================================================================================================
juce::var withoutActions (std::initializer_list<const char*> keys)
{
    auto data = StageModeFile::makeDefault();
    for (const char* group : { "MIDI", "OSC" })
        for (const char* key : keys)
            StageModeFile::getObject (data, group)->removeProperty (key);
    return data;
}

// The default set-up with every scene and slot name `name`.
juce::var withEveryName (const juce::String& name)
{
    auto data = StageModeFile::makeDefault();
    for (int s = 0; s < StageModeFile::sceneCount; ++s)
    {
        auto* scene = StageModeFile::getScene (data, s);
        scene->setProperty ("name", name);
        for (int m = 0; m < StageModeFile::slotCount; ++m)
            scene->setProperty (StageModeFile::slotNameKey (m), name);
    }
    return data;
}

void writeStageModeSeeds()
{
    const juce::String target ("stage_mode");
    write (target, "StageMode.json", StageModeFile::getDefaultFileData(), (size_t) StageModeFile::getDefaultFileSize());

    auto data = StageModeFile::makeDefault();
    writeText (target, "compact.json", juce::JSON::toString (data, true));

    writeText (target, "before-chorus.json",
               StageModeFile::toText (withoutActions ({ "chorus", "phaser", "dyn_control", "tap_tempo" })));
    writeText (target, "before-dyn-control.json", StageModeFile::toText (withoutActions ({ "dyn_control", "tap_tempo" })));

    juce::String minimal ("{\"MIDI\":{},\"OSC\":{},\"scenes\":{");
    for (int s = 0; s < StageModeFile::sceneCount; ++s)
        minimal << (s > 0 ? "," : "") << "\"" << StageModeFile::sceneKey (s) << "\":{}";
    minimal << "}}";
    writeText (target, "minimal-shape.json", minimal);

    // Names beyond ASCII (one above U+FFFF), slot presets naming factory presets, and remote
    // texts the readers have to refuse or clamp.
    auto* scene = StageModeFile::getScene (data, 0);
    scene->setProperty ("name", juce::String::fromUTF8 ("Sc\xc3\xa8ne \xf0\x9f\x8e\xb8"));
    scene->setProperty (StageModeFile::slotPresetKey (0), "Funky_Clean");
    scene->setProperty (StageModeFile::slotPresetKey (1), "Default");
    scene->setProperty (StageModeFile::slotNameKey (2), 42);
    auto* osc = StageModeFile::getObject (data, "OSC");
    osc->setProperty ("next_scene", "/with space");
    osc->setProperty ("prev_scene", "/wild*card");
    osc->setProperty ("tuner", juce::var());
    auto* midi = StageModeFile::getObject (data, "MIDI");
    midi->setProperty ("slot_1", "CC OFF -3");
    midi->setProperty ("slot_2", "PC 99999999999999999999");
    midi->setProperty ("slot_3", "CTRL 7");
    midi->setProperty ("tuner", 11);
    writeText (target, "edited.json", StageModeFile::toText (data));

    // Compact files within the length the search mutates: every map entry, the first scene
    // filled and the other 63 empty, then the damage the loader has rules for.
    const auto compact = [] (const std::function<void (juce::var&)>& damage)
    {
        auto data = StageModeFile::makeDefault();
        auto* scenes = StageModeFile::getObject (data, "scenes");
        for (int s = 1; s < StageModeFile::sceneCount; ++s)
            scenes->setProperty (StageModeFile::sceneKey (s), new juce::DynamicObject());
        damage (data);
        return juce::JSON::toString (data, true);
    };
    const auto scenesOf = [] (juce::var& data) { return StageModeFile::getObject (data, "scenes"); };
    writeText (target, "compact-complete.json", compact ([] (juce::var&) {}));
    writeText (target, "compact-before-chorus.json", compact ([] (juce::var& data)
    {
        for (const char* group : { "MIDI", "OSC" })
            for (const char* key : { "chorus", "phaser", "dyn_control", "tap_tempo" })
                StageModeFile::getObject (data, group)->removeProperty (key);
    }));
    writeText (target, "compact-scene-missing.json", compact ([&] (juce::var& data)
    {
        scenesOf (data)->removeProperty (StageModeFile::sceneKey (16));
        scenesOf (data)->setProperty ("scene_99", new juce::DynamicObject());
    }));
    writeText (target, "compact-scene-not-object.json", compact ([&] (juce::var& data)
    {
        scenesOf (data)->setProperty (StageModeFile::sceneKey (4), juce::Array<juce::var> { 1, 2 });
    }));
    writeText (target, "compact-slot-wrong-type.json", compact ([&] (juce::var& data)
    {
        auto* scene = new juce::DynamicObject();
        scene->setProperty ("name", 7);
        scene->setProperty (StageModeFile::slotPresetKey (0), juce::Array<juce::var> { "Jazz_Clean" });
        scene->setProperty (StageModeFile::slotNameKey (1), juce::var());
        scenesOf (data)->setProperty (StageModeFile::sceneKey (2), scene);
    }));
    writeText (target, "compact-map-missing.json", compact ([] (juce::var& data)
    {
        data.getDynamicObject()->removeProperty ("OSC");
    }));

    // Beyond the length the search mutates, for the corpus check: 100,000 extra keys (refused),
    // keys up to the bound, and a long name with a character above U+FFFF.
    const auto defaultText = juce::String::fromUTF8 (StageModeFile::getDefaultFileData(), StageModeFile::getDefaultFileSize());
    writeText (target, "slow-extra-keys.json", oddblocks::withExtraTopLevelKeys (defaultText, 100000));
    writeText (target, "slow-keys-at-bound.json",
               oddblocks::withExtraTopLevelKeys (defaultText, StageModeFile::maximumKeys - StageModeFile::productKeyCount));
    auto named = StageModeFile::makeDefault();
    StageModeFile::getScene (named, 0)->setProperty ("name", juce::String::repeatedString ("n", 1000000) + juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8"));
    writeText (target, "slow-long-name.json", StageModeFile::toText (named));

    // Files that grow as the product completes or saves them. An older file of 3,900 keys, mostly
    // a set list the product keeps, which completing takes past 4,096 keys; one that completing
    // would take past the bound; the names of an older version's file (every character beyond
    // ASCII as an escape) as long as the bound leaves them; and names of the longest kept with
    // non-ASCII text of the player's own up to the bound.
    writeText (target, "older-kept-keys.json", oddblocks::olderStageModeFile (3862));
    writeText (target, "older-kept-keys-beyond-completion.json", oddblocks::olderStageModeFile (StageModeFile::maximumKeys - 200));

    const auto slashedO = juce::String::fromUTF8 ("\xc3\x98");
    for (int letters = 800;; --letters)
    {
        const auto older = juce::JSON::toString (withEveryName (juce::String::repeatedString (slashedO, letters)), false);
        if (older.getNumBytesAsUTF8() <= StageModeFile::maximumFileSize)
        {
            writeText (target, "escaped-names-near-bound.json", older);
            break;
        }
    }

    auto atBound = withEveryName (juce::String::repeatedString (juce::String::fromUTF8 ("\xe6\xbc\xa2"), StageModeFile::maximumNameLength));
    atBound.getDynamicObject()->setProperty ("notes", "");
    const auto room = (int) (StageModeFile::maximumFileSize - StageModeFile::toText (atBound).getNumBytesAsUTF8());
    atBound.getDynamicObject()->setProperty ("notes", juce::String::repeatedString (juce::String::fromUTF8 ("\xe6\xbc\xa2"), room / 3)
                                                          + juce::String::repeatedString ("x", room % 3));
    writeText (target, "non-ascii-at-bound.json", StageModeFile::toText (atBound));

    writeText (target, "not-json.json", "{\"MIDI\": {");
    writeText (target, "wrong-shape.json", "[{\"MIDI\":{},\"OSC\":{}}]");
    writeText (target, "scenes-not-objects.json", "{\"MIDI\":{},\"OSC\":{},\"scenes\":[]}");
}

//==================================================================================================
// The MIDI target's inputs: texts, a zero byte, the learning action, the blocks' messages (see
// FuzzMidi.cpp).
juce::MemoryBlock midiInput (const juce::StringArray& texts, int learning, std::initializer_list<int> messages)
{
    juce::MemoryOutputStream out;
    out << texts.joinIntoString ("\n");
    out.writeByte (0);
    out.writeByte ((char) learning);
    for (const int byte : messages)
        out.writeByte ((char) byte);
    return out.getMemoryBlock();
}

void writeMidiSeeds (ZePluginAudioProcessor& p)
{
    const juce::String target ("midi");
    juce::StringArray texts;
    auto* midi = StageModeFile::getObject (p.stageModeData, "MIDI");
    for (int i = 0; i < StageAction::count; ++i)
        texts.add (StageModeFile::getText (midi, StageAction::keys[i]));

    constexpr int none = 0xff;
    // Every mapped program on the first and the last channel; a controller, the tap note's on and
    // off, a note on of velocity 0.
    writeBlock (target, "actions", midiInput (texts, none, { 0xc0, 0, 0xcf, 4, 0xc0, 18, 0xb0, 7, 0, 0x90, 64, 100,
                                                           0x80, 64, 0, 0x90, 64, 0, 0xc3, 13 }));
    // Learning program change 3 for the tuner while slot 1 has it.
    writeBlock (target, "learn-clash", midiInput (texts, 10, { 0xc0, 2 }));
    // Learning that a pitch bend ends without a mapping, the program change after it acts.
    writeBlock (target, "learn-pitch-bend", midiInput (texts, 5, { 0xe0, 0, 64, 0xc0, 0 }));
    // A note on learned, the matching note off handled as an ordinary message.
    writeBlock (target, "learn-note-on-then-off", midiInput (texts, 19, { 0x90, 60, 90, 0x80, 60, 0 }));
    // Two blocks: only the last reaches the message thread.
    writeBlock (target, "two-blocks", midiInput (texts, none, { 0xc0, 0, 0x00, 0xc0, 1 }));
    // Messages no action maps: system exclusive, clock, active sensing, aftertouch.
    writeBlock (target, "system-messages", midiInput (texts, none, { 0xf0, 1, 2, 3, 0xf7, 0xf8, 0xfe, 0xd0, 5, 0xc0, 3 }));

    std::vector<int> many;
    for (int i = 0; i < 300; ++i)
        many.insert (many.end(), { 0xc0 | (i % 16), i % 128 });
    juce::MemoryOutputStream manyOut;
    manyOut << midiInput (texts, none, {});
    for (const int byte : many)
        manyOut.writeByte ((char) byte);
    writeBlock (target, "more-than-the-hand-off-holds", manyOut.getMemoryBlock());

    // Texts the reader takes by its substrings, and texts it refuses.
    writeBlock (target, "odd-texts", midiInput ({ "CC OFF -3", "PC 99999999999999999999", "CTRL 7", "PC", "xxCC CTRL 12",
                                                  "CC 5", "", "PC -0", "CC ON 127", "cc on 5", "PC 1000000000" },
                                                3, { 0xb0, 12, 1, 0xc0, 0 }));
}

//==================================================================================================
void writeAmpModelSeeds()
{
    const juce::String target ("amp_model");
    write (target, "VARDO_CH_1.json", VardoResources::VARDO_CH_1_json, (size_t) VardoResources::VARDO_CH_1_jsonSize);
    write (target, "VARDO_CH_2.json", VardoResources::VARDO_CH_2_json, (size_t) VardoResources::VARDO_CH_2_jsonSize);

    const auto identity = ampmodel::identityModelText();
    writeText (target, "identity.json", identity);

    auto root = ampmodel::toJsonValue (ampmodel::FileWeights {});
    root["state_dict"].erase ("lin.bias");
    writeText (target, "missing-key.json", root.dump());

    root = ampmodel::toJsonValue (ampmodel::FileWeights {});
    root["state_dict"]["rec.bias_hh_l0"].push_back (0.0);
    writeText (target, "long-array.json", root.dump());

    root = ampmodel::toJsonValue (ampmodel::FileWeights {});
    root["state_dict"]["lin.bias"] = nlohmann::json::array ({ 1.0e39 });
    writeText (target, "beyond-float.json", root.dump());

    root = ampmodel::toJsonValue (ampmodel::FileWeights {});
    root["state_dict"]["lin.weight"][0][3] = "0.5";
    writeText (target, "text-number.json", root.dump());

    // The shortest texts of the format (whole zeros, no "model_data"): within the length the
    // search mutates, the first arrays, whole, cut short or holding what the reader refuses (it
    // reads them first); for the check of the corpus, the first two arrays alone and a whole model.
    const auto zeros = [] (int rows, int columns)
    {
        const auto row = nlohmann::json (std::vector<int> ((size_t) columns, 0));
        return rows == 0 ? row : nlohmann::json (std::vector<nlohmann::json> ((size_t) rows, row));
    };
    nlohmann::json terse;
    terse["state_dict"] = nlohmann::json::object();
    writeText (target, "no-arrays.json", terse.dump());
    terse["state_dict"]["rec.weight_ih_l0"] = zeros (1, 2);
    writeText (target, "first-array-short.json", terse.dump());
    terse["state_dict"]["rec.weight_ih_l0"] = zeros (80, 2);
    writeText (target, "first-array-only.json", terse.dump());
    terse["state_dict"]["rec.weight_ih_l0"][5][1] = "0";
    writeText (target, "first-array-text.json", terse.dump());
    terse["state_dict"]["rec.weight_ih_l0"][5][1] = 1.0e39;
    writeText (target, "first-array-beyond-float.json", terse.dump());
    terse["state_dict"]["rec.weight_ih_l0"] = zeros (80, 2);
    terse["state_dict"]["rec.weight_hh_l0"] = zeros (1, 21);
    writeText (target, "second-array-short.json", terse.dump());
    terse["state_dict"]["rec.weight_hh_l0"] = zeros (80, 20);
    writeText (target, "terse-first-two.json", terse.dump());
    terse["state_dict"]["rec.bias_ih_l0"] = zeros (0, 80);
    terse["state_dict"]["rec.bias_hh_l0"] = zeros (0, 80);
    terse["state_dict"]["lin.weight"] = zeros (1, 20);
    terse["state_dict"]["lin.bias"] = nlohmann::json::array ({ 1.5e-3 });
    writeText (target, "terse-whole.json", terse.dump());
}

//==================================================================================================
void writeFilterStateSeeds (ZePluginAudioProcessor& p)
{
    const juce::String target ("filter_state");
    writeText (target, "host-state", hostState (p).toBase64Encoding());
    writeText (target, "state-at-the-bound", stateAtTheBound().toBase64Encoding());
    writeText (target, "short-block", juce::MemoryBlock ("VC2!", 4).toBase64Encoding());
    // The stored size against the text that follows it.
    for (const auto& [name, text] : { std::pair<const char*, const char*> { "negative-size", "-1.AAAA" },
                                      { "size-beyond-int", "3000000000.AAAA" },
                                      { "size-beyond-text", "4096.AAAA" },
                                      { "size-only", "12." },
                                      { "no-size", "AAAA" },
                                      { "not-base64", "8.**!!~~??" },
                                      { "zero-size", "0." } })
        writeText (target, name, text);
}

//==================================================================================================
juce::String nestedElements (int levels)
{
    juce::String open, close;
    for (int i = 0; i < levels; ++i)
    {
        open << "<A>";
        close << "</A>";
    }
    return open + close;
}

void writeSettingsFileSeeds (ZePluginAudioProcessor& p)
{
    const juce::String target ("settings_file");

    // What the program keeps: the device set-up, the mute switch, the processor state, the window.
    juce::XmlElement setup ("DEVICESETUP");
    setup.setAttribute ("deviceType", "JACK");
    setup.setAttribute ("audioOutputDeviceName", "system");
    setup.setAttribute ("audioInputDeviceName", "system");
    setup.setAttribute ("audioDeviceRate", 48000.0);
    setup.setAttribute ("audioDeviceBufferSize", 256);
    setup.setAttribute ("audioDeviceInChans", "10");
    auto* midi = setup.createNewChildElement ("MIDIINPUT");
    midi->setAttribute ("name", juce::String::fromUTF8 ("Pedal \xc3\xa9"));
    midi->setAttribute ("identifier", "20-0");

    juce::StringPairArray values;
    values.set ("audioSetup", setup.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    values.set ("shouldMuteInput", "0");
    values.set ("filterState", hostState (p).toBase64Encoding());
    values.set ("windowX", "120");
    values.set ("windowY", "80");
    writeText (target, "program-settings", ZeSettingsFile::toText (values));

    // The largest state a program stores, and a value of text beyond ASCII (as written by hand, or
    // by another program: raw, no entity) up to the most a settings file may be.
    values.set ("filterState", stateAtTheBound().toBase64Encoding());
    writeText (target, "state-at-the-bound", ZeSettingsFile::toText (values));
    const juce::String before ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"lastStateFile\" val=\"");
    const juce::String after ("\"/>\n</PROPERTIES>\n");
    const auto room = (int) ZeSettingsFile::maximumFileSize - (int) (before.getNumBytesAsUTF8() + after.getNumBytesAsUTF8());
    writeText (target, "non-ascii-at-the-bound",
               before + juce::String::repeatedString (juce::String::fromUTF8 ("\xe6\xbc\xa2"), room / 3)
                   + juce::String::repeatedString ("x", room % 3) + after);

    // Within the length the search mutates: the same without the processor state, then the kinds
    // of file that must be set aside, nested or cut short well within that length.
    values.remove ("filterState");
    const auto small = ZeSettingsFile::toText (values);
    writeText (target, "small-settings", small);
    writeText (target, "truncated", small.substring (0, small.length() / 2));

    const juce::String header ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n");
    writeText (target, "nested-past-limit",
               header + "<PROPERTIES><VALUE name=\"audioSetup\">" + nestedElements (70) + "</VALUE></PROPERTIES>");
    writeText (target, "nested-as-text",
               header + "<PROPERTIES><VALUE name=\"audioSetup\" val=\""
                   + nestedElements (70).replace ("<", "&lt;").replace (">", "&gt;") + "\"/></PROPERTIES>");
    writeText (target, "text-and-markup",
               header + "<PROPERTIES><VALUE name=\"lastStateFile\" val=\"/a&lt;b&gt;/c &amp; d&#10;&#233;\"/>"
                        "<VALUE name=\"windowX\"><![CDATA[12]]></VALUE><VALUE name=\"\" val=\"unnamed\"/>"
                        "<VALUE name=\"windowX\" val=\"-5\"/><!-- comment --><OTHER/></PROPERTIES>");
    writeText (target, "document-type",
               "<!DOCTYPE PROPERTIES [<!ENTITY a \"<A>&a;</A>\">]>\n<PROPERTIES><VALUE name=\"audioSetup\">&a;</VALUE></PROPERTIES>");
    writeText (target, "other-root", header + "<properties><VALUE name=\"windowX\" val=\"1\"/></properties>");

    // JUCE's binary form of the same format, which this program never writes.
    juce::MemoryOutputStream binary;
    binary.write ("PROP", 4);
    binary.writeInt (1);
    binary.writeString ("windowX");
    binary.writeString ("1");
    writeBlock (target, "binary-form", binary.getMemoryBlock());
    // An empty file, which the program reads as no settings.
    if (corpusRoot.getChildFile (target).getChildFile ("empty").create().failed())
    {
        std::cerr << "cannot write the empty settings seed" << std::endl;
        std::exit (1);
    }
}

void writeImpulseResponseSeeds()
{
    using namespace oddresponses;
    const juce::String target ("impulse_response");
    write (target, "factory-" + juce::String (factoryIrFiles[0]), factoryIrData[0], (size_t) factoryIrSizes[0]);

    // Every odd file the tests drive through the cabinet's paths (the pipe is no file's content),
    // but the metadata of megabytes: small ones of the same shapes follow, for the search to grow.
    for (const auto& odd : table())
        if (! odd.isPipe && odd.bytes.getSize() <= 200 * 1024)
            writeBlock (target, "odd-" + safeName (odd.name), odd.bytes);

    // Small files within the length the search mutates: every sample size, layout and format the
    // cabinet reads.
    for (const auto& format : formats())
        writeBlock (target, juce::String ("small-") + format.name, format.bytes);

    // Metadata chunks before the data (a list of texts, a sampler chunk, cue points, an odd-length
    // chunk and its pad byte), each of the length it states.
    juce::MemoryOutputStream info;
    info.write ("INFO", 4);
    info << chunk ("INAM", juce::MemoryBlock ("Cab 4x12", 9));
    juce::MemoryOutputStream cue;
    cue.writeInt (1);
    cue.writeInt (1);
    cue.writeInt (0);
    cue.write ("data", 4);
    cue.writeInt (0);
    cue.writeInt (0);
    cue.writeInt (10);
    const auto response = decaying (200);
    writeBlock (target, "small-metadata",
                riff ("RIFF", { fmtChunk (1, 1, 48000, 24), chunk ("LIST", info.getMemoryBlock()), chunk ("smpl", juce::MemoryBlock (36, true)),
                                  chunk ("cue ", cue.getMemoryBlock()), chunk ("odd ", juce::MemoryBlock ("abc", 3)),
                                  chunk ("data", encoded (response, 1, 24, false)) }));

    // The shapes of metadata that once reached the framework's parsers, small: deep XML in an iXML
    // and an axml chunk, XML of many attribute names, cue labels whose lengths read 0xffffffff.
    writeBlock (target, "meta-deep-ixml", withMetadata (chunk ("iXML", nestedXml (600))).bytes());
    writeBlock (target, "meta-deep-axml", withMetadata (chunk ("axml", nestedXml (600))).bytes());
    writeBlock (target, "meta-many-attributes", withMetadata (chunk ("iXML", xmlOfManyAttributes (200))).bytes());
    writeBlock (target, "meta-huge-labels", withMetadata (chunk ("LIST", labelsOfHugeLength (200))).bytes());
}

//==================================================================================================
// OSC's padded strings and big-endian numbers.
struct OscPacket
{
    OscPacket& text (const juce::String& s)
    {
        out.write (s.toRawUTF8(), s.getNumBytesAsUTF8());
        out.writeRepeatedByte (0, (size_t) (4 - (int) (s.getNumBytesAsUTF8() % 4)));
        return *this;
    }
    OscPacket& int32 (juce::int32 v)
    {
        out.writeIntBigEndian (v);
        return *this;
    }
    OscPacket& float32 (float v)
    {
        out.writeFloatBigEndian (v);
        return *this;
    }
    OscPacket& raw (const juce::MemoryBlock& b)
    {
        out << b;
        return *this;
    }
    OscPacket& blob (const juce::MemoryBlock& b)
    {
        int32 ((juce::int32) b.getSize());
        out << b;
        out.writeRepeatedByte (0, (size_t) ((4 - (int) (b.getSize() % 4)) % 4));
        return *this;
    }
    juce::MemoryBlock get() const { return out.getMemoryBlock(); }

    juce::MemoryOutputStream out;
};

void writeOscSeeds (ZePluginAudioProcessor& p)
{
    const juce::String target ("osc");
    juce::StringArray dictionary { "\",\"", "\",i\"", "\",f\"", "\",s\"", "\",b\"", "\",r\"", "\"#bundle\"", "\"/VARDO/\"" };

    for (int i = 0; i < p.oscAddresses.size(); ++i)
    {
        const auto& address = p.oscAddresses[i];
        const auto name = safeName (StageAction::keys[i]);
        writeBlock (target, name + "-no-arguments", OscPacket().text (address).text (",").get());
        writeBlock (target, name + "-int", OscPacket().text (address).text (",i").int32 (1).get());
        writeBlock (target, name + "-float", OscPacket().text (address).text (",f").float32 (1.0f).get());
        dictionary.add ("\"" + address + "\"");
    }

    const auto message = OscPacket().text (p.oscAddresses[0]).text (",").get();
    writeBlock (target, "bundle", OscPacket().text ("#bundle").int32 (0).int32 (1).int32 ((juce::int32) message.getSize()).raw (message).get());
    writeBlock (target, "every-type",
                OscPacket().text (p.oscAddresses[10]).text (",ifsbr").int32 (-7).float32 (0.5f).text ("text")
                    .blob (juce::MemoryBlock ("abcde", 5)).int32 (0x11223344).get());
    writeBlock (target, "wildcard", OscPacket().text ("/VARDO/*").text (",").get());
    writeBlock (target, "no-type-tags", OscPacket().text (p.oscAddresses[1]).get());

    const auto text = dictionary.joinIntoString ("\n") + "\n";
    corpusRoot.getChildFile ("osc.dict").replaceWithText (text);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: vardo_fuzz_seeds <corpus folder>" << std::endl;
        return 2;
    }

    corpusRoot = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    fuzzsupport::startUp();
    auto& p = fuzzsupport::processor();

    writeAmpModelSeeds();
    writeStageModeSeeds();
    writeOscSeeds (p);
    writeMidiSeeds (p);
    writeFilterStateSeeds (p);
    writeSettingsFileSeeds (p);
    writePresetStateSeeds (p);
    writeImpulseResponseSeeds();
    return 0;
}
