#pragma once

#include <juce_core/juce_core.h>

namespace Klammor
{
/** The release text of a version code (major * 10000 + minor * 100 + patch), without
    leading zeros: 21003 gives "2.10.3".
*/
juce::String versionToText (int code);
} // namespace Klammor
