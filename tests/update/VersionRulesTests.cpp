#include "update/VersionRules.h"

#include <gtest/gtest.h>

namespace
{
using Klammor::isTrustedDownloadUrl;
using Klammor::versionCodeFromText;

TEST (VersionRules, VersionCodeOfPublishedTexts)
{
    const auto bom = juce::String::charToString ((juce::juce_wchar) 0xfeff);

    const struct { juce::String text; int code; } cases[] =
    {
        { "0.3.1",              301 },
        { "1.2",                10200 },
        { " V2.10.3 ",          21003 },
        { "v1.0.0",             10000 },
        { "12",                 120000 },
        { "00.01",              100 },
        { "99.99.99",           999999 },
        { bom + "1.2.3",        10203 },
        { juce::var (2).toString(), 20000 },   // "latest" given as a JSON number
        { "1.2.3.4",            -1 },
        { "1..2",               -1 },
        { ".1",                 -1 },
        { "1.",                 -1 },
        { "100.1",              -1 },
        { "1.a",                -1 },
        { "1. 2",               -1 },
        { "v 1.2",              -1 },          // no second trim after the prefix
        { "vv1",                -1 },
        { "v",                  -1 },
        { "-1.2",               -1 },
        { "+1",                 -1 },
        { "",                   -1 },
        { "   ",                -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (versionCodeFromText (c.text), c.code) << "text: \"" << c.text << "\"";
}

TEST (VersionRules, RunningVersionCodeMatchesTheBuiltVersion)
{
    EXPECT_EQ (versionCodeFromText (JucePlugin_VersionString), Klammor::kCurrentVersionCode);
}

TEST (VersionRules, TrustedDownloadAddresses)
{
    const juce::String d (KLAMMOR_MAKER_DOMAIN);
    const juce::String e ("elsewhere.invalid");

    const struct { juce::String address; bool trusted; } cases[] =
    {
        { "https://" + d + "/page",                 true },
        { "https://downloads." + d + "/page",       true },
        { "https://" + d + ":8443/page",            true },   // the port is not part of the host
        { "https://" + d + "?x=1",                  true },
        { "https://" + d,                           true },
        { "http://" + d + "/page",                  false },
        { "HTTPS://" + d + "/page",                 false },  // the prefix test is case-sensitive
        { "https://" + d.toUpperCase() + "/page",   false },  // so is the host compare
        { "https://x" + d + "/page",                false },
        { "https://" + d + "." + e + "/page",       false },
        { "https://user@" + d + "/page",            false },
        { "https://" + e + "/#" + d,                false },  // the anchor goes before the host is taken
        { "",                                       false },
        { "https://",                               false },
        { "https:///" + d,                          true },   // browsers skip the extra slash too
        // A browser opens these on the other host: a user name with a password, and a
        // backslash, which browsers read like "/".
        { "https://" + d + ":secret@" + e + "/page", false },
        { "https://" + e + "\\." + d + "/page",     false },
        { "https://" + d + ":443\\@" + e + "/page", false },
        { "https://" + e + "\t." + d + "/page",     false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isTrustedDownloadUrl (c.address), c.trusted) << "address: \"" << c.address << "\"";
}

TEST (VersionRules, AddressesHoldingCharactersThatNoAddressHoldsAreRefused)
{
    const juce::String d (KLAMMOR_MAKER_DOMAIN);

    // White space and control characters (ASCII and beyond), then the ASCII characters
    // that may not stand in an address unescaped.
    const juce::juce_wchar refused[] =
    {
        ' ', '\t', '\n', '\r', '\v', '\f', 0x01, 0x1b, 0x1f, 0x7f, 0x85, 0x9f, 0xa0, 0x2028, 0x3000,
        '"', '`', '\\', '<', '>', '{', '}', '|', '^',
    };

    // Wherever it stands: in the path, at its end, in the query and in the anchor.
    const char* const places[] = { "https://HOST/dl/CHARx", "https://HOST/dlCHAR", "https://HOST/dl?q=CHAR", "https://HOST/dl#CHAR" };

    for (const auto c : refused)
    {
        for (const auto* place : places)
        {
            const auto address = juce::String (place).replace ("CHAR", juce::String::charToString (c)).replace ("HOST", d);
            EXPECT_FALSE (isTrustedDownloadUrl (address)) << "character " << (int) c << " in \"" << address << "\"";
        }
    }

    // Characters an address may hold keep it trusted, even those a shell would act on.
    const juce::String accepted[] =
    {
        "https://" + d + "/dl/$(touch$IFS/tmp/x)",
        "https://" + d + "/dl/x;y&z=1",
        "https://" + d + "/dl/'a'!*+,~@:",
        "https://" + d + "/dl/%22%60%20",
        "https://" + d + "/dl?q=a;b#part",
    };

    for (const auto& address : accepted)
        EXPECT_TRUE (isTrustedDownloadUrl (address)) << "address: \"" << address << "\"";
}

TEST (VersionRules, TheMakersWebHostIsTrusted)
{
    EXPECT_TRUE (isTrustedDownloadUrl ("https://" KLAMMOR_WEB_HOST "/plugins/klammor"));
}

} // namespace
