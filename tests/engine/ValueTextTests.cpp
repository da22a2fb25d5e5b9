/*
 * Tests the conversion of parameter values to text and back. From value to text, a plain value
 * goes through convertTo0to1 and the parameter's getText, so the interval snapping applies as it
 * does for a host. From text to value, the Klammor text functions are called directly for their
 * raw result and then through getValueForText, to see where the parameter settles after snapping
 * and clamping. The cases pin rounding, the sign and one decimal of dB texts, and how digits are
 * picked from messy input.
 */
#include "engine/KlammorAudioProcessor.h"
#include "engine/ValueTexts.h"

#include <gtest/gtest.h>

namespace
{
//==============================================================================
struct ToTextCase
{
    const char* parameter;
    float plainValue;
    const char* expected;
};

class ParameterTextTest : public ::testing::TestWithParam<ToTextCase>
{
protected:
    KlammorAudioProcessor processor;
};

// Texts as the host and the knobs see them: through the parameter, which snaps the value
// to its interval before the text function runs.
TEST_P (ParameterTextTest, ShowsValueAsText)
{
    const auto& c = GetParam();
    auto* p = processor.parameters.getParameter (c.parameter);
    ASSERT_NE (p, nullptr);

    // 100 is the maximum length handed to getText; the texts expected here are far shorter.
    const auto normalised = p->convertTo0to1 (c.plainValue);
    EXPECT_EQ (p->getText (normalised, 100), juce::String (c.expected));
}

// In the mix case 37.5 becomes 38, its even neighbour, as 12.5 becomes 12 in the drive case.
INSTANTIATE_TEST_SUITE_P (Parameters, ParameterTextTest, ::testing::Values (
    ToTextCase { "drive", 0.45f, "45 %" },
    ToTextCase { "drive", 1.0f, "100 %" },
    ToTextCase { "drive", 0.0f, "0 %" },
    ToTextCase { "drive", 0.125f, "12 %" },   // halves go to the even neighbour
    ToTextCase { "mix", 0.375f, "38 %" },
    ToTextCase { "output", 0.0f, "0.0 dB" },
    ToTextCase { "output", -24.0f, "-24.0 dB" },
    ToTextCase { "output", 12.0f, "12.0 dB" },
    ToTextCase { "output", -23.9f, "-23.9 dB" },
    ToTextCase { "output", -0.1f, "-0.1 dB" },
    ToTextCase { "output", 0.1f, "0.1 dB" },
    ToTextCase { "mode", 0.0f, "CLASSIC" },
    ToTextCase { "mode", 3.0f, "CRUSHED" }));

TEST (ValueTexts, NeverShortenToTheMaximumLength)
{
    // A maximum length of 2 still gives the full four characters of "45 %", and one of 1 gives all
    // seven of "-6.5 dB".
    EXPECT_EQ (Klammor::percentToText (0.45f, 2), "45 %");
    EXPECT_EQ (Klammor::decibelToText (-6.5f, 1), "-6.5 dB");
}

//==============================================================================
struct FromTextCase
{
    const char* parameter;
    const char* text;
    float rawResult;       // what the text function itself returns
    float parameterValue;  // where the parameter ends after snapping and clamping
};

class ParameterFromTextTest : public ::testing::TestWithParam<FromTextCase> {};

TEST_P (ParameterFromTextTest, ReadsTypedText)
{
    const auto& c = GetParam();
    const juce::String text (c.text);
    // Every parameter but output is read as a percentage.
    const bool isPercent = juce::String (c.parameter) != "output";

    const auto raw = isPercent ? Klammor::percentFromText (text) : Klammor::decibelFromText (text);
    EXPECT_FLOAT_EQ (raw, c.rawResult);

    KlammorAudioProcessor processor;
    // The cast gives access to get(), which returns the plain value rather than the normalised
    // one.
    auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (c.parameter));
    ASSERT_NE (p, nullptr);

    // getValueForText is called through the base-class interface, the way a host calls it.
    auto& asHostSeesIt = static_cast<juce::AudioProcessorParameter&> (*p);
    p->setValueNotifyingHost (asHostSeesIt.getValueForText (text));
    EXPECT_NEAR (p->get(), c.parameterValue, 1.0e-6f);
}

// The percent reader keeps digits, the point and the sign and drops everything else, then divides
// by 100: "50,5" reads as 505 and gives 5.05, which mix clamps to 1, and "1e2" reads as 12 and
// gives 0.12. The dB reader drops the letter too, so its "1e2" gives 12 dB, and "20" clamps to the
// top of the range at 12.
INSTANTIATE_TEST_SUITE_P (Parameters, ParameterFromTextTest, ::testing::Values (
    FromTextCase { "drive", "45 %", 0.45f, 0.45f },
    FromTextCase { "drive", "12.5%", 0.125f, 0.125f },
    FromTextCase { "drive", "0.5", 0.005f, 0.005f },     // a percentage, not a fraction
    FromTextCase { "mix", "50,5", 5.05f, 1.0f },         // the comma is dropped: 505 %
    FromTextCase { "mix", "1e2", 0.12f, 0.12f },         // the letter is dropped: 12
    FromTextCase { "drive", "-5", -0.05f, 0.0f },
    FromTextCase { "drive", "abc", 0.0f, 0.0f },
    FromTextCase { "mix", "", 0.0f, 0.0f },
    FromTextCase { "output", "-6.5 dB", -6.5f, -6.5f },
    FromTextCase { "output", "+3 dB", 3.0f, 3.0f },
    FromTextCase { "output", "1e2", 12.0f, 12.0f },
    FromTextCase { "output", "20", 20.0f, 12.0f },
    FromTextCase { "output", "abc", 0.0f, 0.0f }));

TEST (ValueTexts, DefaultDriveTextReadsBackAsTheDefaultFloat)
{
    // Compared exactly, not within a few ulps: the typed default text must give back the very same
    // float as the default 0.45f.
    EXPECT_EQ (Klammor::percentFromText ("45 %"), 0.45f);
}
} // namespace
