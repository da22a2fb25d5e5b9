// Hostile saved-state blocks: inputs that once made the reader misbehave, kept as
// regression cases. A host hands the plug-in whatever its project file holds.

#include "engine/KlammorAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
// A block in the framework's format around raw bytes, which need not be valid UTF-8.
juce::MemoryBlock blockAround (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock save (KlammorAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

// Keeps an embedded zero byte that a plain string literal would end at.
template <size_t N>
std::string withZero (const char (&text)[N])   { return std::string (text, N - 1); }

std::string repeated (const std::string& text, int times)
{
    std::string result;

    for (int i = 0; i < times; ++i)
        result += text;

    return result;
}

struct MalformedCase
{
    const char* name;
    juce::MemoryBlock block;
};

juce::MemoryBlock fromBase64 (const char* text)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (juce::Base64::convertFromBase64 (out, text));
    return out.getMemoryBlock();
}

class HostileTextTest : public ::testing::TestWithParam<MalformedCase> {};

// Texts on which the framework's XML reader read past the end of its buffer, never
// returned, or overflowed the stack. Such blocks are refused and change nothing.
TEST_P (HostileTextTest, IsRefusedAndChangesNothing)
{
    KlammorAudioProcessor processor;
    processor.parameters.getParameter ("drive")->setValueNotifyingHost (0.7f);
    const auto before = save (processor);

    const auto& block = GetParam().block;
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_EQ (save (processor), before);
}

INSTANTIATE_TEST_SUITE_P (Blocks, HostileTextTest, ::testing::Values (
    // Found by the state fuzzer: a run of four-byte lead bytes inside an attribute.
    MalformedCase { "fuzzCrashLeadBytesInAttribute", fromBase64 (
        "VkMyIWsAAAA8P3htbCA9IjEuMCIgZW5jb2Rpbmc9IlVURi04Ij8+IDxTVEFURT48UEFSQU0gaWQ9ImRyaXZlIiB2YWx1ZT0iMC4xMjUiLz48UEFSQU0gafHx"
        "8fHx8fHx8fHx8fHx8fHx8fHx8fHx8fHx8fHxZD0ib3V0cHV0Ii8+PC9TVEFURT4A") },
    MalformedCase { "leadByteAtTheEnd", blockAround ("<STATE><PARAM id=\"drive\" value=\"0.2\"/></STATE>\xF1") },
    MalformedCase { "leadByteBeforeTheZero", blockAround (withZero ("<STATE layout=\"\xF0\0\"/>")) },
    MalformedCase { "loneContinuationByte", blockAround ("<STATE layout=\"\x80\"><PARAM id=\"drive\" value=\"0.2\"/></STATE>") },
    MalformedCase { "leadByteBeforeAscii", blockAround ("<STATE layout=\"\xC3" "A\"><PARAM id=\"drive\" value=\"0.2\"/></STATE>") },
    // Found by the state fuzzer: the reader looped forever.
    MalformedCase { "fuzzHangInstructionInsideElement", fromBase64 (
        "VkMyIa8AAAA8P3htbCB2ZXJzaW9uPSIxLjAiIGVuY29kaW5nPSJVVEYtOCI/PiA8U1RBVEU+PFBBUkEgdmFsdWU9IjAuNSIvPD94bWwgdmVyc2lvbj0iMS4w"
        "IiBlbmNvZGluZz0iVVRGLTgiPz4gPjwvU1RBVEU+AA==") },
    MalformedCase { "instructionBeforeText", blockAround ("<STATE><PARAM id=\"drive\" value=\"0.2\"/><?x?>text</STATE>") },
    MalformedCase { "selfReferringEntity", blockAround ("<!DOCTYPE STATE [<!ENTITY a \"x&a;\">]><STATE layout=\"&a;\"><PARAM id=\"drive\" value=\"0.2\"/></STATE>") },
    // Found by the state fuzzer: the child was bound to "mix" but written back as "drive".
    MalformedCase { "fuzzRepeatedIdAttribute", fromBase64 (
        "VkMyIZIAAAA8P3htbCB2ZXJqaW9uPSIxLjAiIGVuY29kaW5nPSJVVEYtOCI/PiA8c3RhdGU+PFBBUkFNIGlkPSJtaXgiIGlkPSJkcml2ZSJ2YWx1aWQ9Im1p"
        "eCJlPSIwLjUiLz48L0VYVDxSQT48L3N0YXRlPgA=") },
    MalformedCase { "repeatedRootAttribute", blockAround ("<STATE layout=\"mini\" layout=\"full\"><PARAM id=\"drive\" value=\"0.2\"/></STATE>") },
    MalformedCase { "repeatedAfterDecoding", blockAround ("<STATE><PARAM id=\"drive\" value=\"0.2\" base64:value=\""
                                                          + juce::MemoryBlock ("x", 1).toBase64Encoding().toStdString() + "\"/></STATE>") },
    // Found by the state fuzzer: a malformed character reference.
    MalformedCase { "fuzzCrashMalformedReference", fromBase64 (
        "VkMyIdAAAAA8P3htbCB2ZXJOMTA9InZhbEhISHVlInZhbEhISHVlPT0iMC40NSIvPjxQQVI9Zz0iVVRGLTgiPz4gPFRFQVNUPjxQQVJBE00gaWQ9ImRpZD0+"
        "PFBBSEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhI"
        "SEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEhISEgmI3hBTWV2ImlhbHVlPSIwLjQ1HSIvPjxQQVJBTSBpZD0ibWk+AA==") },
    MalformedCase { "referenceAtTheEnd", blockAround ("<STATE layout=\"a\"><PARAM id=\"drive\" value=\"0.2\"/></STATE>&#x") },
    MalformedCase { "referenceBeyondUnicode", blockAround ("<STATE layout=\"&#x110000;\"><PARAM id=\"drive\" value=\"0.2\"/></STATE>") },
    MalformedCase { "referenceToZero", blockAround ("<STATE layout=\"&#0;\"><PARAM id=\"drive\" value=\"0.2\"/></STATE>") },
    MalformedCase { "referenceWithLetters", blockAround ("<STATE layout=\"&#1a2;\"><PARAM id=\"drive\" value=\"0.2\"/></STATE>") },
    MalformedCase { "bareAmpersand", blockAround ("<STATE layout=\"a & b\"><PARAM id=\"drive\" value=\"0.2\"/></STATE>") },
    MalformedCase { "deeplyNested", blockAround ("<STATE><PARAM id=\"drive\" value=\"0.2\"/>" + repeated ("<a>", 200000)
                                                 + repeated ("</a>", 200000) + "</STATE>") }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// Found by the state fuzzer: the framework reads "nan" as a number and no range clamps
// it, so "mix" held NaN. Like any value text that is no number, it now counts as 0.
TEST (SavedStateInput, NotANumberCountsAsZero)
{
    KlammorAudioProcessor processor;
    const auto block = fromBase64 (
        "VkMyIa8AAAA8P3htbCB2ZXJzaW9uPSIxLjAiIGVuY29kaW5nPSJVVEYtOCI/PiA8U1RBVEU+PFBBUkFNIGlkPSJvdXRwdXQiIHZhbHVlPSIxZTkiLz48UEFS"
        "QU0gaWQ9Im1peCIgdmFsdWU9Ii1uYW43Ii8+PFBBUkFNIGlkPSJtb2RlIiB2YWx1ZT0iMy41Ii8+PFBBUkFNIGlkPSJwb3dlciIgdmFsdWU9IjAuNSIvPjwv"
        "U1RBVEU+AA==");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    auto value = [&] (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); };
    EXPECT_EQ (value ("mix"), 0.0f);
    EXPECT_EQ (value ("output"), 12.0f);   // 1e9 is a number: clamped to the top of the range

    for (const auto* text : { "nan", "NaN", "-nan", "nan(0x1)" })
    {
        const auto other = blockAround (std::string ("<STATE><PARAM id=\"drive\" value=\"") + text + "\"/></STATE>");
        processor.parameters.getParameter ("drive")->setValueNotifyingHost (0.5f);
        processor.setStateInformation (other.getData(), (int) other.getSize());
        EXPECT_EQ (value ("drive"), 0.0f) << text;
    }
}

TEST (SavedStateInput, CommentsAndManyUnknownChildrenAreStillAccepted)
{
    KlammorAudioProcessor processor;
    const auto block = blockAround ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <!-- saved by hand --><STATE>"
                                    + repeated ("<EXTRA note=\"&lt;kept&gt; &amp; &#233;&#x1F4E2;&#10;\"/>", 400)
                                    + "<PARAM id=\"drive\" value=\"0.2\"/></STATE>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("drive")->load(), 0.2f);
    EXPECT_EQ (processor.parameters.state.getChildWithName ("EXTRA").getProperty ("note").toString(),
               juce::String::fromUTF8 ("<kept> & \xC3\xA9\xF0\x9F\x93\xA2\n"));
}

TEST (SavedStateInput, WellFormedMultiByteTextIsStillAccepted)
{
    KlammorAudioProcessor processor;
    const std::string layout = "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xA2";   // e-acute, euro sign, loudspeaker

    const auto block = blockAround ("<STATE layout=\"" + layout + "\"><PARAM id=\"drive\" value=\"0.2\"/></STATE>");
    processor.setStateInformation (block.getData(), (int) block.getSize());

    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("drive")->load(), 0.2f);
    EXPECT_EQ (processor.parameters.state.getProperty ("layout").toString(),
               juce::String::fromUTF8 (layout.data(), (int) layout.size()));
}
} // namespace
