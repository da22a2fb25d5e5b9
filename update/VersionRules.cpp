#include "update/VersionRules.h"

namespace Klammor
{

namespace
{
    juce::String byteOrderMark()
    {
        return juce::String::charToString ((juce::juce_wchar) 0xfeff);
    }
}

//==============================================================================
int versionCodeFromText (const juce::String& versionText)
{
    auto s = versionText.removeCharacters (byteOrderMark()).trim();

    // Only the prefix letter goes; anything after it must already be the number itself.
    if (s.startsWithIgnoreCase ("v"))
        s = s.substring (1);

    if (s.isEmpty() || s.startsWithChar ('.') || s.endsWithChar ('.') || s.contains (".."))
        return -1;

    const auto parts = juce::StringArray::fromTokens (s, ".", "");

    if (parts.size() < 1 || parts.size() > 3)
        return -1;

    auto code = 0;

    for (auto k = 0; k < 3; ++k)
    {
        auto value = 0;

        if (k < parts.size())
        {
            const auto& part = parts[k];

            if (part.isEmpty() || part.length() > 2 || ! part.containsOnly ("0123456789"))
                return -1;

            value = part.getIntValue();
        }

        code = code * 100 + value;
    }

    return code;
}

//==============================================================================
bool isTrustedDownloadUrl (const juce::String& address)
{
    static const juce::String scheme ("https://");
    const juce::String makerDomain (KLAMMOR_MAKER_DOMAIN);

    if (makerDomain.isEmpty() || ! address.startsWith (scheme))
        return false;

    const auto host = juce::URL (address).getDomain();

    if (host.isEmpty() || ! host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-."))
        return false;

    // juce::URL takes the host as the text up to the first "/" or ":", but a browser reads
    // "https://maker:x@elsewhere/" as a user name on elsewhere, and treats "\" like "/".
    // So everything between the scheme and the path must be the host, optionally followed
    // by a numeric port, or the address is refused.
    const auto authority = address.substring (scheme.length())
                                  .trimCharactersAtStart ("/")
                                  .upToFirstOccurrenceOf ("/", false, false)
                                  .upToFirstOccurrenceOf ("?", false, false)
                                  .upToFirstOccurrenceOf ("#", false, false);

    if (authority != host)
    {
        const auto port = authority.fromFirstOccurrenceOf (host + ":", false, false);

        if (! authority.startsWith (host + ":") || ! port.containsOnly ("0123456789"))
            return false;
    }

    return host == makerDomain || host.endsWith ("." + makerDomain);
}

} // namespace Klammor
