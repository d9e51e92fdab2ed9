#include "processor/ZePresetBlock.h"

#include "processor/ZeFileWrite.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Well-formed UTF-8 up to the first zero byte, where the framework's text ends. Encoded
// surrogates pass: the framework writes a lone one as it is, and its reader steps over them
// correctly.
bool isWellFormedUtf8 (const unsigned char* text, size_t size) noexcept
{
    size_t i = 0;
    while (i < size && text[i] != 0)
    {
        const unsigned lead = text[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        juce::uint32 smallest = 0;
        if (lead >= 0xc2 && lead <= 0xdf)
            extra = 1, smallest = 0x80;
        else if (lead >= 0xe0 && lead <= 0xef)
            extra = 2, smallest = 0x800;
        else if (lead >= 0xf0 && lead <= 0xf4)
            extra = 3, smallest = 0x10000;
        else
            return false;

        if (extra >= size - i)
            return false;

        juce::uint32 codePoint = lead & (0x3fu >> extra);
        for (size_t k = 1; k <= extra; ++k)
        {
            const unsigned next = text[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3f);
        }

        if (codePoint < smallest || codePoint > 0x10ffff)
            return false;

        i += extra + 1;
    }

    return true;
}

// The framework's XML parser descends one call per nested element and also accepts a document
// type, whose entities can expand to markup. The text of a block goes to it only when it is XML
// of the plain kind the product writes: an optional declaration, comments, one root element,
// elements whose names and attribute names are ASCII, quoted attribute values without '<', the
// predefined entities and character references only, character data, and at most
// maximumDepth levels. Anything else (a document type above all) makes the block unreadable. The
// walk is the parser's own, token for token, so it stops wherever the parser would go deeper.
class PlainXmlCheck
{
public:
    static constexpr int maximumDepth = 64;

    PlainXmlCheck (const unsigned char* t, size_t n) : text (t), size (n)
    {
        // The framework's text ends at the first zero byte.
        for (size_t i = 0; i < n; ++i)
            if (text[i] == 0)
            {
                size = i;
                break;
            }
    }

    bool isPlain()
    {
        // Before the root: white space, the declaration or other processing instructions, comments.
        for (;;)
        {
            skipWhiteSpace();
            if (startsWith ("<?"))
            {
                if (! skipPast ("?>", 2))
                    return false;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", 4))
                    return false;
            }
            else
            {
                break;
            }
        }

        // Whatever follows the root element is never read.
        return element (1);
    }

private:
    static bool isNameStart (unsigned char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    static bool isNameChar (unsigned char c) noexcept
    {
        return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    }

    static bool isWhiteSpace (unsigned char c) noexcept { return c == ' ' || (c >= 9 && c <= 13); }

    bool atEnd() const noexcept { return position >= size; }
    unsigned char peek (size_t ahead = 0) const noexcept { return position + ahead < size ? text[position + ahead] : 0; }

    bool startsWith (const char* s) const noexcept
    {
        const auto length = std::strlen (s);
        return size - position >= length && std::memcmp (text + position, s, length) == 0;
    }

    // Moves past the first `marker` that starts at least `skip` bytes on.
    bool skipPast (const char* marker, size_t skip) noexcept
    {
        const auto length = std::strlen (marker);
        for (auto i = position + skip; i + length <= size; ++i)
            if (std::memcmp (text + i, marker, length) == 0)
            {
                position = i + length;
                return true;
            }
        return false;
    }

    void skipWhiteSpace() noexcept
    {
        while (! atEnd() && isWhiteSpace (text[position]))
            ++position;
    }

    bool name (size_t& start, size_t& length) noexcept
    {
        if (atEnd() || ! isNameStart (text[position]))
            return false;

        start = position;
        while (! atEnd() && isNameChar (text[position]))
            ++position;
        length = position - start;
        return true;
    }

    // "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#" up to 12 digits ";" or "&#x" up to 8 hex digits ";".
    bool entity() noexcept
    {
        for (const char* e : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
            if (startsWith (e))
            {
                position += std::strlen (e);
                return true;
            }

        if (! startsWith ("&#"))
            return false;

        position += 2;
        const bool hex = peek() == 'x';
        if (hex)
            ++position;

        size_t digits = 0;
        while (! atEnd() && text[position] != ';')
        {
            const auto c = text[position];
            const bool isDigit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
            if (! isDigit || ++digits > (hex ? 8u : 12u))
                return false;
            ++position;
        }

        if (atEnd() || digits == 0)
            return false;

        ++position;
        return true;
    }

    bool attributeValue() noexcept
    {
        const auto quote = peek();
        if (quote != '"' && quote != '\'')
            return false;

        ++position;
        while (! atEnd())
        {
            const auto c = text[position];
            if (c == quote)
            {
                ++position;
                return true;
            }
            if (c == '<')
                return false;
            if (c == '&')
            {
                if (! entity())
                    return false;
                continue;
            }
            ++position;
        }
        return false;
    }

    // An element starting at '<', at nesting level `depth`, up to and including its end tag.
    bool element (int depth)
    {
        if (depth > maximumDepth || peek() != '<')
            return false;

        ++position;
        size_t nameStart = 0, nameLength = 0;
        if (! name (nameStart, nameLength))
            return false;

        for (;;)
        {
            skipWhiteSpace();
            if (startsWith ("/>"))
            {
                position += 2;
                return true;
            }
            if (peek() == '>')
            {
                ++position;
                break;
            }

            size_t attributeStart = 0, attributeLength = 0;
            if (! name (attributeStart, attributeLength))
                return false;
            skipWhiteSpace();
            if (peek() != '=')
                return false;
            ++position;
            skipWhiteSpace();
            if (! attributeValue())
                return false;
        }

        // Content, up to the end tag.
        for (;;)
        {
            if (atEnd())
                return false;

            const auto c = text[position];
            if (c == '&')
            {
                if (! entity())
                    return false;
            }
            else if (c != '<')
            {
                ++position;
            }
            else if (startsWith ("</"))
            {
                position += 2;
                size_t endStart = 0, endLength = 0;
                if (! name (endStart, endLength) || endLength != nameLength
                    || std::memcmp (text + endStart, text + nameStart, nameLength) != 0)
                    return false;
                skipWhiteSpace();
                if (peek() != '>')
                    return false;
                ++position;
                return true;
            }
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", 4))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>", 9))
                    return false;
            }
            else if (! element (depth + 1))
            {
                return false;
            }
        }
    }

    const unsigned char* text;
    size_t size;
    size_t position = 0;
};

