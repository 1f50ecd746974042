/*
 * Checks how the processor saves and restores its state. The helpers build the wrapped state by
 * hand: four magic bytes, a 32-bit little-endian text length, the UTF-8 XML text and a zero byte.
 * This is passed through setStateInformation, and unwrap() strips the same eight-byte header and
 * final byte from getStateInformation's output before parsing. The cases cover the byte layout,
 * the editor's values under a NonAudioParameters child with the node selection saved as a bit
 * mask, damaged values and text that are repaired, and malformed, oversized or deeply nested
 * documents that must leave the state exactly as it was. A round trip saves, restores into a fresh
 * instance and saves again.
 */
#include "core/PluginProcessor.h"
#include "core/SavedState.h"
#include "support/TestSupport.h"

#include <catch2/catch.hpp>

#include <cmath>
#include <functional>
#include <set>
#include <optional>
#include <utility>

using namespace ombrel;

namespace
{
/** The host's wrapper written by hand: magic "VC2!", little-endian length, text, a zero byte. */
juce::MemoryBlock wrap (const juce::String& xmlText, std::optional<juce::uint32> lengthField = {})
{
    // lengthField lets a case write a length that disagrees with the text. Left empty, it is the
    // byte count of the UTF-8 text: "abc" gives V C 2 ! 03 00 00 00, the three letters and a zero
    // byte, twelve bytes in all.
    juce::MemoryBlock block;
    const auto utf8 = xmlText.toStdString();
    const auto length = lengthField.value_or ((juce::uint32) utf8.size());
    // Lowest byte first: a length of 300 (0x12C) is stored as 2C 01 00 00, and 0x80000000 as 00 00
    // 00 80.
    const juce::uint8 header[] = { 'V', 'C', '2', '!', (juce::uint8) (length & 0xff), (juce::uint8) ((length >> 8) & 0xff),
                                   (juce::uint8) ((length >> 16) & 0xff), (juce::uint8) ((length >> 24) & 0xff) };
    block.append (header, sizeof (header));
    block.append (utf8.data(), utf8.size());
    block.append ("\0", 1);
    return block;
}

juce::MemoryBlock save (BrimvaleAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restore (BrimvaleAudioProcessor& processor, const juce::MemoryBlock& block)
{
    // The block's size is passed as an int, the type setStateInformation takes.
    processor.setStateInformation (block.getData(), (int) block.getSize());
}

std::unique_ptr<juce::XmlElement> unwrap (const juce::MemoryBlock& block)
{
    // More than nine bytes means at least one byte of text between the eight-byte header and the
    // final zero. The header itself is not checked here.
    REQUIRE (block.getSize() > 9);
    // Skips the header and drops the final byte, so the text is the size minus nine bytes. The
    // result is null when the text does not parse.
    auto text = juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    return juce::parseXML (text);
}

float rawValue (BrimvaleAudioProcessor& processor, const char* id)
{
    // Reads the parameter in its own units rather than 0..1. The id must exist, because the
    // pointer is used unchecked.
    return processor.mParameters.getRawParameterValue (id)->load();
}

void setValue (BrimvaleAudioProcessor& processor, const char* id, float value)
{
    auto* p = processor.mParameters.getParameter (id);
    // Converts from the parameter's units through its range, as a host write would. Only ids known
    // to exist are passed.
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

juce::ValueTree editorValues (BrimvaleAudioProcessor& processor)
{
    // The editor's values live in this child of the parameter state. The returned tree is invalid
    // when restoring has left no such child.
    return processor.mParameters.state.getChildWithName ("NonAudioParameters");
}

void select (BrimvaleAudioProcessor& processor, std::initializer_list<int> nodes)
{
    // Starts from six false entries and sets the listed indices, replacing the whole stored array.
    // Indices must lie in 0..5.
    juce::Array<juce::var> entries { false, false, false, false, false, false };
    for (auto n : nodes)
        entries.set (n, true);
    editorValues (processor).setProperty ("selectedFilters", entries, nullptr);
}

std::vector<bool> selection (BrimvaleAudioProcessor& processor)
{
    // REQUIREs an array of exactly six, so a selection still in its saved mask form, or of another
    // length, fails here.
    const auto* entries = editorValues (processor)["selectedFilters"].getArray();
    REQUIRE (entries != nullptr);
    REQUIRE (entries->size() == 6);
    std::vector<bool> result;
    for (const auto& e : *entries)
        result.push_back (static_cast<bool> (e));
    return result;
}
} // namespace

TEST_CASE ("A saved state has the wrapper's byte layout around one line of XML", "[state]")
{
    BrimvaleAudioProcessor processor;
    const auto block = save (processor);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    REQUIRE (block.getSize() > 9);
    CHECK (juce::String::fromUTF8 ((const char*) bytes, 4) == "VC2!");
    // Reassembles the length from little-endian bytes, the inverse of wrap().
    const auto length = (juce::uint32) bytes[4] | ((juce::uint32) bytes[5] << 8) | ((juce::uint32) bytes[6] << 16) | ((juce::uint32) bytes[7] << 24);
    // The length excludes both the eight-byte header and the final zero byte.
    CHECK (length == block.getSize() - 9);
    CHECK (bytes[block.getSize() - 1] == 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) length);
    // The text must start with the declaration, one space and the root, and must hold no line
    // breaks anywhere.
    CHECK (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BrimvaleParameters>"));
    CHECK_FALSE (text.containsAnyOf ("\r\n"));
}

TEST_CASE ("A fresh instance saves the editor defaults and 54 parameters", "[state]")
{
    BrimvaleAudioProcessor processor;
    auto xml = unwrap (save (processor));
    REQUIRE (xml != nullptr);

    auto* editor = xml->getChildByName ("NonAudioParameters");
    REQUIRE (editor != nullptr);
    CHECK (editor->getStringAttribute ("soloNode") == "0");
    CHECK (editor->getStringAttribute ("selectedFilter") == "-1");
    // The empty selection saves as the mask 0. Editor values are compared as the strings written
    // into the attributes.
    CHECK (editor->getStringAttribute ("selectedFilters") == "0");
    CHECK (editor->getStringAttribute ("SelectedTab") == "0");
    CHECK (editor->getStringAttribute ("eqDisplay") == "1");
    CHECK (editor->getStringAttribute ("sidechainListen") == "0");

    int params = 0;
    // Each PARAM child must carry both an id and a value.
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        ++params;
        CHECK (child->hasAttribute ("id"));
        CHECK (child->hasAttribute ("value"));
    }
    CHECK (params == 54);
}

TEST_CASE ("The node selection travels as a bit mask", "[state]")
{
    BrimvaleAudioProcessor processor;
    // Nodes 0 and 2 set bits 0 and 2, giving the mask 1 + 4 = 5.
    select (processor, { 0, 2 });

    auto xml = unwrap (save (processor));
    CHECK (xml->getChildByName ("NonAudioParameters")->getIntAttribute ("selectedFilters") == 5);

    // Saving leaves the live selection an array.
    CHECK (selection (processor) == std::vector<bool> { true, false, true, false, false, false });

    struct Case
    {
        const char* stored;
        std::vector<bool> selected;
    };

    // A saved mask reads node i from bit i. 96 is 64 + 32, so bit 6 is dropped and bit 5 selects
    // only node 5; 63 sets all six.
    const Case cases[] = {
        { "5", { true, false, true, false, false, false } },
        { "63", { true, true, true, true, true, true } },
        { "64", { false, false, false, false, false, false } },  // bits above the sixth node are ignored
        { "96", { false, false, false, false, false, true } },
        { "abc", { false, false, false, false, false, false } }, // not a number: nothing selected
    };

    for (const auto& c : cases)
    {
        BrimvaleAudioProcessor target;
        // The target starts with nodes 1, 3 and 4 selected, so each case shows the stored mask
        // replacing the live selection rather than merging with it.
        select (target, { 1, 3, 4 });
        // Reparsed for each case so every edit starts from the saved document.
        auto state = juce::parseXML (xml->toString());
        state->getChildByName ("NonAudioParameters")->setAttribute ("selectedFilters", c.stored);
        // Rewrapped as single-line text, the form the first test checks a saved state has.
        restore (target, wrap (state->toString (juce::XmlElement::TextFormat().singleLine())));

        INFO ("stored mask " << c.stored);
        CHECK (selection (target) == c.selected);
    }
}

TEST_CASE ("Restoring fills gaps: a value-less parameter takes its default, a missing editor child is recreated", "[state]")
{
    BrimvaleAudioProcessor processor;
    setValue (processor, "threshold", -30.0f);
    setValue (processor, "hold", 200.0f);
    // SelectedTab 2 is set so the test can see that the editor child is replaced rather than
    // merged.
    editorValues (processor).setProperty ("SelectedTab", 2, nullptr);

    const juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BrimvaleParameters>"
                              "<PARAM id=\"threshold\"/><PARAM id=\"release\" value=\"250\"/></BrimvaleParameters>";
    restore (processor, wrap (text));

    // The entry has no value attribute, so threshold returns to its default, -12, instead of
    // keeping the -30 written above.
    CHECK (rawValue (processor, "threshold") == Approx (-12.0f));
    CHECK (rawValue (processor, "release") == Approx (250.0f));
    CHECK (rawValue (processor, "hold") == Approx (200.0f)); // absent from the state: keeps its value

    auto child = editorValues (processor);
    REQUIRE (child.isValid());
    // The state has no editor child, so the recreated one holds only the selection; the
    // SelectedTab of 2 written above is gone.
    CHECK (child.getNumProperties() == 1);
    CHECK (selection (processor) == std::vector<bool> (6, false));
}

TEST_CASE ("A complete root without children is a state", "[state]")
{
    // The check for damaged data must not turn away small but whole documents.
    for (const juce::String text : { "<BrimvaleParameters/>", "<BrimvaleParameters scale_fac_id=\"1.5\" />",
                                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BrimvaleParameters></BrimvaleParameters>\n" })
    {
        BrimvaleAudioProcessor processor;
        // Hold is set so the test can see that a state with no PARAM entries leaves parameters as
        // they were.
        setValue (processor, "hold", 200.0f);
        restore (processor, wrap (text));
        INFO (text);
        CHECK (editorValues (processor).getNumProperties() == 1); // replaced: only the selection
        CHECK (rawValue (processor, "hold") == Approx (200.0f));
    }
}

TEST_CASE ("Saved values that are not numbers in range restore into range", "[state]")
{
    // Values as a damaged or hand-edited session could hold them. NaN reads as a missing value
    // (the default); anything else is clamped to the parameter's range.
    struct Case
    {
        const char* id;
        const char* saved;
        float expected;
    };

    // Worked readings: threshold runs from -72 to 6, so inf and 1e40 land on 6 and -inf and -1000
    // on -72, while nan gives the default, -12. filterFreq1 clamps -5 and 0 to 20 and 1e9 to
    // 20000, and filterFreq2's nan gives its default, 350.
    const Case cases[] = {
        { "threshold", "nan", -12.0f },  { "threshold", "inf", 6.0f },       { "threshold", "-inf", -72.0f },
        { "threshold", "1e40", 6.0f },   { "threshold", "-1000", -72.0f },   { "filterFreq1", "-5", 20.0f },
        { "filterFreq1", "0", 20.0f },   { "filterFreq1", "1e9", 20000.0f }, { "filterFreq2", "nan", 350.0f },
        { "inputGain", "-inf", -24.0f },
    };

    for (const auto& c : cases)
    {
        BrimvaleAudioProcessor processor;
        restore (processor, wrap (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BrimvaleParameters><PARAM id=\"")
                                  + c.id + "\" value=\"" + c.saved + "\"/></BrimvaleParameters>"));
        INFO (c.id << " = " << c.saved);
        // The margin of 0.001 allows for the round trip through the normalised value.
        CHECK (rawValue (processor, c.id) == Approx (c.expected).margin (1.0e-3));

        // Every parameter, not only the one named, must end finite and within 0..1 after the
        // restore.
        for (auto* parameter : processor.getParameters())
        {
            const auto normalised = parameter->getValue();
            CHECK ((std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f));
        }
    }
}

TEST_CASE ("State text that is not UTF-8 is repaired before parsing", "[state]")
{
    // The wrapper written by hand from raw bytes, so that invalid sequences reach the reader.
    const auto wrapBytes = [] (const std::string& text)
    {
        juce::MemoryBlock block;
        const auto length = static_cast<juce::uint32> (text.size());
        const juce::uint8 header[] = { 'V', 'C', '2', '!', (juce::uint8) (length & 0xff), (juce::uint8) ((length >> 8) & 0xff), 0, 0 };
        block.append (header, sizeof (header));
        block.append (text.data(), text.size());
        block.append ("\0", 1);
        return block;
    };

    // U+FFFD, the Unicode replacement character that invalid bytes are expected to become.
    const juce::String replacement = juce::String::charToString (0xfffd);

    struct Case
    {
        const char* what;
        std::string bytes;
        juce::String expected;
    };

    // Each byte of an invalid sequence becomes one replacement: the overlong pair gives two, the
    // surrogate three, and the sequence beyond U+10FFFF four. A lead byte followed by z gives one
    // replacement, and the z survives.
    const Case cases[] = {
        { "valid two-byte sequence", "caf\xc3\xa9", juce::String::fromUTF8 ("caf\xc3\xa9") },
        { "valid four-byte sequence", "\xf0\x9f\x8e\xb5", juce::String::charToString (0x1f3b5) },
        { "lone lead byte", "a\xc3z", "a" + replacement + "z" },
        { "bytes that never lead", "\xff\xfe", replacement + replacement },
        { "overlong slash", "\xc0\xaf", replacement + replacement },
        { "surrogate", "\xed\xa0\x80", replacement + replacement + replacement },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement },
    };

    for (const auto& c : cases)
    {
        const auto block = wrapBytes ("<BrimvaleParameters a=\"" + c.bytes + "\"/>");
        // readXml is given the whole wrapped block, header and final zero included.
        const auto xml = saved_state::readXml (block.getData(), static_cast<int> (block.getSize()));
        INFO (c.what);
        REQUIRE (xml != nullptr);
        CHECK (xml->getStringAttribute ("a") == c.expected);
    }

    // A bad lead byte at the very end of the text (which made JUCE's parser read past its
    // terminator) still restores what precedes it.
    BrimvaleAudioProcessor processor;
    // The text ends in a stray byte after the root's end tag, and the root's attribute holds
    // another. The threshold entry between them must still be read.
    restore (processor, wrapBytes ("<BrimvaleParameters x=\"\xff\"><PARAM id=\"threshold\" value=\"-5\"/></BrimvaleParameters>\xff"));
    CHECK (rawValue (processor, "threshold") == Approx (-5.0f));
}

TEST_CASE ("Invalid state data changes nothing", "[state]")
{
    BrimvaleAudioProcessor processor;
    setValue (processor, "threshold", -30.0f);
    select (processor, { 4 });
    // Every case is compared byte for byte with this save, so a state changed even in part fails
    // the check.
    const auto before = save (processor);

    const juce::String valid = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BrimvaleParameters><PARAM id=\"threshold\" value=\"-5\"/></BrimvaleParameters>";
    auto wrongMagic = wrap (valid);
    static_cast<char*> (wrongMagic.getData())[0] = 'X';
    auto truncated = wrap (valid);
    // Only the eight header bytes remain, with no text and no final zero.
    truncated.setSize (8);

    struct Case
    {
        const char* what;
        juce::MemoryBlock data;
    };

    // Read as a signed 32-bit value, 0x80000000 is the most negative length and 0xffffffff is -1.
    // A length of zero gives no text at all.
    const Case cases[] = {
        { "8 bytes", truncated },
        { "wrong magic", wrongMagic },
        { "zero length", wrap (valid, 0) },
        { "negative length", wrap (valid, 0x80000000u) },
        { "length -1", wrap (valid, 0xffffffffu) },
        { "not XML", wrap ("this is not xml <<<") },
        { "empty text", wrap ("") },
        { "unterminated element", wrap ("<BrimvaleParameters><PARAM id=\"threshold\" value=\"-5\">") },
        // Cut off inside the root's tags: JUCE's parser alone would take these as documents.
        { "cut in the root's start tag", wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BrimvaleParameters") },
        { "cut after a root attribute", wrap ("<BrimvaleParameters scale_fac_id=\"1.5\"") },
        { "cut in the root's end tag", wrap ("<BrimvaleParameters><PARAM id=\"threshold\" value=\"-5\"/></Brimvale") },
        // Not well-formed: the tree would read one value and saving would write the other.
        { "repeated attribute", wrap ("<BrimvaleParameters><PARAM id=\"threshold\" value=\"-5\" value=\"-40\"/></BrimvaleParameters>") },
        // References JUCE never writes; its parser reads past the end of the text on the first.
        { "character reference cut at the end", wrap ("<BrimvaleParameters><PARAM id=\"threshold\" value=\"-5\"/>&#x") },
        { "declared entity", wrap ("<!DOCTYPE r [<!ENTITY e \"-5\">]><BrimvaleParameters><PARAM id=\"threshold\" value=\"&e;\"/></BrimvaleParameters>") },
        { "unknown named reference", wrap ("<BrimvaleParameters><PARAM id=\"threshold\" value=\"-5&minus;\"/></BrimvaleParameters>") },
        { "character reference beyond Unicode", wrap ("<BrimvaleParameters><PARAM id=\"threshold\" value=\"-5&#1114112;\"/></BrimvaleParameters>") },
        { "reference to character zero", wrap ("<BrimvaleParameters><PARAM id=\"threshold\" value=\"-5&#x0;\"/></BrimvaleParameters>") },
        // A processing instruction anywhere but first, followed by text: JUCE's parser never returns.
        { "processing instruction inside an element", wrap ("<?xml version=\"1.0\"?><BrimvaleParameters><PARAM id=\"threshold\" value=\"-5\">"
                                                            "<?pi?>text</PARAM></BrimvaleParameters>") },
    };

    for (const auto& c : cases)
    {
        // The same processor takes every case in turn, so a change left by one case would also
        // show in the cases after it.
        restore (processor, c.data);
        INFO (c.what);
        CHECK (rawValue (processor, "threshold") == Approx (-30.0f));
        CHECK (save (processor) == before);
    }

    // A null pointer with a nonzero size must be ignored too.
    processor.setStateInformation (nullptr, 100);
    CHECK (save (processor) == before);
}

TEST_CASE ("Named and character references restore as the characters they stand for", "[state]")
{
    // JUCE writes control characters as decimal references; other writers use hexadecimal ones.
    const std::pair<const char*, float> cases[] = { { "&#45;12", -12.0f }, { "&#x2D;7", -7.0f }, { "-2&#48;", -20.0f } };

    for (const auto& [text, expected] : cases)
    {
        BrimvaleAudioProcessor processor;
        // The root attribute holds all five predefined entities, which must not cause the document
        // to be refused.
        restore (processor, wrap (juce::String ("<BrimvaleParameters a=\"&amp;&lt;&gt;&quot;&apos;\"><PARAM id=\"threshold\" value=\"")
                                  + text + "\"/></BrimvaleParameters>"));
        INFO (text);
        CHECK (rawValue (processor, "threshold") == Approx (expected));
    }
}

TEST_CASE ("A length field beyond the data reads only the bytes given", "[state]")
{
    BrimvaleAudioProcessor processor;
    const juce::String valid = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BrimvaleParameters><PARAM id=\"threshold\" value=\"-5\"/></BrimvaleParameters>";
    // 1 << 30 is 1073741824 bytes, far more than the block holds. The restore uses the text
    // present and reads threshold as -5.
    restore (processor, wrap (valid, 1u << 30));
    CHECK (rawValue (processor, "threshold") == Approx (-5.0f));
}

TEST_CASE ("Save, restore and save again gives the same state", "[state]")
{
    BrimvaleAudioProcessor original;
    setValue (original, "threshold", -27.5f);
    setValue (original, "releaseSync", 7.0f);
    setValue (original, "filterFreq2", 777.0f);
    setValue (original, "outputClipType", 2.0f);
    select (original, { 1, 5 });
    editorValues (original).setProperty ("soloNode", true, nullptr);

    const auto first = save (original);

    BrimvaleAudioProcessor copy;
    restore (copy, first);
    // The copy's save must equal the original's byte for byte, editor values included.
    CHECK (save (copy) == first);

    for (auto* p : original.getParameters())
    {
        // Each parameter is cast to ranged to get its ID. Normalised values must match exactly,
        // not approximately.
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        INFO (ranged->getParameterID());
        CHECK (copy.mParameters.getParameter (ranged->getParameterID())->getValue() == ranged->getValue());
    }
    // Nodes 1 and 5 survive the round trip through the mask 2 + 32 = 34.
    CHECK (selection (copy) == std::vector<bool> { false, true, false, false, false, true });
}

namespace
{
// Big texts are built as std::string: appending to a juce::String grows it one piece at a time.
juce::String stateWithThresholdAnd (const std::string& rootAttributes, const std::string& children)
{
    // rootAttributes is pasted inside the root's start tag, so it must begin with a space.
    // Children follow a threshold entry of -5, so a threshold still at -30 afterwards shows the
    // whole document was refused, not only the added part.
    return juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BrimvaleParameters" + rootAttributes
                         + "><PARAM id=\"threshold\" value=\"-5\"/>" + children + "</BrimvaleParameters>");
}

std::string repeated (const std::string& text, int times)
{
    std::string result;
    // Reserved up front so the loop never reallocates. A times of zero or less gives an empty
    // string.
    result.reserve (text.size() * (size_t) times);
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}
} // namespace

TEST_CASE ("A state nested deeper than a saved state can be is refused before it is parsed", "[state]")
{
    // A saved state nests two levels. Parsing thousands recursively overflows a worker thread's stack.
    const auto levels = GENERATE (4000, 30000);
    CAPTURE (levels);

    // levels elements are nested inside the root after the threshold entry, then each is closed in
    // turn.
    const auto deep = wrap (stateWithThresholdAnd ({}, repeated ("<a>", levels) + repeated ("</a>", levels)));

    BrimvaleAudioProcessor processor;
    setValue (processor, "threshold", -30.0f);
    const auto before = save (processor);

    // The restore runs through test_support::runOnThreadWithStack with 256 * 1024 = 262144 bytes
    // of stack, and REQUIRE stops the case if that call reports failure.
    REQUIRE (test_support::runOnThreadWithStack (256 * 1024, [&] { restore (processor, deep); }));

    // The threshold entry in the refused document is not applied either.
    CHECK (rawValue (processor, "threshold") == Approx (-30.0f));
    const auto unchanged = save (processor) == before;   // compared aside: a failure would print megabytes
    CHECK (unchanged);
}

TEST_CASE ("States far beyond a saved state's size or counts are refused whole", "[state]")
{
    // A saved state is a few kilobytes with fewer than a hundred elements of a few attributes each.
    struct Case
    {
        const char* what;
        juce::String text;
    };

    std::string manyAttributes;
    // Builds a0="1" through a9999="1", each with a leading space so the result fits inside a start
    // tag.
    for (int i = 0; i < 10000; ++i)
        manyAttributes += " a" + std::to_string (i) + "=\"1\"";

    // Each case keeps the valid threshold entry, so only refusing the document whole leaves
    // threshold at -30.
    const Case cases[] = {
        { "ten thousand attributes on the root", stateWithThresholdAnd (manyAttributes, {}) },
        { "ten thousand attributes on an entry", stateWithThresholdAnd ({}, "<PARAM id=\"hold\" value=\"20\"" + manyAttributes + "/>") },
        { "a hundred thousand unknown children", stateWithThresholdAnd ({}, repeated ("<junk/>", 100000)) },
        { "a one megabyte attribute", stateWithThresholdAnd (" junk=\"" + std::string (1 << 20, 'x') + "\"", {}) },
    };

    for (const auto& c : cases)
    {
        BrimvaleAudioProcessor processor;
        setValue (processor, "threshold", -30.0f);
        const auto before = save (processor);

        restore (processor, wrap (c.text));
        INFO (c.what);
        CHECK (rawValue (processor, "threshold") == Approx (-30.0f));
        const auto unchanged = save (processor) == before;
        CHECK (unchanged);
    }
}

TEST_CASE ("Restoring keeps only what the plug-in knows: parameters, editor values and the editor's scale", "[state]")
{
    const juce::String text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <BrimvaleParameters scale_fac_id=\"1.5\" junk=\"x\">"
        "<PARAM id=\"threshold\" value=\"-5\" colour=\"red\"><nested deeper=\"1\"/></PARAM>"
        "<PARAM id=\"threshold\" value=\"-40\"/>"     // a second entry for the same parameter
        "<PARAM id=\"noSuchParameter\" value=\"3\"/>"
        "<Junk a=\"1\"><Deeper/></Junk>"
        "<NonAudioParameters SelectedTab=\"2\" selectedFilters=\"5\" stranger=\"1\"/>"
        "<NonAudioParameters SelectedTab=\"3\"/>"
        "</BrimvaleParameters>";

    BrimvaleAudioProcessor processor;
    restore (processor, wrap (text));

    CHECK (rawValue (processor, "threshold") == Approx (-5.0f));   // the first entry, as the tree reads it
    // SelectedTab comes from the first NonAudioParameters child; the second child's 3 is not used.
    CHECK (editorValues (processor)["SelectedTab"].toString() == "2");
    // The first editor child's mask 5 selects nodes 0 and 2.
    CHECK (selection (processor) == std::vector<bool> { true, false, true, false, false, false });

    const auto xml = unwrap (save (processor));
    REQUIRE (xml != nullptr);
    // Of the root's attributes, only scale_fac_id is written back; junk is dropped.
    CHECK (xml->getNumAttributes() == 1);
    CHECK (xml->getStringAttribute ("scale_fac_id") == "1.5");

    const juce::StringArray editorKeys { "soloNode", "selectedFilter", "selectedFilters", "SelectedTab", "eqDisplay", "sidechainListen" };
    std::set<juce::String> ids;
    int editorChildren = 0;

    for (const auto* child : xml->getChildIterator())
    {
        INFO (child->toString());
        // No saved child has children of its own, so the element nested under the first threshold
        // entry and the Junk element are gone.
        CHECK (child->getNumChildElements() == 0);

        if (child->hasTagName ("NonAudioParameters"))
        {
            ++editorChildren;
            for (int i = 0; i < child->getNumAttributes(); ++i)
                CHECK (editorKeys.contains (child->getAttributeName (i)));
            continue;
        }

        CHECK (child->hasTagName ("PARAM"));
        // PARAM entries carry only id and value, so colour is dropped. Each id may appear once and
        // must name a known parameter.
        CHECK (child->getNumAttributes() == 2);
        CHECK (ids.insert (child->getStringAttribute ("id")).second);
        CHECK (processor.mParameters.getParameter (child->getStringAttribute ("id")) != nullptr);
    }

    CHECK (editorChildren == 1);
    // One editor child and 54 distinct parameters remain: noSuchParameter is dropped and the two
    // threshold entries become one.
    CHECK (ids.size() == 54);
}
