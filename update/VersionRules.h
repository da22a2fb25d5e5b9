#pragma once

#include "update/UpdateInfo.h"

#include <juce_core/juce_core.h>

namespace Klammor
{

/** Version code of the running release "0.3.1": major * 10000 + minor * 100 + patch. */
constexpr int kCurrentVersionCode = 301;

/** Turns a published version text into its version code, or -1 when the text is invalid.

    Accepts one to three parts of one or two decimal digits separated by ".", optionally
    preceded by "v" or "V", with white space (and stray byte-order marks) ignored at either
    end. Missing parts count as 0, so "1.2" is 10200 and "3" is 30000; codes therefore
    compare in release order.
*/
int versionCodeFromText (const juce::String& versionText);

/** True only for an "https://" address whose host is the maker's domain or lies inside it.

    The version description comes from the network, so its download address is opened in
    the user's browser only when it passes this test. Both the prefix and the host are
    compared exactly (no case folding): anything unusual is refused rather than guessed at.
    So is an address holding a character that never stands unescaped in one: white space,
    control characters, '"', '`', '\\', '<', '>', '{', '}', '|' and '^'.
*/
bool isTrustedDownloadUrl (const juce::String& address);

/** Reads the body of a version-description answer, as the checker received it: UTF-8
    JSON, possibly with a byte-order mark. Returns status 1 with the version code of
    "latest" and, when it passes isTrustedDownloadUrl, the "url"; a fresh result (status 0)
    when the body holds no valid version.
*/
UpdateInfo readVersionDescription (const void* body, size_t numBytes);

} // namespace Klammor
