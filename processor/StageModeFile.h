#pragma once

#include <juce_core/juce_core.h>

#include "processor/StageAction.h"

#include <optional>
#include <vector>

// The content of StageMode.json: reading, checking, completing files of older versions and
// writing it back in the product's own layout (multi-line JSON, two-space indentation, CR LF line
// ends, nothing after the final brace). Every lookup checks that the objects on its way are
// objects, so a hand-edited file can never make a lookup or an edit dereference something else.
class StageModeFile
{
public:
    static constexpr int sceneCount = 64;
    static constexpr int slotCount = 6;

    // The keys of a complete set-up: the three top-level members, one MIDI and one OSC text per
    // stage action, the scenes, and the 13 members of each scene.
    static constexpr int productKeyCount = 3 + 2 * StageAction::count + sceneCount + sceneCount * (1 + 2 * slotCount);

    // The bounds of a file the product reads, which are also the bounds of every file it writes:
    // a change that would take the file past them is refused (see isWithinBounds).
    // The product's file takes 27.6 kB and 939 keys; with each of its 448 names at
    // maximumNameLength characters of the widest kind (six bytes, a control character's escape)
    // it takes 0.4 MB, so only content of the player's own or of a later version comes near the
    // size. Earlier versions read files of up to 4,096 keys and completed them with up to all of
    // the product's own keys: every file they wrote from one they read is within maximumKeys.
    static constexpr size_t maximumFileSize = 2 << 20;
    static constexpr int maximumKeys = 4096 + productKeyCount;

    // The longest scene or slot name, in characters: a song or set title fits many times over. A
    // longer name typed, pasted or set through setSceneName / setSlotName is cut to this.
    static constexpr int maximumNameLength = 128;
    static juce::String boundedName (const juce::String& name);

    // True when a text is within the reader's bounds: at most maximumFileSize bytes as UTF-8, at
    // most maximumKeys object keys, arrays and objects nested at most 64 deep. Linear in the size
    // of the text. Every text the product writes passes it, or is not written.
    static bool isWithinBounds (const juce::String& text);

    // The JSON value of a text; void when the text is not JSON or not within the bounds above.
    // Characters above U+FFFF, which older files store as two escapes, come back as one character;
    // a character no text can hold (beyond U+10FFFF, from bytes that are not UTF-8) comes back
    // as U+FFFD. Takes time linear in the size of the text.
    static juce::var parse (const juce::String& text);

    // True when the top level, "MIDI", "OSC", "scenes" and "scene_1" to "scene_64" are objects.
    static bool hasValidShape (const juce::var& data);

    // What a file's text gives the session.
    struct Reading
    {
        // A complete stage set-up (hasValidShape) when `usable`; void otherwise.
        juce::var data;
        // False for a text that parse refuses, or whose top level is not an object: nothing in it
        // can be told apart from damage, so the file is kept aside whole.
        bool usable = false;
        // Parts filled from the defaults, and migration steps applied.
        int repairs = 0;
        int migrationSteps = 0;

        // The completed set-up differs from the file and is written back.
        bool isCompleted() const noexcept { return usable && (repairs > 0 || migrationSteps > 0); }
    };

    // Reads the text of a StageMode.json: parses it, fills what is missing or damaged from the
    // defaults (repair) and completes an older file (migrate). Touches no file: the caller writes
    // the completed set-up back, or keeps an unusable file aside. Needs no processor.
    static Reading read (const juce::String& text);
    // The same for the file: not usable when it is not a regular file, cannot be read or is bigger
    // than maximumFileSize, which is found before it is read whole.
    static Reading read (const juce::File& file);

    // Fills from the defaults whatever a hand-edited or cut-off file lost, keeping everything
    // else: a "MIDI" or "OSC" map that is missing or not an object (whole), "scenes" that is not
    // an object (all scenes), a scene that is missing or not an object, and a member of a scene
    // that is missing or not text (a finite number reads as its text and stays). A repaired
    // object gets its members in the product's order, the player's extra members after them.
    // Single actions missing from a map stay missing: they read as no MIDI message and the bare
    // "/VARDO" address. Needs a top level that is an object. Returns how many parts it filled.
    static int repair (juce::var& data);

    // A fresh copy of the default content that every deliverable carries.
    static juce::var makeDefault();
    static const char* getDefaultFileData() noexcept;
    static int getDefaultFileSize() noexcept;

    // Completes a file written before the chorus and phaser actions (step 1) or before the
    // dynamic-control and tap-tempo actions (step 2) existed. Needs a valid shape. Returns how many
    // steps it applied.
    static int migrate (juce::var& data);

    // The text the file is saved as: the framework's multi-line layout (two-space indentation, CR
    // LF line ends), every character beyond ASCII as UTF-8. Escaped: the quotation mark, the
    // backslash, the control characters (as \b, \t, \n, \f, \r or \u00XX) and a surrogate
    // without its partner (as \uXXXX), so the text is valid JSON that every version reads back
    // as the same value, the earlier ones included.
    static juce::String toText (const juce::var& data);

    // Replaces the whole file with `bytes` (ZeFileWrite), creating the folder when missing. A file
    // or folder marked read-only is left alone. False when the old file is still in place.
    static bool write (const juce::File& file, const void* bytes, size_t size);

    // One change of a set-up as the player makes it: a member of a scene (0 to 63), or the MIDI
    // text of a stage action (scene midiMap). Changes are kept in this form rather than as whole
    // set-ups, so that each can be made again on the file as another instance left it.
    struct Edit
    {
        static constexpr int midiMap = -1;

        int scene;
        juce::Identifier key;
        juce::String text;

        bool isOfSameMember (const Edit& other) const noexcept { return scene == other.scene && key == other.key; }
    };
    using Edits = std::vector<Edit>;

    // Makes the edit, appending the member when it is missing. False, and nothing changed, when
    // the scene or the map is not an object. What the member held before goes to `previous` (none
    // when there was no member), for undo.
    static bool apply (juce::var& data, const Edit& edit, std::optional<juce::var>* previous = nullptr);
    // Puts the member back as apply found it.
    static void undo (juce::var& data, const Edit& edit, const std::optional<juce::var>& previous);

    // Lookups: null or empty when anything on the way is missing or not an object.
    static juce::DynamicObject* getObject (const juce::var& parent, const juce::Identifier& key);
    static juce::DynamicObject* getScene (const juce::var& data, int sceneIndex);
    static juce::String getText (juce::DynamicObject* object, const juce::Identifier& key);

    static juce::String sceneKey (int sceneIndex);      // "scene_" + (index + 1)
    static juce::String slotNameKey (int slotIndex);    // "slot_" + (index + 1) + "_name"
    static juce::String slotPresetKey (int slotIndex);  // "slot_" + (index + 1) + "_preset"
};
