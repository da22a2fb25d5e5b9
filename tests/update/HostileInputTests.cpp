// Bodies and addresses a hostile or broken server (or a damaged settings file) can hand
// the update checker. The cases marked as found by a fuzzer once made the framework's
// string or JSON code read or write past a buffer, or overflow an integer.

#include "TestSupport.h"

#include "update/VersionRules.h"
#include "update/WellFormedUtf8.h"

#include <gtest/gtest.h>

namespace
{
using Klammor::UpdateInfo;

std::string bytesFromBase64 (const char* text)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (juce::Base64::convertFromBase64 (out, text));
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}

const std::string web = "https://www." KLAMMOR_MAKER_DOMAIN "/plugins/klammor";

struct BodyCase
{
    const char* name;
    std::string body;
    int status;
    int version;
    std::string url;
};

class VersionDescriptionBody : public ::testing::TestWithParam<BodyCase> {};

TEST_P (VersionDescriptionBody, GivesTheExpectedResult)
{
    const auto& c = GetParam();
    const auto result = Klammor::readVersionDescription (c.body.data(), c.body.size());

    EXPECT_EQ (result.status, c.status);
    EXPECT_EQ (result.latestVersion, c.version);
    EXPECT_EQ (result.url.toStdString(), c.url);
}

INSTANTIATE_TEST_SUITE_P (Bodies, VersionDescriptionBody, ::testing::Values (
    BodyCase { "valid", "{\"latest\": \"0.3.2\", \"url\": \"" + web + "\"}", 1, 302, web },
    BodyCase { "longNumberInAStringIsFine", "{\"latest\": \"1.0\", \"note\": \"12345678901234567890123\"}", 1, 10000, "" },
    BodyCase { "eighteenDigitsAreFine", "{\"latest\": \"1.0\", \"size\": 123456789012345678}", 1, 10000, "" },
    // Found by the description fuzzer: the framework's JSON reader overflowed a 64-bit
    // integer on the digits of a number (undefined behaviour).
    BodyCase { "fuzzOverflowingNumber", bytesFromBase64 (
        "WzE1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTU1NTUsIHt0YWVsYmJiYmJiYmJiYmJiYnRzIiI6MS4yLjNQNCJ9YmJiYmJiYmJiYmJiYmIgIjAifV0="),
              0, -1, "" },
    BodyCase { "overflowingNumberBesideAValidVersion", "{\"latest\": \"1.0\", \"size\": 12345678901234567890}", 0, -1, "" },
    // Found by the description fuzzer: removing the byte-order mark joined two runs of digits.
    BodyCase { "fuzzDigitsJoinedByAByteOrderMark", bytesFromBase64 (
        "CVtbW1tbWzU1MTExMTExMTU1NTU177u/NTU1MTU1LjU1NTU1NTU1NWNiO2I1NSJ9NTU1XTU1NTE1NS41NTU1NTU1NTVjYjtiNTUifTU1NV01NTU1"), 0, -1, "" },
    // Found by the description fuzzer: after a minus sign the framework's reader takes the
    // next character as a digit even when it is a quote, so the digits behind that quote
    // belong to a number, not to a string.
    BodyCase { "fuzzQuoteAfterAMinusSign", bytesFromBase64 (
        "WzEsLSI2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2MSwtWzEsLSIxLC0xLC0iMiwxLC0iMSwtIjEsLSIyLDEsLSIxLC0i"), 0, -1, "" },
    BodyCase { "minusQuoteBeforeDigits", "{\"latest\": \"1.0\", \"size\": -\"1234567890123456789\"}", 0, -1, "" },
    BodyCase { "negativeNumberIsFine", "{\"latest\": \"1.0\", \"size\": -123456789012345678}", 1, 10000, "" },
    BodyCase { "overflowingExponent", "{\"latest\": \"1.0\", \"size\": 1e-2147483650}", 0, -1, "" },
    BodyCase { "nineDigitExponentIsFine", "{\"latest\": \"1.0\", \"size\": 1.5E+123456789}", 1, 10000, "" },
    BodyCase { "leadByteAtTheEnd", "{\"latest\": \"1.0\"}\xF0", 0, -1, "" },
    BodyCase { "overlongSlashInTheAddress", "{\"latest\": \"1.0\", \"url\": \"https://www." KLAMMOR_MAKER_DOMAIN "\xC0\xAF" "x\"}", 0, -1, "" },
    BodyCase { "surrogateInTheVersion", "{\"latest\": \"1.\xED\xA0\x80\"}", 0, -1, "" },
    BodyCase { "escapedSurrogateInTheAddress", "{\"latest\": \"1.0\", \"url\": \"" + web + "\\ud800\"}", 1, 10000, "" }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (TrustedAddress, MalformedTextIsRefused)
{
    // Found by the address fuzzer: overlong forms in a string made the framework's
    // address parsing write past the end of a buffer.
    const auto fuzzCase = bytesFromBase64 ("aHR0cHM6Ly9lZT8maHR0cHM6Ly9lPzovdC92y5p9wIvQh3dpy5olQWl2L2U/Oi90L3bLmsCL0IfajEF2aS8vZT86L3QvdsuawIvQh3dpy5o=");

    for (const auto& bytes : { fuzzCase,
                               std::string ("https://www." KLAMMOR_MAKER_DOMAIN "/\xC0\xAF"),
                               std::string ("https://www." KLAMMOR_MAKER_DOMAIN "/\xF0"),
                               std::string ("https://www." KLAMMOR_MAKER_DOMAIN "/\xED\xA0\x80") })
    {
        EXPECT_FALSE (Klammor::isWellFormedUtf8 (bytes.data(), bytes.size()));
        EXPECT_FALSE (Klammor::isTrustedDownloadUrl (juce::String::fromUTF8 (bytes.data(), (int) bytes.size())));
    }

    EXPECT_TRUE (Klammor::isTrustedDownloadUrl (juce::String::fromUTF8 ("https://www." KLAMMOR_MAKER_DOMAIN "/caf\xC3\xA9")));
}

TEST (TrustedAddress, WellFormedUtf8FollowsTheStandard)
{
    struct Case { std::string bytes; bool wellFormed; };

    const Case cases[] {
        { "", true },
        { std::string ("a\0b", 3), true },
        { "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x93\xA2", true },     // 2, 3 and 4 bytes
        { "\xEF\xBB\xBF{}", true },                           // byte-order mark
        { "\xF4\x8F\xBF\xBF", true },                         // U+10FFFF
        { "\xC0\xAF", false }, { "\xC1\xBF", false },         // overlong 2 bytes
        { "\xE0\x9F\xBF", false }, { "\xF0\x8F\xBF\xBF", false },   // overlong 3 and 4 bytes
        { "\xED\xA0\x80", false },                            // surrogate
        { "\xF4\x90\x80\x80", false }, { "\xF5\x80\x80\x80", false },   // above U+10FFFF
        { "\x80", false }, { "\xC3", false }, { "\xE2\x82", false }, { "\xC3\x28", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Klammor::isWellFormedUtf8 (c.bytes.data(), c.bytes.size()), c.wellFormed)
            << juce::String::toHexString (c.bytes.data(), (int) c.bytes.size());
}

TEST (TrustedAddress, DamagedSettingsFileAddressIsNeverTrusted)
{
    KlammorTest::ScopedTemporaryHome home;
    home.getSettingsFolder().createDirectory();

    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                            "  <VALUE name=\"latestVersion\" val=\"302\"/>\n"
                            "  <VALUE name=\"latestUrl\" val=\"https://www." KLAMMOR_MAKER_DOMAIN "/\xC0\xAF\xC0\xAF" "a\"/>\n"
                            "  <VALUE name=\"lastUpdateCheck\" val=\"" + std::to_string (juce::Time::currentTimeMillis()) + "\"/>\n"
                            "</PROPERTIES>\n";
    ASSERT_TRUE (home.getSettingsFile().replaceWithData (xml.data(), xml.size()));

    auto service = Klammor::UpdateService::getInstance();
    juce::String address;

    {
        const juce::ScopedLock sl (service->lock);
        address = service->latestUrl;
    }

    // What the editor's update notice does with the remembered address.
    EXPECT_FALSE (Klammor::isTrustedDownloadUrl (address));
}
} // namespace
