// Feeds arbitrary text to the version-text reader and compares it with the rule written
// out independently: after byte-order marks are dropped and white space is trimmed, an
// optional "v" or "V", then one to three parts of one or two ASCII digits separated by
// single dots. Any other text is invalid (-1).

#include "FuzzSupport.h"

#include "update/VersionRules.h"

#include <regex>

namespace
{
int expectedCode (const juce::String& text)
{
    const auto s = text.removeCharacters (juce::String::charToString ((juce::juce_wchar) 0xfeff)).trim().toStdString();

    static const std::regex rule ("^[vV]?([0-9]{1,2})(?:\\.([0-9]{1,2}))?(?:\\.([0-9]{1,2}))?$");
    std::smatch parts;

    if (! std::regex_match (s, parts, rule))
        return -1;

    auto code = 0;

    for (size_t k = 1; k <= 3; ++k)
        code = code * 100 + (parts[k].matched ? std::stoi (parts[k].str()) : 0);

    return code;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    KlammorFuzz::initialiseProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Version texts come out of the JSON reader, which only ever makes valid text.
    if (size > 4096 || ! juce::CharPointer_UTF8::isValidString ((const char*) data, (int) size))
        return 0;

    const auto text = juce::String::fromUTF8 ((const char*) data, (int) size);
    const auto code = Klammor::versionCodeFromText (text);

    KLAMMOR_FUZZ_CHECK (code == expectedCode (text),
                        "\"" + text + "\" gives " + juce::String (code) + ", the rule says " + juce::String (expectedCode (text)));

    if (code >= 0)
    {
        const auto written = juce::String (code / 10000) + "." + juce::String (code / 100 % 100) + "." + juce::String (code % 100);
        KLAMMOR_FUZZ_CHECK (Klammor::versionCodeFromText (written) == code, "the code's own text reads back: " + written);
    }

    return 0;
}
