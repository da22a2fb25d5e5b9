/*
 * Tests the processor's saved-state block, which is an 8-byte header (a magic word, then the byte
 * length of the text, both little-endian), the XML text as UTF-8, and one trailing zero byte.
 * makeBlock builds such blocks by hand and can plant a wrong magic or length field, while save,
 * restore and xmlOf wrap the processor's own calls and strip the header again. The cases pin the
 * exact output of a fresh processor and check that saving twice gives the same block and that
 * round trips bring back every value and root property. They also check that refused blocks leave
 * parameters and tree untouched, that lenient inputs still restore, and that random junk never
 * brings the processor down.
 */
#include "engine/KlammorAudioProcessor.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
//==============================================================================
// Builds the framework's XML-in-binary block by hand, so the reader is tested against
// the format itself rather than against its own writer.
juce::MemoryBlock makeBlock (const juce::String& xml, std::optional<int32_t> lengthField = {}, uint32_t magic = 0x21324356)
{
    juce::MemoryOutputStream out;
    out.writeInt ((int) magic);

    const auto utf8 = xml.toRawUTF8();
    // strlen counts bytes of the UTF-8 text, not characters, so "é" adds 2; the length field takes
    // this count unless the caller passes one to plant a wrong value.
    const auto size = (int) std::strlen (utf8);
    out.writeInt (lengthField.value_or (size));
    out.write (utf8, (size_t) size);
    // The block is therefore 8 + size + 1 bytes long, which is why the helpers and checks below
    // subtract 9 to get the text length.
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock save (KlammorAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (KlammorAudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

float value (KlammorAudioProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

void setPlain (KlammorAudioProcessor& p, const char* id, float plain)
{
    auto* param = p.parameters.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (plain));
}

juce::String xmlOf (const juce::MemoryBlock& block)
{
    // Skips the 8 header bytes and drops the trailing zero: a 100-byte block gives 91 bytes of
    // text. The block must hold at least 9 bytes.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
}

uint32_t readLE32 (const juce::MemoryBlock& block, size_t offset)
{
    // Reads a header field little-endian whatever the machine's byte order: offset 0 is the magic,
    // offset 4 the length.
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

//==============================================================================
TEST (SavedState, FreshProcessorWritesTheExactBlock)
{
    KlammorAudioProcessor processor;
    const auto block = save (processor);

    // Stops the test before the header fields are read from a block too short to hold them.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (readLE32 (block, 0), 0x21324356u);
    EXPECT_EQ (juce::String (static_cast<const char*> (block.getData()), 4), "VC2!");
    // The length field counts only the text, not the trailing zero.
    EXPECT_EQ (readLE32 (block, 4), (uint32_t) block.getSize() - 9);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    const auto text = xmlOf (block);
    // The writer must put the whole document on one line.
    EXPECT_FALSE (text.containsChar ('\n'));
    EXPECT_FALSE (text.containsChar ('\r'));
    // A fresh processor writes no root attributes, so the root tag follows the declaration
    // directly.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <STATE>"));
    EXPECT_TRUE (text.endsWith ("</STATE>"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 0);

    // The children come in alphabetical order of id and hold the plain default values of a fresh
    // processor, not normalised ones.
    const char* order[] = { "drive", "mix", "mode", "output", "power" };
    const float values[] = { 0.45f, 1.0f, 0.0f, 0.0f, 1.0f };
    ASSERT_EQ (xml->getNumChildElements(), 5);

    for (int i = 0; i < 5; ++i)
    {
        auto* child = xml->getChildElement (i);
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getStringAttribute ("id"), order[i]);
        EXPECT_FLOAT_EQ ((float) child->getDoubleAttribute ("value"), values[i]) << order[i];
    }
}

TEST (SavedState, TwoSavesWithoutChangeAreIdentical)
{
    KlammorAudioProcessor processor;
    setPlain (processor, "drive", 0.8f);

    const auto first = save (processor);
    const auto second = save (processor);
    EXPECT_EQ (first, second);
    EXPECT_EQ (readLE32 (second, 4), (uint32_t) second.getSize() - 9);
}

TEST (SavedState, OverwritesWhateverTheBlockHeld)
{
    KlammorAudioProcessor processor;
    // The block is already filled with 100000 zero bytes, so getStateInformation must replace its
    // content rather than append to it; otherwise it would differ from a save into an empty block.
    juce::MemoryBlock block (100000, true);
    processor.getStateInformation (block);

    EXPECT_EQ (block, save (processor));
}

TEST (SavedState, RoundTripBringsBackEveryValueAndRootProperty)
{
    KlammorAudioProcessor source;
    setPlain (source, "mode", 2.0f);
    setPlain (source, "drive", 0.8f);
    setPlain (source, "mix", 0.25f);
    setPlain (source, "output", -6.5f);
    setPlain (source, "power", 0.0f);
    source.parameters.state.setProperty ("layout", "mini", nullptr);
    source.parameters.state.setProperty ("uiW", 960, nullptr);

    KlammorAudioProcessor target;
    // A second instance receives the block, so only what the block carries can reach it.
    restore (target, save (source));

    EXPECT_EQ (value (target, "mode"), 2.0f);
    EXPECT_FLOAT_EQ (value (target, "drive"), 0.8f);
    EXPECT_FLOAT_EQ (value (target, "mix"), 0.25f);
    EXPECT_NEAR (value (target, "output"), -6.5f, 1.0e-5f);
    EXPECT_EQ (value (target, "power"), 0.0f);
    EXPECT_EQ (target.parameters.state.getProperty ("layout").toString(), "mini");
    EXPECT_EQ ((int) target.parameters.state.getProperty ("uiW"), 960);

    // Root attributes come back in the order they were first set.
    EXPECT_TRUE (xmlOf (save (target)).contains ("<STATE layout=\"mini\" uiW=\"960\">"));
}

//==============================================================================
struct RefusedCase
{
    const char* name;
    juce::MemoryBlock block;
};

class RefusedStateTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P (RefusedStateTest, LeavesParametersAndTreeUnchanged)
{
    KlammorAudioProcessor processor;
    // Non-default values and a root property are set first, so a refused block that reset anything
    // to the defaults would show in the comparison below.
    setPlain (processor, "drive", 0.7f);
    setPlain (processor, "mode", 1.0f);
    processor.parameters.state.setProperty ("layout", "full", nullptr);

    const auto before = save (processor);
    const auto& block = GetParam().block;
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (save (processor), before);
    EXPECT_FLOAT_EQ (value (processor, "drive"), 0.7f);
    EXPECT_EQ (value (processor, "mode"), 1.0f);
}

// A valid block that each refused case breaks in exactly one place.
const juce::String goodXml = "<STATE layout=\"mini\"><PARAM id=\"drive\" value=\"0.2\"/><PARAM id=\"mode\" value=\"3\"/></STATE>";

// With n = 8 only the header of the block is left, and no text.
juce::MemoryBlock firstBytes (const juce::MemoryBlock& b, size_t n)   { return juce::MemoryBlock (b.getData(), n); }

// Takes the block by value and overwrites the first magic byte of this copy.
juce::MemoryBlock withFirstByte (juce::MemoryBlock b, char c)
{
    static_cast<char*> (b.getData())[0] = c;
    return b;
}

// The length field is refused at zero, below zero and at the most negative int32, although a
// length larger than the block is accepted further down.
INSTANTIATE_TEST_SUITE_P (Blocks, RefusedStateTest, ::testing::Values (
    RefusedCase { "empty", juce::MemoryBlock() },
    RefusedCase { "eightBytes", firstBytes (makeBlock (goodXml), 8) },
    RefusedCase { "wrongMagic", withFirstByte (makeBlock (goodXml), 'X') },
    RefusedCase { "lengthZero", makeBlock (goodXml, 0) },
    RefusedCase { "lengthNegative", makeBlock (goodXml, -5) },
    RefusedCase { "lengthTopBitSet", makeBlock (goodXml, std::numeric_limits<int32_t>::min()) },
    RefusedCase { "notXml", makeBlock ("this is not xml at all") },
    RefusedCase { "brokenXml", makeBlock ("<STATE><PARAM id=\"drive\" value=\"0.2\"></STATE>") },
    RefusedCase { "otherRoot", makeBlock ("<PRESET><PARAM id=\"drive\" value=\"0.2\"/></PRESET>") }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST (SavedState, AcceptsLowerCaseRootAndKeepsItsTag)
{
    KlammorAudioProcessor processor;
    // A lowercase root tag is accepted, and the tree keeps that tag, so the next save writes
    // "state" back.
    restore (processor, makeBlock ("<state><PARAM id=\"drive\" value=\"0.2\"/></state>"));

    EXPECT_FLOAT_EQ (value (processor, "drive"), 0.2f);
    EXPECT_EQ (processor.parameters.state.getType().toString(), "state");
    EXPECT_TRUE (xmlOf (save (processor)).contains ("<state>"));
}

TEST (SavedState, PartialBlockChangesOnlyWhatItNames)
{
    KlammorAudioProcessor processor;
    setPlain (processor, "mix", 0.5f);
    setPlain (processor, "output", -3.0f);

    // Parameters the block does not name keep their current values: mix stays at 0.5 and output at
    // -3, while mode and power show defaults only because they were never changed.
    restore (processor, makeBlock ("<STATE><PARAM id=\"drive\" value=\"0.9\"/></STATE>"));

    EXPECT_FLOAT_EQ (value (processor, "drive"), 0.9f);
    EXPECT_FLOAT_EQ (value (processor, "mix"), 0.5f);
    EXPECT_FLOAT_EQ (value (processor, "output"), -3.0f);
    EXPECT_EQ (value (processor, "mode"), 0.0f);
    EXPECT_EQ (value (processor, "power"), 1.0f);
}

TEST (SavedState, ChildWithoutValueTakesTheDefault)
{
    KlammorAudioProcessor processor;
    setPlain (processor, "output", -12.0f);

    // A PARAM child that names output but carries no value resets it from -12 to its default 0,
    // unlike an absent child, which leaves the value alone.
    restore (processor, makeBlock ("<STATE><PARAM id=\"output\"/></STATE>"));
    EXPECT_EQ (value (processor, "output"), 0.0f);
}

TEST (SavedState, UnknownChildrenAndAttributesAreKeptAndWrittenAgain)
{
    KlammorAudioProcessor processor;
    // "ghost" names no parameter and EXTRA is no PARAM, yet both stay in the tree, as does the
    // unknown root attribute.
    restore (processor, makeBlock ("<STATE colour=\"red\"><PARAM id=\"drive\" value=\"0.3\"/>"
                                   "<PARAM id=\"ghost\" value=\"7\"/><EXTRA note=\"kept\"/></STATE>"));

    EXPECT_FLOAT_EQ (value (processor, "drive"), 0.3f);

    const auto xml = juce::parseXML (xmlOf (save (processor)));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("colour"), "red");
    EXPECT_NE (xml->getChildByAttribute ("id", "ghost"), nullptr);
    EXPECT_EQ (xml->getChildByName ("EXTRA")->getStringAttribute ("note"), "kept");

    // Parameters missing from the block get a child of their own again.
    for (auto* id : { "mode", "mix", "output", "power" })
        EXPECT_NE (xml->getChildByAttribute ("id", id), nullptr) << id;
}

TEST (SavedState, LengthFieldBeyondTheBlockStillRestores)
{
    KlammorAudioProcessor processor;
    // The length field claims 100000 bytes against a text of a few dozen; the reader still
    // restores, as the text stops at the trailing zero.
    restore (processor, makeBlock ("<STATE><PARAM id=\"mode\" value=\"2\"/></STATE>", 100000));
    EXPECT_EQ (value (processor, "mode"), 2.0f);
}

TEST (SavedState, TextEndsAtTheFirstZeroByte)
{
    KlammorAudioProcessor processor;
    auto block = makeBlock ("<STATE><PARAM id=\"mode\" value=\"3\"/></STATE>garbage", 1000);
    // indexOf gives the position of "garbage" within the text, and adding the 8 header bytes turns
    // it into the block offset of its "g", the first byte after the closing root tag.
    const auto endOfRoot = xmlOf (block).indexOf ("garbage") + 8;
    // Overwriting that "g" with zero ends the text there, although the length field of 1000
    // reaches past the garbage and the block itself.
    static_cast<char*> (block.getData())[endOfRoot] = 0;

    restore (processor, block);
    EXPECT_EQ (value (processor, "mode"), 3.0f);
}

TEST (SavedState, RandomBlocksNeverCrash)
{
    // A fixed seed makes every run feed the same junk blocks.
    std::mt19937 rng (1234);
    KlammorAudioProcessor processor;
    const auto validPrefix = makeBlock (goodXml);

    for (int i = 0; i < 200; ++i)
    {
        // The first block is 1 MiB; each later one is 0 to 4095 bytes long.
        const auto size = i == 0 ? (size_t) (1 << 20) : (size_t) (rng() % 4096);
        juce::MemoryBlock block (size);

        for (size_t b = 0; b < size; ++b)
            static_cast<uint8_t*> (block.getData())[b] = (uint8_t) rng();

        // Half of them carry a valid header, so the XML reader sees junk too.
        if (i % 2 == 1 && size >= 8)
            block.copyFrom (validPrefix.getData(), 0, 8);

        // No check inside the loop: the test fails only if a block crashes the process or never
        // returns.
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Whatever the junk did, the processor still saves and restores a good block.
    restore (processor, makeBlock (goodXml));
    EXPECT_FLOAT_EQ (value (processor, "drive"), 0.2f);
    EXPECT_EQ (value (processor, "mode"), 3.0f);
}
} // namespace
