#include "processor/StageModeFile.h"

#include "dsp/ZeRegularFile.h"
#include "processor/ZeFileWrite.h"

#include <VardoResources.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
bool isHighSurrogate (juce::juce_wchar c) noexcept { return c >= 0xd800 && c <= 0xdbff; }
bool isLowSurrogate (juce::juce_wchar c) noexcept { return c >= 0xdc00 && c <= 0xdfff; }

// The framework's reader turns each \u escape into a character of its own, so a character above
// U+FFFF (written as a surrogate pair) would come back as two broken halves.
juce::String joinSurrogatePairs (const juce::String& text)
{
    bool hasSurrogate = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (isHighSurrogate (p.getAndAdvance()))
            hasSurrogate = true;

    if (! hasSurrogate)
        return text;

    // Appended to a stream: the framework's strings copy themselves whole on every append.
    juce::MemoryOutputStream joined ((size_t) text.getNumBytesAsUTF8() + 1);
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        auto c = p.getAndAdvance();
        if (isHighSurrogate (c) && isLowSurrogate (*p))
            c = 0x10000 + ((c - 0xd800) << 10) + (p.getAndAdvance() - 0xdc00);
        joined.appendUTF8Char (c);
    }
    return joined.toUTF8();
}

// The framework decodes bytes that are not UTF-8 as they come, up to U+1FFFFF; no JSON text can
// hold a character beyond U+10FFFF, so such a character would not save as itself.
juce::String withUnicodeCharactersOnly (const juce::String& text)
{
    bool hasOther = false;
    for (auto p = text.getCharPointer(); ! p.isEmpty() && ! hasOther;)
        hasOther = p.getAndAdvance() > 0x10ffff;

    if (! hasOther)
        return text;

    juce::MemoryOutputStream replaced ((size_t) text.getNumBytesAsUTF8() + 1);
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        replaced.appendUTF8Char (c > 0x10ffff ? 0xfffd : c);
    }
    return replaced.toUTF8();
}

void joinSurrogatePairsIn (juce::var& value)
{
    if (value.isString())
    {
        value = joinSurrogatePairs (value.toString());
    }
    else if (auto* object = value.getDynamicObject())
    {
        auto& properties = object->getProperties();
        for (int i = 0; i < properties.size(); ++i)
            if (auto* member = properties.getVarPointerAt (i))
                joinSurrogatePairsIn (*member);
    }
    else if (auto* array = value.getArray())
    {
        for (auto& element : *array)
            joinSurrogatePairsIn (element);
    }
}

// The framework's JSON parser descends one call per nested array or object, and so do the
// product's own walks over the value: a file nesting deep enough would take the host down at
// every start. No stage-mode file nests deeper than 3.
// The parser also costs time in the square of the number of keys: it keeps an object's members in
// a list that it searches for every key it reads, and makes every key a name in the framework's
// global pool, one sorted array that each new name is inserted into (100,000 keys at the top
// level: 2 s). A text with more keys than maximumKeys is not parsed.
// Strings are skipped as the parser reads them (double or single quotes, a backslash taking the
// next character with it). A key is a string in double quotes after an object's opening brace or
// a comma inside it, which is where the parser reads one; where the parser would fail earlier,
// and after the top-level value, which it never reads, counting only errs on the safe side.
constexpr int maximumNesting = 64;

bool isTextWithinBounds (const juce::String& text)
{
    const auto* bytes = text.toRawUTF8();
    const auto size = text.getNumBytesAsUTF8();
    if (size > StageModeFile::maximumFileSize)
        return false;

    // The open arrays and objects, innermost last; every structural character is ASCII, and
    // the bytes of a character beyond ASCII never are.
    std::vector<char> open;
    char previous = 0; // the last of { } [ ] , : or a whole string ('s')
    char quote = 0;
    int keys = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const char c = bytes[i];
        if (quote != 0)
        {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0, previous = 's';
            continue;
        }

        switch (c)
        {
            case '"':
                if (! open.empty() && open.back() == '{' && (previous == '{' || previous == ',') && ++keys > StageModeFile::maximumKeys)
                    return false;
                quote = c;
                break;
            case '\'':
                quote = c;
                break;
            case '{':
            case '[':
                if ((int) open.size() == maximumNesting)
                    return false;
                open.push_back (c);
                previous = c;
                break;
            case '}':
            case ']':
                if (! open.empty())
                    open.pop_back();
                previous = c;
                break;
            case ',':
            case ':':
                previous = c;
                break;
            default:
                break;
        }
    }
    return true;
}

// Scene members are text; a number (a name typed without quotes) reads as its text. Not a number
// too large for a double ("1e999"): the file stores it as null, which is no text.
bool holdsText (const juce::var* member)
{
    return member != nullptr
           && (member->isString() || member->isInt() || member->isInt64()
               || (member->isDouble() && std::isfinite (static_cast<double> (*member))));
}

