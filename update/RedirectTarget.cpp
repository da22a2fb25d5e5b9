/*
 * Resolves a redirect's Location value against the address that gave it, and returns the absolute
 * target only when it is https with a non-empty host; otherwise it returns an empty text. Garbled
 * values are refused first. The current address is then split into origin, path and query, the
 * reference is joined by its form, and the result's scheme and host are checked.
 */
#include "update/RedirectTarget.h"

namespace Klammor
{

namespace
{
    bool isGarbled (const juce::String& location)
    {
        // Any control character, space, DEL or non-ASCII character, backslash or comma refuses the
        // value.
        for (auto c : location)
            if (c <= ' ' || c >= 0x7f || c == '\\' || c == ',')
                return true;

        return location.isEmpty();
    }

    /** Length of a leading "scheme:" (letters, digits, "+", "-", "." after a letter), or 0. */
    int schemeLength (const juce::String& address)
    {
        // On an empty text, index 0 gives a null character, which is not a letter.
        if (! juce::CharacterFunctions::isLetter (address[0]))
            return 0;

        for (int i = 1; i < address.length(); ++i)
        {
            const auto c = address[i];

            if (c == ':')
                return i + 1;

            if (! (juce::CharacterFunctions::isLetterOrDigit (c) || c == '+' || c == '-' || c == '.'))
                return 0;
        }

        // Without a colon the text has no scheme, so it is taken as relative.
        return 0;
    }

    juce::String withoutFragment (const juce::String& address)
    {
        return address.upToFirstOccurrenceOf ("#", false, false);
    }
}

juce::String httpsRedirectTarget (const juce::String& currentAddress, const juce::String& headerValue)
{
    // White space around a header's value is not part of it.
    const auto location = headerValue.trim();

    if (isGarbled (location))
        return {};

    const auto base = withoutFragment (currentAddress);
    const auto baseScheme = schemeLength (base);

    // A base without "//" after its scheme has no authority to resolve against.
    if (baseScheme == 0 || base.substring (baseScheme, baseScheme + 2) != "//")
        return {};

    // "scheme://authority", then the path (empty or starting with "/"), then any query.
    const auto authorityEnd = base.indexOfAnyOf ("/?", baseScheme + 2);
    const auto origin = base.substring (0, authorityEnd < 0 ? base.length() : authorityEnd);
    const auto baseWithoutQuery = base.upToFirstOccurrenceOf ("?", false, false);
    const auto basePath = baseWithoutQuery.substring (origin.length());

    const auto reference = withoutFragment (location);
    juce::String target;

    if (schemeLength (reference) > 0)
        target = reference;
    else if (reference.startsWith ("//"))
        target = base.substring (0, baseScheme) + reference;
    else if (reference.startsWithChar ('/'))
        target = origin + reference;
    else if (reference.isEmpty())
        target = base;
    else if (reference.startsWithChar ('?'))
        target = baseWithoutQuery + reference;
    else
        target = origin + (basePath.isEmpty() ? juce::String ("/") : basePath.upToLastOccurrenceOf ("/", true, false)) + reference;

    const juce::String https ("https://");

    // A scheme-relative reference inherits the base's scheme, so it is refused here when the base
    // is plain http.
    if (! target.startsWithIgnoreCase (https))
        return {};

    const auto rest = target.substring (https.length());
    const auto pathStart = rest.indexOfAnyOf ("/?");
    const auto authority = pathStart < 0 ? rest : rest.substring (0, pathStart);
    const auto host = authority.fromLastOccurrenceOf ("@", false, false).upToFirstOccurrenceOf (":", false, false);

    if (host.isEmpty())
        return {};

    return https + rest;
}

} // namespace Klammor