// XML forbids an element to repeat an attribute; the framework's parser keeps both, and the
// parameter tree takes its value from one while a later save writes the other.
bool hasUniqueAttributes (const juce::XmlElement& root)
{
    std::vector<const juce::XmlElement*> pending { &root };
    std::vector<juce::String> names;
    while (! pending.empty())
    {
        const auto* element = pending.back();
        pending.pop_back();

        names.clear();
        for (int i = 0; i < element->getNumAttributes(); ++i)
            names.push_back (element->getAttributeName (i));
        std::sort (names.begin(), names.end());
        if (std::adjacent_find (names.begin(), names.end()) != names.end())
            return false;

        for (const auto* child : element->getChildIterator())
            pending.push_back (child);
    }
    return true;
}
} // namespace

bool ZePresetBlock::isPlainXmlText (const void* text, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (text);
    return isWellFormedUtf8 (bytes, size) && PlainXmlCheck (bytes, size).isPlain();
}

std::unique_ptr<juce::XmlElement> ZePresetBlock::read (const void* data, size_t size)
{
    // The framework's reader takes the size as int; a block beyond that is no preset block.
    if (data == nullptr || size > (size_t) std::numeric_limits<int>::max())
        return {};

    // The framework's reader hands the text (as far as the stated length and the bytes present
    // go) to its XML parser unchecked: the parser steps past the end of a text that is not UTF-8,
    // and runs out of stack on deeply nested elements. The product never writes such a block.
    if (size > 8)
    {
        const auto* bytes = static_cast<const unsigned char*> (data);
        const auto stated = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
        const auto length = std::min (size - 8, stated);
        if (! isPlainXmlText (bytes + 8, length))
            return {};
    }

    auto state = juce::AudioProcessor::getXmlFromBinary (data, (int) size);
    // Exactly the tree's type: the framework's own tag test ignores case.
    if (state == nullptr || state->getTagName() != rootTag || ! hasUniqueAttributes (*state))
        return {};

    return state;
}

