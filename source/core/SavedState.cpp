#include "core/SavedState.h"

#include "core/Config.h"
#include "core/Utf8Text.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ombrel::saved_state
{
namespace
{
    constexpr int numNodes = 6;

    const juce::Identifier& selectionKey()
    {
        static const juce::Identifier key { config::NodeGraphDescriptor::selectedFilters.key };
        return key;
    }

    constexpr juce::uint32 stateMagic = 0x21324356; // "VC2!"

    bool startsWith (const std::string& text, size_t at, const char* prefix)
    {
        return text.compare (at, std::char_traits<char>::length (prefix), prefix) == 0;
    }

    /** Length of the reference starting at text[at] == '&' (up to and including ';'), or 0 when it
        is not one of the five named references or a character reference to a code point that a
        text can hold. */
    size_t wellFormedReferenceLength (const std::string& text, size_t at)
    {
        for (const auto* named : { "&amp;", "&quot;", "&apos;", "&lt;", "&gt;" })
            if (startsWith (text, at, named))
                return std::char_traits<char>::length (named);

        if (! startsWith (text, at, "&#"))
            return 0;

        auto i = at + 2;
        const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
        i += hex ? 1 : 0;

        const auto firstDigit = i;
        juce::uint32 codePoint = 0;
        for (; i < text.size() && i - firstDigit < 8; ++i)
        {
            const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (text[i]))
                                   : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
            if (digit < 0)
                break;
            codePoint = codePoint * (hex ? 16u : 10u) + static_cast<juce::uint32> (digit);
        }

        const bool valid = i > firstDigit && i < text.size() && text[i] == ';' && codePoint > 0 && codePoint <= 0x10ffff
                           && ! (codePoint >= 0xd800 && codePoint <= 0xdfff);
        return valid ? i + 1 - at : 0;
    }

    bool isBlank (char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    /**
        One pass over a state's text before JUCE's parser sees it; false refuses the text.

        The parser recurses once per nesting level and keeps whatever it finds, so a text nested
        thousands deep overflows the stack, and one with huge counts costs minutes to restore and
        save. A saved state nests two levels with fewer than a hundred elements of a few
        attributes each, so the bounds here leave a wide margin and still keep every cost small.

        JUCE writes a state with the named references and decimal character references only,
        never with a document type, and with its one processing instruction (the XML declaration)
        first. Its parser steps past the end of the text on a character reference cut short
        there, parses the values of declared entities again as markup, and loops for ever on a
        processing instruction followed by text inside an element; none of that belongs in saved
        data. Well-formed XML names each attribute of an element once; JUCE's parser keeps every
        copy of a repeated one, the tree then reads the first and saving writes the last, so such
        a state would not save as it was restored.
    */
    class MarkupCheck
    {
    public:
        explicit MarkupCheck (const std::string& textToCheck) : text (textToCheck) {}

        bool passes()
        {
            const auto declarationAt = text.find_first_not_of (" \t\r\n");

            while (at < text.size())
            {
                const auto ok = text[at] == '&'                      ? reference()
                                : text[at] != '<'                    ? (++at, true)
                                : startsWith (text, at, "<!--")      ? skipPast ("-->")
                                : startsWith (text, at, "<![CDATA[") ? skipPast ("]]>")
                                : startsWith (text, at, "<?")        ? at == declarationAt && skipPast ("?>")
                                : startsWith (text, at, "<!")        ? false
                                : startsWith (text, at, "</")        ? endTag()
                                                                     : startTag();
                if (! ok)
                    return false;
            }

            return true;
        }

    private:
        bool reference()
        {
            const auto length = wellFormedReferenceLength (text, at);
            at += length;
            return length > 0;
        }

        bool skipPast (const char* terminator)
        {
            const auto found = text.find (terminator, at);
            at = found == std::string::npos ? text.size() : found + std::char_traits<char>::length (terminator);
            return found != std::string::npos;
        }

        bool endTag()
        {
            --depth;
            return depth >= 0 && skipPast (">");
        }

        bool startTag()
        {
            if (++elements > limits::maximumElements || depth + 1 > limits::maximumDepth)
                return false;

            ++at;
            if (nameEnd() == at)
                return false;
            at = nameEnd();

            std::vector<std::string_view> names;

            for (;;)
            {
                skipBlanks();

                if (at >= text.size())
                    return false;
                if (text[at] == '>')
                {
                    ++depth;
                    ++at;
                    break;
                }
                if (startsWith (text, at, "/>"))
                {
                    at += 2;
                    break;
                }

                const auto name = attributeName();
                if (name.empty() || ! attributeValue())
                    return false;

                names.push_back (name);
                if (names.size() > limits::maximumAttributes)
                    return false;
            }

            std::sort (names.begin(), names.end());
            return std::adjacent_find (names.begin(), names.end()) == names.end();
        }

        size_t nameEnd() const
        {
            auto end = at;
            while (end < text.size() && ! isBlank (text[end]) && text[end] != '/' && text[end] != '>' && text[end] != '=')
                ++end;
            return end;
        }

        std::string_view attributeName()
        {
            const auto start = at;
            at = nameEnd();
            return std::string_view (text).substr (start, at - start);
        }

        /** ="..." or ='...', blanks allowed around the equals sign. */
        bool attributeValue()
        {
            skipBlanks();
            if (at >= text.size() || text[at] != '=')
                return false;
            ++at;
            skipBlanks();
            if (at >= text.size() || (text[at] != '"' && text[at] != '\''))
                return false;

            const auto quote = text[at++];
            while (at < text.size() && text[at] != quote)
            {
                if (text[at] == '<')
                    return false;
                if (text[at] != '&')
                    ++at;
                else if (! reference())
                    return false;
            }

            if (at >= text.size())
                return false;
            ++at;
            return true;
        }

        void skipBlanks()
        {
            while (at < text.size() && isBlank (text[at]))
                ++at;
        }

        const std::string& text;
        size_t at = 0;
        int depth = 0, elements = 0;
    };

    // JUCE's parser forgives a text that stops inside the root's start tag (an empty root, which
    // would wipe the editor values) or inside its end tag. Saved data cut off like that is damaged.
    bool endsWithClosedRoot (const juce::String& text, const juce::String& rootTag)
    {
        // The last tag, up to its closing bracket; text after it does not matter.
        const auto fromLastTag = text.fromLastOccurrenceOf ("<", true, false);
        if (! fromLastTag.containsChar ('>'))
            return false;

        const auto lastTag = fromLastTag.upToFirstOccurrenceOf (">", true, false).removeCharacters (" \t\r\n");
        return lastTag == "</" + rootTag + ">" || (lastTag.startsWith ("<" + rootTag) && lastTag.endsWith ("/>"));
    }

} // namespace

std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < 9)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto length = static_cast<juce::int32> (juce::ByteOrder::littleEndianInt (bytes + 4));

    if (juce::ByteOrder::littleEndianInt (bytes) != stateMagic || length <= 0)
        return {};

    // At most the bytes given; a zero byte ends the text. Only as far as the size bound is looked at.
    const auto available = static_cast<size_t> (juce::jmin (length, sizeInBytes - 8));
    const auto* end = static_cast<const char*> (std::memchr (bytes + 8, 0, juce::jmin (available, limits::maximumTextBytes + 1)));
    const auto textBytes = end != nullptr ? static_cast<size_t> (end - (bytes + 8)) : available;
    if (textBytes > limits::maximumTextBytes)
        return {};

    // Repaired first: JUCE's parser steps over a bad lead byte by the length it claims, which
    // near the end of the text walks past its terminator.
    const auto repairedText = utf8::repaired (bytes + 8, textBytes);
    if (! MarkupCheck (repairedText).passes())
        return {};

    const auto text = juce::String::fromUTF8 (repairedText.data(), static_cast<int> (repairedText.size()));
    auto xml = juce::parseXML (text);

    if (xml == nullptr || ! endsWithClosedRoot (text, xml->getTagName()))
        return {};

    return xml;
}

