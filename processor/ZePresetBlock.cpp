#include "processor/ZePresetBlock.h"

#include "dsp/ZeRegularFile.h"
#include "processor/ZeFileWrite.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <string_view>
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
//
// Three shapes cost the framework time in the square of their size, and are bounded here:
// - Every element and attribute name becomes a name in the framework's global pool, one sorted
//   array that each new name is inserted into: many distinct names cost the square of their
//   number (160,000 of them: 0.9 s to parse).
// - Setting an attribute on an element, as saving the state does for every one, searches the
//   element's attributes first: an element of many attributes costs the square of their number.
//   An element has no more attributes than the block has distinct names, so one bound takes
//   care of both: at most maximumOtherNames names besides the nine the product writes (which a
//   save may add, so a block that was read is still read once saved).
// - The parser builds an attribute's value piece by piece, every entity and every run of text
//   between two entities appended to what came before, which the framework's strings copy whole
//   each time: a value of many entities costs the square of its length. maximumCopiedBytes bounds
//   the sum, over every piece of every value, of the value's bytes before it (a value of 19,000
//   entities reaches it; the framework reads such a block in 8 ms). A path of 4096
//   bytes of accented letters, each written as an entity, costs 15 MB, the two paths of a host
//   state 30 MB.
// A repeated attribute is refused too: the parser keeps both, the parameter tree takes its value
// from one while a later save writes the other.
class PlainXmlCheck
{
public:
    static constexpr int maximumDepth = 64;
    static constexpr size_t maximumOtherNames = 64;
    static constexpr size_t maximumCopiedBytes = size_t (1) << 30;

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

    // The number of a name among the distinct names seen so far; false beyond the bound. There
    // are few, the product's own first, so a search through them costs less than hashing.
    bool count (size_t start, size_t length, size_t& number)
    {
        const std::string_view name (reinterpret_cast<const char*> (text + start), length);
        const auto found = std::find (names.begin(), names.end(), name);
        number = (size_t) (found - names.begin());
        if (found != names.end())
            return true;

        if (number >= std::size (productNames) + maximumOtherNames)
            return false;
        names.push_back (name);
        lastElementWithAttribute.push_back (0);
        return true;
    }

    static constexpr std::string_view productNames[] = { "VARDO_STATE", "PARAM", "id", "value", "cab_IRid", "verId",
                                                         "windowWidth", "windowHeight", "activePreset" };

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
        const auto start = position;
        bool inText = false;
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

            // Each entity, and each run of text, is one piece appended to the value so far.
            const bool startsPiece = c == '&' || ! inText;
            if (startsPiece)
            {
                copiedBytes += position - start;
                if (copiedBytes > maximumCopiedBytes)
                    return false;
            }

            if (c == '&')
            {
                if (! entity())
                    return false;
                inText = false;
                continue;
            }
            inText = true;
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
        size_t nameStart = 0, nameLength = 0, number = 0;
        if (! name (nameStart, nameLength) || ! count (nameStart, nameLength, number))
            return false;

        const auto serial = ++elements;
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
            if (! name (attributeStart, attributeLength) || ! count (attributeStart, attributeLength, number))
                return false;
            if (lastElementWithAttribute[number] == serial)
                return false;
            lastElementWithAttribute[number] = serial;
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

    // Distinct names by number, the product's own first; for each, the last element (counted
    // from 1) that had it as an attribute.
    std::vector<std::string_view> names { std::begin (productNames), std::end (productNames) };
    std::vector<size_t> lastElementWithAttribute = std::vector<size_t> (std::size (productNames), 0);
    size_t elements = 0;
    size_t copiedBytes = 0;
};

// "VC2!" read as a little-endian number: the framework's mark of a block.
constexpr int magic = 0x21324356;

// The characters the framework writes as they are; every other ASCII character becomes an entity.
bool isWrittenAsItIs (juce::juce_wchar c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
           || (c > 0 && c < 0x80 && std::strchr (" .,;:-()_+=?!$#@[]/|*%~{}'\\", (int) c) != nullptr);
}

bool isLoneSurrogate (juce::juce_wchar c) noexcept { return c >= 0xd800 && c <= 0xdfff; }

// A text as the framework escapes it, but every Unicode character beyond ASCII as UTF-8. A
// surrogate (which UTF-8 has no form for) and anything beyond U+10FFFF stay entities, which the
// readers take back as they were.
void writeEscaped (juce::MemoryOutputStream& out, const juce::String& text, bool isAttribute)
{
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isWrittenAsItIs (c))
            out.writeByte ((char) c);
        else if (c == '&')
            out << "&amp;";
        else if (c == '"')
            out << "&quot;";
        else if (c == '>')
            out << "&gt;";
        else if (c == '<')
            out << "&lt;";
        else if ((c == '\n' || c == '\r') && ! isAttribute)
            out.writeByte ((char) c);
        else if (c >= 0x80 && c <= 0x10ffff && ! isLoneSurrogate (c))
            out.appendUTF8Char (c);
        else
            out << "&#" << (int) c << ';';
    }
}