std::unique_ptr<juce::XmlElement> ZePresetBlock::read (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (file == juce::File() || ! file.existsAsFile() || ! file.loadFileAsData (bytes))
        return {};

    return read (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock ZePresetBlock::write (const juce::XmlElement& state)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (state, block);
    return block;
}

juce::Result ZePresetBlock::writeFile (const juce::File& target, const juce::MemoryBlock& block)
{
    return ZeFileWrite::replace (target, block.getData(), block.getSize());
}

juce::XmlElement* ZePresetBlock::findParameter (juce::XmlElement& state, const juce::String& id)
{
    for (auto* child : state.getChildWithTagNameIterator ("PARAM"))
        if (child->getStringAttribute ("id") == id)
            return child;

    return nullptr;
}

void ZePresetBlock::setParameterValue (juce::XmlElement& state, const juce::String& id, float value)
{
    auto* parameter = findParameter (state, id);
    if (parameter == nullptr)
    {
        parameter = state.createNewChildElement ("PARAM");
        parameter->setAttribute ("id", id);
    }

    // As a double, the text reads back as exactly this float.
    parameter->setAttribute ("value", (double) value);
}

ZePresetBlock::ParameterIndex::ParameterIndex (juce::XmlElement& state)
{
    for (auto* child : state.getChildWithTagNameIterator ("PARAM"))
        entries.emplace_back (child->getStringAttribute ("id"), child);

    std::stable_sort (entries.begin(), entries.end(),
                      [] (const auto& a, const auto& b) { return a.first.compare (b.first) < 0; });
}

juce::XmlElement* ZePresetBlock::ParameterIndex::find (const juce::String& id) const
{
    const auto found = std::lower_bound (entries.begin(), entries.end(), id,
                                         [] (const auto& entry, const juce::String& key) { return entry.first.compare (key) < 0; });
    return found != entries.end() && found->first == id ? found->second : nullptr;
}

bool ZePresetBlock::hasUsableValue (const juce::XmlElement& parameter)
{
    if (! parameter.hasAttribute ("value"))
        return false;

    const double value = parameter.getDoubleAttribute ("value");
    return std::isfinite (value) && std::abs (value) <= (double) std::numeric_limits<float>::max();
}

void ZePresetBlock::addMissingParameters (juce::XmlElement& state, const juce::AudioProcessor& processor)
{
    const auto byText = [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; };

    std::vector<juce::String> hostOrder;
    for (auto* parameter : processor.getParameters())
        if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
            hostOrder.push_back (ranged->paramID);
    auto parameterIds = hostOrder;
    std::sort (parameterIds.begin(), parameterIds.end(), byText);

    std::vector<juce::String> kept;
    for (auto* child = state.getFirstChildElement(); child != nullptr;)
    {
        auto* const next = child->getNextElement();
        const auto id = child->getStringAttribute ("id");
        const bool isParam = child->hasTagName ("PARAM");

        if (std::binary_search (parameterIds.begin(), parameterIds.end(), id, byText))
        {
            const auto place = std::lower_bound (kept.begin(), kept.end(), id, byText);
            if (! isParam || (place != kept.end() && *place == id))
            {
                state.removeChildElement (child, true);
                child = next;
                continue;
            }
            kept.insert (place, id);
        }

        if (isParam && child->hasAttribute ("value") && ! hasUsableValue (*child))
            child->removeAttribute ("value");

        child = next;
    }

    for (const auto& id : hostOrder)
        if (! std::binary_search (kept.begin(), kept.end(), id, byText))
            state.createNewChildElement ("PARAM")->setAttribute ("id", id);
}