std::unique_ptr<juce::XmlElement> keepKnown (const juce::XmlElement& root, const std::function<bool (const juce::String&)>& isParameterId)
{
    static const juce::Identifier idKey { "id" }, valueKey { "value" };

    const auto copyAttribute = [] (const juce::XmlElement& from, juce::XmlElement& to, const juce::Identifier& name)
    {
        if (from.hasAttribute (name.toString()))
            to.setAttribute (name, from.getStringAttribute (name.toString()));
    };

    auto kept = std::make_unique<juce::XmlElement> (root.getTagName());
    copyAttribute (root, *kept, config::editorScaleId);

    std::set<juce::String> parameterIds;
    bool editorValuesKept = false;

    for (const auto* child : root.getChildIterator())
    {
        // The tree reads the first editor child and the first entry of each parameter; saving
        // would write the others back, so they are dropped here.
        if (child->hasTagName (config::nonAudioParametersId.toString()))
        {
            if (std::exchange (editorValuesKept, true))
                continue;

            auto* editorValues = kept->createNewChildElement (child->getTagName());
            const auto known = config::createNonAudioParameters();
            for (int i = 0; i < known.getNumProperties(); ++i)
                copyAttribute (*child, *editorValues, known.getPropertyName (i));
            continue;
        }

        const auto id = child->getStringAttribute (idKey.toString());
        if (! child->hasAttribute (idKey.toString()) || ! isParameterId (id) || ! parameterIds.insert (id).second)
            continue;

        auto* entry = kept->createNewChildElement (child->getTagName());
        copyAttribute (*child, *entry, idKey);
        copyAttribute (*child, *entry, valueKey);
    }

    return kept;
}

juce::ValueTree readState (const void* data, int sizeInBytes, const std::function<bool (const juce::String&)>& isParameterId)
{
    const auto xml = readXml (data, sizeInBytes);
    if (xml == nullptr)
        return {};

    auto tree = juce::ValueTree::fromXml (*keepKnown (*xml, isParameterId));
    if (tree.isValid())
        convertForRestoring (tree);

    return tree;
}

int selectionMaskOf (const juce::var& selection)
{
    const auto* entries = selection.getArray();
    if (entries == nullptr)
        return 0;

    int mask = 0;
    for (int i = 0; i < juce::jmin (numNodes, entries->size()); ++i)
        if (static_cast<bool> (entries->getReference (i)))
            mask |= 1 << i;

    return mask;
}

juce::var selectionFromMask (int mask)
{
    juce::Array<juce::var> entries;
    for (int i = 0; i < numNodes; ++i)
        entries.add ((mask & (1 << i)) != 0 ? juce::var (true) : juce::var());

    return entries;
}

void convertForSaving (juce::ValueTree& copy)
{
    auto child = copy.getChildWithName (config::nonAudioParametersId);
    if (child.isValid())
        child.setProperty (selectionKey(), selectionMaskOf (child[selectionKey()]), nullptr);
}

void convertForRestoring (juce::ValueTree& tree)
{
    auto child = tree.getChildWithName (config::nonAudioParametersId);
    if (! child.isValid())
    {
        child = juce::ValueTree (config::nonAudioParametersId);
        tree.appendChild (child, nullptr);
    }

    // Saved properties arrive as text; a missing or non-numeric mask reads as 0 (nothing selected).
    const auto mask = static_cast<int> (child[selectionKey()]);
    child.setProperty (selectionKey(), selectionFromMask (mask), nullptr);
}
} // namespace ombrel::saved_state