void writeElement (juce::MemoryOutputStream& out, const juce::XmlElement& element)
{
    if (element.isTextElement())
    {
        writeEscaped (out, element.getText(), false);
        return;
    }

    out << '<' << element.getTagName();
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        out << ' ' << element.getAttributeName (i) << "=\"";
        writeEscaped (out, element.getAttributeValue (i), true);
        out << '"';
    }

    if (element.getFirstChildElement() == nullptr)
    {
        out << "/>";
        return;
    }

    out << '>';
    for (const auto* child = element.getFirstChildElement(); child != nullptr; child = child->getNextElement())
        writeElement (out, *child);
    out << "</" << element.getTagName() << '>';
}
// A processor's parameter IDs in host order, and where each stands among them sorted: a state's
// children are looked up by search rather than compared with every ID.
class ParameterIds
{
public:
    explicit ParameterIds (const juce::AudioProcessor& processor)
    {
        for (auto* parameter : processor.getParameters())
            if (const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter))
                hostOrder.push_back (ranged->paramID);
        sorted = hostOrder;
        std::sort (sorted.begin(), sorted.end(), byText);
    }

    const std::vector<juce::String>& inHostOrder() const noexcept { return hostOrder; }
    size_t size() const noexcept { return sorted.size(); }

    // The place of `id` among the sorted IDs; -1 for an ID that names no parameter.
    std::ptrdiff_t indexOf (const juce::String& id) const
    {
        const auto found = std::lower_bound (sorted.begin(), sorted.end(), id, byText);
        return found != sorted.end() && *found == id ? found - sorted.begin() : -1;
    }

private:
    static bool byText (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; }

    std::vector<juce::String> hostOrder, sorted;
};

// The children of a state taken off the front, in order, and put back in one go: the element's
// children form a list that removing or appending one walks from its head.
std::vector<std::unique_ptr<juce::XmlElement>> takeChildren (juce::XmlElement& state)
{
    std::vector<std::unique_ptr<juce::XmlElement>> children;
    while (auto* first = state.getFirstChildElement())
    {
        state.removeChildElement (first, false);
        children.emplace_back (first);
    }
    return children;
}

void putBackChildren (juce::XmlElement& state, std::vector<std::unique_ptr<juce::XmlElement>>& children)
{
    for (auto child = children.rbegin(); child != children.rend(); ++child)
        state.prependChildElement (child->release());
}
} // namespace

bool ZePresetBlock::isPlainXmlText (const void* text, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*> (text);
    return isWellFormedUtf8 (bytes, size) && PlainXmlCheck (bytes, size).isPlain();
}

std::unique_ptr<juce::XmlElement> ZePresetBlock::read (const void* data, size_t size)
{
    if (data == nullptr || size > maximumSize)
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
    if (state == nullptr || state->getTagName() != rootTag)
        return {};

    return state;
}

std::unique_ptr<juce::XmlElement> ZePresetBlock::read (const juce::File& file)
{
    juce::MemoryBlock bytes;
    return read (file, bytes);
}

std::unique_ptr<juce::XmlElement> ZePresetBlock::read (const juce::File& file, juce::MemoryBlock& bytes)
{
    if (! zeReadRegularFile (file, maximumSize, bytes))
        return {};

    return read (bytes.getData(), bytes.getSize());
}

juce::MemoryBlock ZePresetBlock::write (const juce::XmlElement& state)
{
    juce::MemoryBlock block;
    {
        juce::MemoryOutputStream out (block, false);
        out.writeInt (magic);
        out.writeInt (0);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
        writeElement (out, state);
        out.writeByte (0);
    }

    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (block.getSize() - 9));
    block.copyFrom (&length, 4, sizeof (length));
    return block;
}

bool ZePresetBlock::isWithinBounds (const juce::MemoryBlock& block)
{
    return block.getSize() > 8 && block.getSize() <= maximumSize
           && isPlainXmlText (static_cast<const char*> (block.getData()) + 8, block.getSize() - 8);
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
    const ParameterIds parameterIds (processor);
    std::vector<char> hasParam (parameterIds.size(), 0);
    std::vector<std::unique_ptr<juce::XmlElement>> kept;
    for (auto& child : takeChildren (state))
    {
        const bool isParam = child->hasTagName ("PARAM");
        const auto index = parameterIds.indexOf (child->getStringAttribute ("id"));
        if (index >= 0)
        {
            if (! isParam || hasParam[(size_t) index] != 0)
                continue;
            hasParam[(size_t) index] = 1;
        }

        if (isParam && child->hasAttribute ("value") && ! hasUsableValue (*child))
            child->removeAttribute ("value");

        kept.push_back (std::move (child));
    }

    for (const auto& id : parameterIds.inHostOrder())
    {
        if (hasParam[(size_t) parameterIds.indexOf (id)] != 0)
            continue;
        kept.push_back (std::make_unique<juce::XmlElement> ("PARAM"));
        kept.back()->setAttribute ("id", id);
    }

    putBackChildren (state, kept);
}

void ZePresetBlock::removeUnknownContent (juce::XmlElement& state, const juce::AudioProcessor& processor)
{
    static const juce::StringArray rootAttributes { "cab_IRid", "verId", "windowWidth", "windowHeight", "activePreset" };
    for (int i = state.getNumAttributes(); --i >= 0;)
        if (! rootAttributes.contains (state.getAttributeName (i)))
            state.removeAttribute (state.getAttributeName (i));

    const ParameterIds parameterIds (processor);
    std::vector<char> hasParam (parameterIds.size(), 0);
    std::vector<std::unique_ptr<juce::XmlElement>> kept;
    for (auto& child : takeChildren (state))
    {
        const auto index = parameterIds.indexOf (child->getStringAttribute ("id"));
        if (! child->hasTagName ("PARAM") || index < 0 || hasParam[(size_t) index] != 0)
            continue;
        hasParam[(size_t) index] = 1;

        for (int i = child->getNumAttributes(); --i >= 0;)
            if (child->getAttributeName (i) != "id" && child->getAttributeName (i) != "value")
                child->removeAttribute (child->getAttributeName (i));
        kept.push_back (std::move (child));
    }

    putBackChildren (state, kept);
}
