#pragma once

#include <juce_core/juce_core.h>

namespace Klammor
{
/** Value texts of the float parameters.

    The framework snaps and clamps around these functions (before turning a value into
    text, and after reading a typed text), so none of them clamps on its own, and no
    text is ever refused: text without a number reads as 0.
*/
juce::String percentToText (float value, int maximumStringLength);
float percentFromText (const juce::String& text);

juce::String decibelToText (float value, int maximumStringLength);
float decibelFromText (const juce::String& text);
} // namespace Klammor
