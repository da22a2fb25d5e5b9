/*
 * Turns the render command's option words into RenderOptions. parse reads the arguments as
 * name-value pairs and checks each value with parseNumber, parseSwitch or the voice list. It
 * stores the value in the matching optional field, and a name given twice keeps its last value.
 * The first problem stops parsing with a message in error, and fields set by earlier pairs stay
 * set.
 */
#include "host/RenderOptions.h"

namespace KlammorHost
{
namespace
{
    bool parseNumber (const juce::String& text, float low, float high, float& result)
    {
        const auto trimmed = text.trim();

        // Checked before getFloatValue, which yields 0 for text it cannot read, so 'abc' would
        // otherwise pass as 0.
        if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
            return false;

        const auto value = trimmed.getFloatValue();

        // isfinite rejects values too large for a float, such as '1e99'. The range check is
        // inclusive at both ends.
        if (! std::isfinite (value) || value < low || value > high)
            return false;

        result = value;
        return true;
    }

    bool parseSwitch (const juce::String& text, bool& result)
    {
        if (text.equalsIgnoreCase ("on"))   { result = true;  return true; }
        if (text.equalsIgnoreCase ("off"))  { result = false; return true; }
        return false;
    }

    // The array order gives the index stored in mode: CLASSIC is 0 and CRUSHED is 3.
    const char* const voices[] = { "CLASSIC", "POLICE", "STADIUM", "CRUSHED" };
} // namespace

bool RenderOptions::parse (const juce::StringArray& args, juce::String& error)
{
    for (int i = 0; i < args.size(); i += 2)
    {
        const auto& name = args[i];

        if (i + 1 >= args.size())
        {
            error = "option " + name + " needs a value";
            return false;
        }

        const auto& value = args[i + 1];
        auto bad = [&] (const juce::String& expected)
        {
            error = "bad value '" + value + "' for " + name + ": expected " + expected;
            return false;
        };

        float number = 0.0f;
        bool flag = false;

        if (name == "--mode")
        {
            int index = -1;

            // Names match case-insensitively, so 'police' gives 1.
            for (int v = 0; v < 4; ++v)
                if (value.equalsIgnoreCase (voices[v]))
                    index = v;

            if (index < 0)
                return bad ("CLASSIC, POLICE, STADIUM or CRUSHED");

            mode = index;
        }
        else if (name == "--drive")
        {
            if (! parseNumber (value, 0.0f, 1.0f, number))  return bad ("a number from 0 to 1");
            drive = number;
        }
        else if (name == "--mix")
        {
            if (! parseNumber (value, 0.0f, 1.0f, number))  return bad ("a number from 0 to 1");
            mix = number;
        }
        else if (name == "--output")
        {
            if (! parseNumber (value, -24.0f, 12.0f, number))  return bad ("decibels from -24 to 12");
            outputDb = number;
        }
        else if (name == "--power")
        {
            if (! parseSwitch (value, flag))  return bad ("on or off");
            power = flag;
        }
        else if (name == "--bypass")
        {
            if (! parseSwitch (value, flag))  return bad ("on or off");
            bypass = flag;
        }
        else if (name == "--block")
        {
            // The floor test rejects fractions such as 2.5, leaving whole numbers from 1 to 65536.
            if (! parseNumber (value, 1.0f, 65536.0f, number) || number != std::floor (number))
                return bad ("a whole number from 1 to 65536");

            blockSize = (int) number;
        }
        else
        {
            error = "unknown option " + name;
            return false;
        }
    }

    return true;
}
} // namespace KlammorHost
