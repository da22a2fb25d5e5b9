// Feeds arbitrary addresses to the trusted-download-address test. An accepted address is
// opened in the user's browser, so besides crashes this checks that every accepted
// address names the maker's host the way a browser reads it: "https://", then an
// authority (ended by "/", "\", "?" or "#") holding no user name, whose host (before any
// ":port") is the maker's domain or lies inside it and is spelt only with the characters
// of a host name.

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
        KLAMMOR_FUZZ_CHECK (browserSeesMakersHost (address), "accepted, but a browser would not open the maker's host: " + address);

    return 0;
}
