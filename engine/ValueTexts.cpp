#include "engine/ValueTexts.h"

namespace Klammor
{
namespace
{
    /** Reads the leading decimal number out of whatever is left once every character
        other than digits, '.' and '-' is dropped ("12.5 %" -> 12.5, "50,5" -> 505).
    */
    double readNumber (const juce::String& text)
    {
        return text.retainCharacters ("0123456789.-").getDoubleValue();
    }
} // namespace

juce::String percentToText (float value, int /*maximumStringLength*/)
{
    // roundToInt sends an exact half to the even neighbour: 0.125 shows as 12 %.
    return juce::String (juce::roundToInt (value * 100.0f)) + " %";
}

float percentFromText (const juce::String& text)
{
    return (float) readNumber (text) / 100.0f;
}

juce::String decibelToText (float value, int /*maximumStringLength*/)
{
    return juce::String ((double) value, 1) + " dB";
}

float decibelFromText (const juce::String& text)
{
    return (float) readNumber (text);
}
} // namespace Klammor
