// Feeds arbitrary addresses to the trusted-download-address test. An accepted address is
// opened in the user's browser, so besides crashes this checks that every accepted
// address names the maker's host the way a browser reads it: "https://", then an
// authority (ended by "/", "\", "?" or "#") holding no user name, whose host (before any
// ":port") is the maker's domain or lies inside it and is spelt only with the characters
// of a host name. Nowhere may it hold white space, a control character or one of the
// ASCII characters that never stand unescaped in an address.

#include "FuzzSupport.h"

#include "update/VersionRules.h"

namespace
{
bool browserSeesMakersHost (const juce::String& address)
{
    if (! address.startsWith ("https://"))
        return false;

    auto rest = address.substring (8);

    // A browser skips any further slashes or backslashes before the authority.
    while (rest.startsWithChar ('/') || rest.startsWithChar ('\\'))
        rest = rest.substring (1);

    const auto end = rest.indexOfAnyOf ("/\\?#");
    const auto authority = end < 0 ? rest : rest.substring (0, end);

    if (authority.containsChar ('@'))
        return false;

    const auto host = authority.upToFirstOccurrenceOf (":", false, false);
    const auto port = authority.fromFirstOccurrenceOf (":", false, false);

    if (! port.containsOnly ("0123456789"))
        return false;

    const juce::String domain (KLAMMOR_MAKER_DOMAIN);

    return host.isNotEmpty()
        && host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-.")
        && (host == domain || host.endsWith ("." + domain));
}

bool holdsOnlyAddressCharacters (const juce::String& address)
{
    // Unicode's white space beyond ASCII and Latin-1.
    static const juce::String wideSpaces = []
    {
        juce::String spaces;

        for (const auto c : { 0x1680, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                              0x2009, 0x200a, 0x2028, 0x2029, 0x202f, 0x205f, 0x3000 })
            spaces += juce::String::charToString ((juce::juce_wchar) c);

        return spaces;
    }();

    for (const auto c : address)
    {
        if (c < 0x21 || (c >= 0x7f && c <= 0xa0) || juce::String ("\"`\\<>{}|^").containsChar (c)
            || wideSpaces.containsChar (c))
            return false;
    }

    return true;
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    KlammorFuzz::initialiseProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Addresses come out of the JSON reader or the settings file as valid text.
    if (size > 4096 || ! juce::CharPointer_UTF8::isValidString ((const char*) data, (int) size))
        return 0;

    const auto address = juce::String::fromUTF8 ((const char*) data, (int) size);

    if (Klammor::isTrustedDownloadUrl (address))
    {
        KLAMMOR_FUZZ_CHECK (browserSeesMakersHost (address), "accepted, but a browser would not open the maker's host: " + address);
        KLAMMOR_FUZZ_CHECK (holdsOnlyAddressCharacters (address), "accepted, but holds a character no address may: " + address);
    }

    return 0;
}
