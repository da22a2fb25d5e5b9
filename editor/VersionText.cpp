/*
 * Splits the code by integer division and remainder: 21003 gives 2, 10 and 3.
 */
#include "editor/VersionText.h"

namespace Klammor
{
juce::String versionToText (int code)
{
    return juce::String (code / 10000) + "." + juce::String ((code / 100) % 100) + "." + juce::String (code % 100);
}
} // namespace Klammor
