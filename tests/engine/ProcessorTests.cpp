/*
 * Checks the processor's fixed face towards a host: its five parameters with their IDs, names,
 * defaults and types, the linear float ranges, the answers to host queries, a single program that
 * cannot be switched or renamed, and stereo-only buses. Bus layouts run as a parameterised suite
 * in which each case names a layout and whether it must be accepted.
 */
#include "engine/KlammorAudioProcessor.h"

#include <gtest/gtest.h>

namespace
{
using Set = juce::AudioChannelSet;

TEST (Processor, ListsFiveParametersWithTheirDefaults)
{
    KlammorAudioProcessor processor;
    const auto& params = processor.getParameters();
    // Asserting the count first keeps the indexing below within the list.
    ASSERT_EQ (params.size(), 5);

    const char* ids[] = { "mode", "drive", "mix", "output", "power" };
    const char* names[] = { "Mode", "Drive", "Mix", "Output", "Power" };
    const float defaults[] = { 0.0f, 0.45f, 1.0f, 0.0f, 1.0f };

    for (int i = 0; i < 5; ++i)
    {
        // Every parameter has to be a RangedAudioParameter for its ID, name and label to be read
        // here.
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), ids[i]);
        // A length limit of 100 leaves each short name untruncated.
        EXPECT_EQ (p->getName (100), names[i]);
        EXPECT_EQ (p->getVersionHint(), 1);
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_TRUE (p->getLabel().isEmpty());

        auto* raw = processor.parameters.getRawParameterValue (ids[i]);
        ASSERT_NE (raw, nullptr);
        EXPECT_FLOAT_EQ (raw->load(), defaults[i]);
    }

    auto* mode = dynamic_cast<juce::AudioParameterChoice*> (params[0]);
    ASSERT_NE (mode, nullptr);
    EXPECT_EQ (mode->choices, juce::StringArray ({ "CLASSIC", "POLICE", "STADIUM", "CRUSHED" }));

    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (params[4]), nullptr);
}

TEST (Processor, FloatRangesAreLinearWithTheirIntervals)
{
    KlammorAudioProcessor processor;

    struct Range { const char* id; float start, end, interval; };

    for (const auto& r : { Range { "drive", 0.0f, 1.0f, 0.001f },
                           Range { "mix", 0.0f, 1.0f, 0.001f },
                           Range { "output", -24.0f, 12.0f, 0.1f } })
    {
        auto* p = dynamic_cast<juce::AudioParameterFloat*> (processor.parameters.getParameter (r.id));
        ASSERT_NE (p, nullptr) << r.id;
        EXPECT_EQ (p->range.start, r.start) << r.id;
        EXPECT_EQ (p->range.end, r.end) << r.id;
        EXPECT_EQ (p->range.interval, r.interval) << r.id;
        EXPECT_EQ (p->range.skew, 1.0f) << r.id;
        // Together with a skew of 1, the midpoint check shows the mapping is linear; for output,
        // 0.5 maps to (-24 + 12) / 2 = -6 dB.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (0.5f), (r.start + r.end) * 0.5f) << r.id;
    }
}

TEST (Processor, AnswersTheHostsQuestions)
{
    KlammorAudioProcessor processor;

    EXPECT_EQ (processor.getName(), "KLAMMOR");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_EQ (processor.getTailLengthSeconds(), 1.5);

    processor.prepareToPlay (96000.0, 512);
    // The tail stays at 1.5 seconds whatever the sample rate.
    EXPECT_EQ (processor.getTailLengthSeconds(), 1.5);
}

TEST (Processor, HasOneNamelessProgramThatCannotChange)
{
    KlammorAudioProcessor processor;

    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // A request for a program that does not exist must leave the current one at 0.
    processor.setCurrentProgram (3);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (7).isEmpty());

    // Renaming has no effect: the program name stays empty.
    processor.changeProgramName (0, "Loud");
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
}

TEST (Processor, StartsWithStereoBusesNamedInputAndOutput)
{
    KlammorAudioProcessor processor;

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

//==============================================================================
struct LayoutCase
{
    const char* name;
    juce::AudioProcessor::BusesLayout layout;
    bool accepted;
};

// Each set in a list becomes one bus, so an empty inputs list gives a layout with no input bus at
// all.
juce::AudioProcessor::BusesLayout makeLayout (std::vector<Set> inputs, std::vector<Set> outputs)
{
    juce::AudioProcessor::BusesLayout layout;

    for (auto& s : inputs)   layout.inputBuses.add (s);
    for (auto& s : outputs)  layout.outputBuses.add (s);

    return layout;
}

class BusLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P (BusLayoutTest, AcceptsOnlyStereoInAndOut)
{
    KlammorAudioProcessor processor;
    const auto& c = GetParam();

    EXPECT_EQ (processor.checkBusesLayoutSupported (c.layout), c.accepted);

    // A refused layout is never applied: the buses stay stereo.
    processor.setBusesLayout (c.layout);
    EXPECT_EQ (processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ (processor.getMainBusNumOutputChannels(), 2);
}

INSTANTIATE_TEST_SUITE_P (Layouts, BusLayoutTest, ::testing::Values (
    LayoutCase { "stereo", makeLayout ({ Set::stereo() }, { Set::stereo() }), true },
    LayoutCase { "monoIn", makeLayout ({ Set::mono() }, { Set::stereo() }), false },
    LayoutCase { "monoOut", makeLayout ({ Set::stereo() }, { Set::mono() }), false },
    LayoutCase { "surroundOut", makeLayout ({ Set::stereo() }, { Set::create5point1() }), false },
    LayoutCase { "discreteIn", makeLayout ({ Set::discreteChannels (2) }, { Set::stereo() }), false },
    LayoutCase { "discreteOut", makeLayout ({ Set::stereo() }, { Set::discreteChannels (2) }), false },
    LayoutCase { "inputDisabled", makeLayout ({ Set::disabled() }, { Set::stereo() }), false },
    LayoutCase { "noInputBus", makeLayout ({}, { Set::stereo() }), false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