// Names looked up on every load, made once: each juce::Identifier made from text is a search of the
// framework's string pool, and a load looks up some thousand of them.
const juce::Identifier& scenesId() { static const juce::Identifier id ("scenes"); return id; }
const juce::Identifier& midiId() { static const juce::Identifier id ("MIDI"); return id; }
const juce::Identifier& oscId() { static const juce::Identifier id ("OSC"); return id; }

const juce::Array<juce::Identifier>& topMemberIds()
{
    static const juce::Array<juce::Identifier> ids { midiId(), oscId(), scenesId() };
    return ids;
}

const juce::Array<juce::Identifier>& sceneIds()
{
    static const auto ids = []
    {
        juce::Array<juce::Identifier> made;
        for (int s = 0; s < StageModeFile::sceneCount; ++s)
            made.add (StageModeFile::sceneKey (s));
        return made;
    }();
    return ids;
}

// The members of a scene in the product's order.
const juce::Array<juce::Identifier>& sceneMemberIds()
{
    static const auto ids = []
    {
        juce::Array<juce::Identifier> made { "name" };
        for (int m = 0; m < StageModeFile::slotCount; ++m)
        {
            made.add (StageModeFile::slotNameKey (m));
            made.add (StageModeFile::slotPresetKey (m));
        }
        return made;
    }();
    return ids;
}

// The product's own StageMode.json, read once: every file that cannot be used falls back on it,
// and reading the 27 kB text costs many times what copying the result does. Never edited.
const juce::var& defaultContent()
{
    static const juce::var content = StageModeFile::parse (juce::String::fromUTF8 (StageModeFile::getDefaultFileData(),
                                                                                   StageModeFile::getDefaultFileSize()));
    return content;
}

// The member named `key`, looked for first where the product writes it: its files hold the scenes
// and their members in order, and a search by name among 64 scenes compares up to 64 names.
template <typename Members>
auto findMember (Members& members, int expectedPosition, const juce::Identifier& key) -> decltype (members.getVarPointer (key))
{
    if (expectedPosition < members.size() && members.getName (expectedPosition) == key)
        return members.getVarPointerAt (expectedPosition);
    return members.getVarPointer (key);
}

// `kept` rebuilt with `keys` in order, each taken from `kept` when `keep` accepts it and from the
// defaults otherwise, then every other member of `kept` as it was. Counts the members filled.
// The defaults hold exactly `keys`, in order: the result starts as a copy of them, so each member
// is put in its place rather than added by a search through the names already there (for 64
// scenes, two thousand comparisons).
juce::var rebuilt (juce::DynamicObject& kept, juce::DynamicObject& defaults, const juce::Array<juce::Identifier>& keys,
                   const std::function<bool (const juce::var*)>& keep, int& filled)
{
    auto* result = new juce::DynamicObject (defaults);
    auto& slots = result->getProperties();
    const auto& members = kept.getProperties();

    for (int k = 0; k < keys.size(); ++k)
    {
        const auto& key = keys.getReference (k);
        const auto* member = findMember (members, k, key);
        auto* slot = findMember (slots, k, key);
        if (slot == nullptr)
        {
            jassertfalse; // the defaults lack a member they always have
            continue;
        }

        if (keep (member))
        {
            *slot = *member;
        }
        else
        {
            // A copy of its own: the defaults are shared and never edited.
            *slot = slot->clone();
            ++filled;
        }
    }

    for (int i = 0; i < members.size(); ++i)
    {
        const auto name = members.getName (i);
        const bool inOrder = i < keys.size() && keys.getReference (i) == name;
        if (! inOrder && ! keys.contains (name))
            result->setProperty (name, members.getValueAt (i));
    }

    return juce::var (result);
}

// The framework's own writer escapes every character beyond ASCII, six bytes for each (twelve
// above U+FFFF): a file of names in other scripts then grows by half or more at every save,
// past the bounds it was read within. Written here as UTF-8 instead, in the framework's layout.
void writeJsonString (juce::MemoryOutputStream& out, const juce::String& text)
{
    out << '"';
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        switch (c)
        {
            case '"':  out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\b': out << "\\b"; break;
            case '\f': out << "\\f"; break;
            case '\n': out << "\\n"; break;
            case '\r': out << "\\r"; break;
            case '\t': out << "\\t"; break;
            default:
                // A lone surrogate has no UTF-8 form; its escape reads back as itself.
                if (c < 0x20 || isHighSurrogate (c) || isLowSurrogate (c))
                    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                else
                    out.appendUTF8Char (c > 0x10ffff ? 0xfffd : c);
                break;
        }
    }
    out << '"';
}

