#include "update/VersionRules.h"

#include "update/WellFormedUtf8.h"

#include <cstring>

namespace Klammor
{

namespace
{
    juce::String byteOrderMark()
    {
        return juce::String::charToString ((juce::juce_wchar) 0xfeff);
    }

    // White space (Unicode's, not the locale's) and control characters, and the ASCII
    // characters that may not stand unescaped anywhere in an address. Browsers drop or
    // escape some of them and launchers or shells act on others, so an address holding
    // one cannot be trusted to open what it seems to name.
    bool hasNoPlaceInAnAddress (juce::juce_wchar c)
    {
        if (c <= 0x20 || (c >= 0x7f && c <= 0xa0))
            return true;

        switch (c)
        {
            case '"': case '`': case '\\': case '<': case '>': case '{': case '}': case '|': case '^':
            case 0x1680: case 0x2028: case 0x2029: case 0x202f: case 0x205f: case 0x3000:
                return true;

            default:
                return c >= 0x2000 && c <= 0x200a;
        }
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
    // The address may come from the settings file; the framework's address parsing
    // overruns its buffers on malformed text.
    if (const auto* raw = address.toRawUTF8(); ! isWellFormedUtf8 (raw, std::strlen (raw)))
        return false;

    static const juce::String scheme ("https://");
    const juce::String makerDomain (KLAMMOR_MAKER_DOMAIN);

    if (makerDomain.isEmpty() || ! address.startsWith (scheme))
        return false;

    for (auto p = address.getCharPointer(); ! p.isEmpty();)
        if (hasNoPlaceInAnAddress (p.getAndAdvance()))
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

//==============================================================================
namespace
{
    // The framework's JSON reader gathers the digits of a number's integer part in a
    // 64-bit integer and those of an exponent in a 32-bit one, without a check, so 19 or
    // more of the first or 10 or more of the second overflow (undefined behaviour). No
    // version description needs such a number; a text holding one is refused.
    bool holdsOverlongNumber (const char* text, size_t numBytes)
    {
        auto inString = false, escaped = false;
        size_t digits = 0;
        auto inExponent = false;

        for (size_t i = 0; i < numBytes; ++i)
        {
            const auto c = text[i];

            if (inString)
            {
                if (escaped)        escaped = false;
                else if (c == '\\') escaped = true;
                else if (c == '"')  inString = false;

                continue;
            }

            if (c >= '0' && c <= '9')
            {
                if (++digits > (inExponent ? 9u : 18u))
                    return true;

                continue;
            }

            // A minus sign that is no exponent's starts a number: the reader skips white
            // space and takes the next character as the first digit whatever it is (a
            // quote there opens no string), then gathers the digits after it. A character
            // that is no digit can stand for a value of up to seven digits.
            if (c == '-' && ! (i > 0 && (text[i - 1] == 'e' || text[i - 1] == 'E')))
            {
                auto next = i + 1;

                while (next < numBytes && juce::CharacterFunctions::isWhitespace (text[next]))
                    ++next;

                if (next >= numBytes)
                    return false;

                // Skip the whole multi-byte sequence of a first character that is not ASCII.
                auto last = next;

                while (last + 1 < numBytes && (static_cast<unsigned char> (text[last + 1]) & 0xc0) == 0x80)
                    ++last;

                digits = (text[next] >= '0' && text[next] <= '9') ? 1 : 7;
                inExponent = false;
                i = last;
                continue;
            }

            // A run of digits that follows "e", "e+" or "e-" is an exponent.
            inExponent = (c == 'e' || c == 'E') || ((c == '+' || c == '-') && i > 0 && (text[i - 1] == 'e' || text[i - 1] == 'E'));
            digits = 0;

            if (c == '"')
                inString = true;
        }

        return false;
    }
}

UpdateInfo readVersionDescription (const void* body, size_t numBytes)
{
    UpdateInfo answer;

    // A body that is no well-formed UTF-8 is no JSON; neither is it safe to hand to the
    // framework's string and JSON code.
    const auto* bytes = static_cast<const char*> (body);

    if (! isWellFormedUtf8 (bytes, numBytes))
        return answer;

    const auto text = juce::String::fromUTF8 (bytes, (int) numBytes)
                          .removeCharacters (byteOrderMark());

    // Looked for after the byte-order marks are gone, since their removal joins digits.
    if (const auto* utf8 = text.toRawUTF8(); holdsOverlongNumber (utf8, std::strlen (utf8)))
        return answer;

    const auto json = juce::JSON::parse (text);

    if (auto* object = json.isObject() ? json.getDynamicObject() : nullptr)
    {
        if (object->hasProperty ("latest"))
        {
            const auto code = versionCodeFromText (object->getProperty ("latest").toString());

            if (code >= 0)
            {
                answer.status = 1;
                answer.latestVersion = code;

                const auto downloadUrl = object->getProperty ("url").toString();

                if (isTrustedDownloadUrl (downloadUrl))
                    answer.url = downloadUrl;
            }
        }
    }

    return answer;
}

} // namespace Klammor