void writeIndent (juce::MemoryOutputStream& out, int indent)
{
    out.writeRepeatedByte (' ', (size_t) indent);
}

// Each member or element on a line of its own, two spaces further in than its container.
void writeJson (juce::MemoryOutputStream& out, const juce::var& value, int indent)
{
    constexpr int step = 2;
    if (value.isString())
    {
        writeJsonString (out, value.toString());
    }
    else if (auto* object = value.getDynamicObject())
    {
        const auto& members = object->getProperties();
        out << '{' << juce::newLine;
        for (int i = 0; i < members.size(); ++i)
        {
            writeIndent (out, indent + step);
            writeJsonString (out, members.getName (i).toString());
            out << ": ";
            writeJson (out, members.getValueAt (i), indent + step);
            if (i < members.size() - 1)
                out << ',';
            out << juce::newLine;
        }
        writeIndent (out, indent);
        out << '}';
    }
    else if (auto* array = value.getArray())
    {
        out << '[';
        if (! array->isEmpty())
        {
            out << juce::newLine;
            for (int i = 0; i < array->size(); ++i)
            {
                writeIndent (out, indent + step);
                writeJson (out, array->getReference (i), indent + step);
                if (i < array->size() - 1)
                    out << ',';
                out << juce::newLine;
            }
            writeIndent (out, indent);
        }
        out << ']';
    }
    else
    {
        // Numbers, true, false and null as the framework writes them.
        out << juce::JSON::toString (value, true);
    }
}

void setMembers (juce::DynamicObject& object, std::initializer_list<std::pair<const char*, const char*>> members)
{
    for (const auto& [key, text] : members)
        object.setProperty (key, text);
}
} // namespace

juce::String StageModeFile::boundedName (const juce::String& name)
{
    return name.length() > maximumNameLength ? name.substring (0, maximumNameLength) : name;
}

bool StageModeFile::isWithinBounds (const juce::String& text)
{
    return isTextWithinBounds (text);
}

juce::var StageModeFile::parse (const juce::String& text)
{
    juce::var data;
    if (! isTextWithinBounds (text) || juce::JSON::parse (withUnicodeCharactersOnly (text), data).failed())
        return {};

    joinSurrogatePairsIn (data);
    return data;
}

bool StageModeFile::hasValidShape (const juce::var& data)
{
    if (data.getDynamicObject() == nullptr || getObject (data, midiId()) == nullptr || getObject (data, oscId()) == nullptr)
        return false;

    for (int s = 0; s < sceneCount; ++s)
        if (getScene (data, s) == nullptr)
            return false;

    return true;
}

StageModeFile::Reading StageModeFile::read (const juce::String& text)
{
    Reading reading;
    auto data = parse (text);
    if (data.getDynamicObject() == nullptr)
        return reading;

    reading.repairs = repair (data);
    reading.migrationSteps = migrate (data);
    reading.usable = true;
    reading.data = data;
    return reading;
}

StageModeFile::Reading StageModeFile::read (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! zeReadRegularFile (file, maximumFileSize, bytes))
        return {};

    return read (juce::MemoryInputStream (bytes, false).readEntireStreamAsString());
}

int StageModeFile::repair (juce::var& data)
{
    auto* top = data.getDynamicObject();
    if (top == nullptr)
        return 0;

    // Read, never edited: what is filled in is cloned from it.
    const auto defaultObject = []() -> juce::DynamicObject& { return *defaultContent().getDynamicObject(); };
    const auto defaultScenes = [&defaultObject]() -> juce::DynamicObject&
    {
        return *defaultObject().getProperties()[scenesId()].getDynamicObject();
    };

    int filled = 0;
    const auto isObject = [] (const juce::var* member) { return member != nullptr && member->getDynamicObject() != nullptr; };

    const auto& topKeys = topMemberIds();
    bool topComplete = true;
    for (const auto& key : topKeys)
        topComplete = topComplete && isObject (top->getProperties().getVarPointer (key));

    if (! topComplete)
    {
        data = rebuilt (*top, defaultObject(), topKeys, isObject, filled);
        top = data.getDynamicObject();
    }

    auto* scenes = top->getProperty (scenesId()).getDynamicObject();
    const auto& sceneKeys = sceneIds();

    bool scenesComplete = true;
    for (int s = 0; s < sceneCount && scenesComplete; ++s)
        scenesComplete = isObject (findMember (scenes->getProperties(), s, sceneKeys.getReference (s)));

    if (! scenesComplete)
    {
        top->setProperty (scenesId(), rebuilt (*scenes, defaultScenes(), sceneKeys, isObject, filled));
        scenes = top->getProperty (scenesId()).getDynamicObject();
    }

    const auto& memberKeys = sceneMemberIds();
    for (int s = 0; s < sceneCount; ++s)
    {
        auto* scene = findMember (scenes->getProperties(), s, sceneKeys.getReference (s))->getDynamicObject();

        bool sceneComplete = true;
        for (int k = 0; k < memberKeys.size() && sceneComplete; ++k)
            sceneComplete = holdsText (findMember (scene->getProperties(), k, memberKeys.getReference (k)));

        if (! sceneComplete)
        {
            auto& defaultScene = *defaultScenes().getProperties()[sceneKeys[s]].getDynamicObject();
            scenes->setProperty (sceneKeys[s], rebuilt (*scene, defaultScene, memberKeys, holdsText, filled));
        }
    }

    return filled;
}

const char* StageModeFile::getDefaultFileData() noexcept { return VardoResources::StageMode_json; }
int StageModeFile::getDefaultFileSize() noexcept { return VardoResources::StageMode_jsonSize; }

juce::var StageModeFile::makeDefault()
{
    // Each caller gets a copy of its own to edit.
    return defaultContent().clone();
}

int StageModeFile::migrate (juce::var& data)
{
    auto* midi = getObject (data, midiId());
    auto* osc = getObject (data, oscId());
    if (midi == nullptr || osc == nullptr)
        return 0;

    int steps = 0;

    if (! midi->hasProperty ("chorus"))
    {
        setMembers (*osc, { { "chorus", "/chorus" }, { "phaser", "/phaser" } });
        setMembers (*midi, { { "chorus", "PC 17" }, { "phaser", "PC 18" } });
        ++steps;
    }

    if (! midi->hasProperty ("dyn_control"))
    {
        setMembers (*osc, { { "dyn_control", "/dyn_control" }, { "tap_tempo", "/tap_tempo" } });
        setMembers (*midi, { { "dyn_control", "PC 19" }, { "tap_tempo", "CC ON 64" } });
        ++steps;
    }

    return steps;
}

juce::String StageModeFile::toText (const juce::var& data)
{
    juce::MemoryOutputStream out;
    writeJson (out, data, 0);
    return out.toUTF8();
}

bool StageModeFile::write (const juce::File& file, const void* bytes, size_t size)
{
    return ZeFileWrite::replace (file, bytes, size).wasOk();
}

namespace
{
juce::DynamicObject* objectEdited (const juce::var& data, const StageModeFile::Edit& edit)
{
    return edit.scene == StageModeFile::Edit::midiMap ? StageModeFile::getObject (data, midiId())
                                                       : StageModeFile::getScene (data, edit.scene);
}
} // namespace

bool StageModeFile::apply (juce::var& data, const Edit& edit, std::optional<juce::var>* previous)
{
    auto* object = objectEdited (data, edit);
    if (object == nullptr)
        return false;

    if (previous != nullptr)
    {
        const auto* member = object->getProperties().getVarPointer (edit.key);
        *previous = member != nullptr ? std::optional<juce::var> (*member) : std::nullopt;
    }
    object->setProperty (edit.key, edit.text);
    return true;
}

void StageModeFile::undo (juce::var& data, const Edit& edit, const std::optional<juce::var>& previous)
{
    if (auto* object = objectEdited (data, edit))
    {
        if (previous.has_value())
            object->setProperty (edit.key, *previous);
        else
            object->removeProperty (edit.key);
    }
}

juce::DynamicObject* StageModeFile::getObject (const juce::var& parent, const juce::Identifier& key)
{
    auto* object = parent.getDynamicObject();
    if (object == nullptr)
        return nullptr;

    if (const auto* member = object->getProperties().getVarPointer (key))
        return member->getDynamicObject();

    return nullptr;
}

juce::DynamicObject* StageModeFile::getScene (const juce::var& data, int sceneIndex)
{
    if (sceneIndex < 0 || sceneIndex >= sceneCount)
        return nullptr;

    if (auto* scenes = getObject (data, scenesId()))
        if (const auto* scene = findMember (scenes->getProperties(), sceneIndex, sceneIds().getReference (sceneIndex)))
            return scene->getDynamicObject();

    return nullptr;
}

juce::String StageModeFile::getText (juce::DynamicObject* object, const juce::Identifier& key)
{
    if (object == nullptr)
        return {};

    const auto* member = object->getProperties().getVarPointer (key);
    if (member == nullptr || member->isObject() || member->isArray() || member->isVoid() || member->isUndefined())
        return {};

    return member->toString();
}

juce::String StageModeFile::sceneKey (int sceneIndex) { return "scene_" + juce::String (sceneIndex + 1); }
juce::String StageModeFile::slotNameKey (int slotIndex) { return "slot_" + juce::String (slotIndex + 1) + "_name"; }
juce::String StageModeFile::slotPresetKey (int slotIndex) { return "slot_" + juce::String (slotIndex + 1) + "_preset"; }
