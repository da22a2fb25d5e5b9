/*
 * Checks KlammorAudioProcessor's block handling against a BullhornEngine that the test drives by
 * hand, with both prepared at 48 kHz in the BlockProcessing fixture. Each test changes the
 * processor's raw parameter values, runs processBlock, and then plays the same noise through the
 * reference with runBlock or explicit process calls, requiring bit-identical output. The reference
 * must get the same order of setTargets calls and the same sub-block cuts as the processor, or its
 * smoothed values drift apart. Several tests also run a differently driven engine and expect a
 * difference, so that the comparison can actually fail.
 */
#include "EngineTestHelpers.h"
#include "engine/KlammorAudioProcessor.h"

using Klammor::BullhornEngine;
using namespace EngineTest;

namespace
{
constexpr double kRate = 48000.0;

/** A processor beside a reference engine driven by the test, both prepared alike, so
    the processor's block handling can be compared with the engine's behaviour bit for bit.
*/
struct BlockProcessing : public ::testing::Test
{
    BlockProcessing()
    {
        processor.prepareToPlay (kRate, 512);
        reference.prepare (kRate);
    }

    void setRaw (const char* id, float value)
    {
        // Writes straight into the raw atomic, skipping host normalisation and the parameter's
        // range, so out-of-range values such as 7.0 or -0.1 reach processBlock unchanged.
        processor.parameters.getRawParameterValue (id)->store (value);
    }

    /** The default drive as the parameter holds it (snapped to its 0.001 grid). */
    float drive() const
    {
        return processor.parameters.getRawParameterValue ("drive")->load();
    }

    void process (juce::AudioBuffer<float>& audio)
    {
        juce::MidiBuffer midi;
        processor.processBlock (audio, midi);
    }

    static void expectSame (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (firstDifference (a.getReadPointer (ch), b.getReadPointer (ch), a.getNumSamples()), -1) << "channel " << ch;
    }

    KlammorAudioProcessor processor;
    BullhornEngine reference;
};

TEST_F (BlockProcessing, ReportsTheEnginesLatency)
{
    // A latency of 0 would let the comparisons below pass trivially.
    EXPECT_GT (reference.latency, 0);
    EXPECT_EQ (processor.getLatencySamples(), reference.latency);

    // The test requires the reported latency to stay at the 48 kHz engine's value after preparing
    // again at 96 kHz with blocks of 64.
    processor.prepareToPlay (96000.0, 64);
    EXPECT_EQ (processor.getLatencySamples(), reference.latency);
}

TEST_F (BlockProcessing, DefaultsPlayClassicAtTheDefaultControls)
{
    EXPECT_NEAR (drive(), 0.45f, 1.0e-6f);
    auto a = makeNoise (2, 1500, 1), b = a;
    process (a);
    runBlock (reference, b, { 0, drive(), 1.0f, 0.0f, true });
    expectSame (a, b);
}

TEST_F (BlockProcessing, BlockOf100RunsSubBlocksOf32_32_32_4)
{
    // A voice change makes the split audible: the voice values move once per sub-block.
    auto warm = makeNoise (2, 512, 2), warmRef = warm;
    process (warm);
    // The braced Settings leaves mix at 1, output at 0 dB and power on, so this warm-up matches
    // the processor's defaults.
    runBlock (reference, warmRef, { 0, drive() });

    setRaw ("mode", 2.0f);
    auto a = makeNoise (2, 100, 3), b = a, c = a;
    process (a);

    reference.setTargets (Klammor::voicePresets[2], drive(), 1.0f, 0.0f, true);

    // The split the processor must use for 100 samples: full sub-blocks of kSub, then the
    // remainder of 4.
    for (const auto& [start, n] : { std::pair { 0, 32 }, { 32, 32 }, { 64, 32 }, { 96, 4 } })
        reference.process (b, 2, start, n);

    expectSame (a, b);

    // The same audio cut differently sounds different, so the comparison above has teeth.
    BullhornEngine other;
    other.prepare (kRate);
    // A fresh copy of seed 2 replays the same warm-up, so other starts the 100-sample block in the
    // reference's state, and then cuts it 20, 32, 32, 16.
    runBlock (other, warmRef = makeNoise (2, 512, 2), { 0, drive() });
    other.setTargets (Klammor::voicePresets[2], drive(), 1.0f, 0.0f, true);
    other.process (c, 2, 0, 20);
    other.process (c, 2, 20, 32);
    other.process (c, 2, 52, 32);
    other.process (c, 2, 84, 16);
    EXPECT_NE (firstDifference (a.getReadPointer (0), c.getReadPointer (0), 100), -1);
}

struct ModeCase
{
    float mode;
    int voice;
};

class ModeRounding : public BlockProcessing, public ::testing::WithParamInterface<ModeCase> {};

TEST_P (ModeRounding, PicksTheNearestVoiceWithinTheTable)
{
    setRaw ("mode", GetParam().mode);
    auto a = makeNoise (2, 700, 4), b = a;
    process (a);
    runBlock (reference, b, { GetParam().voice, drive(), 1.0f, 0.0f, true });
    expectSame (a, b);
}

INSTANTIATE_TEST_SUITE_P (Processor, ModeRounding, ::testing::Values (
    ModeCase { 1.5f, 2 }, ModeCase { 2.5f, 3 }, ModeCase { -0.6f, 0 }, ModeCase { 7.0f, 3 },
    ModeCase { 0.49f, 0 }, ModeCase { 1.0f, 1 }));

TEST_F (BlockProcessing, PowerAtExactlyHalfCountsAsOff)
{
    setRaw ("power", 0.5f);
    const auto input = makeNoise (2, 900, 5);
    auto a = input;
    process (a);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // With power off the output is the input delayed by the latency, with zeros before the
            // first delayed sample, compared exactly.
            const auto expected = i < reference.latency ? 0.0f : input.getSample (ch, i - reference.latency);
            ASSERT_EQ (a.getSample (ch, i), expected) << ch << ", " << i;
        }
    }
}

TEST_F (BlockProcessing, MixOutsideItsRangeIsClamped)
{
    for (const auto& [raw, clamped] : { std::pair { 1.2f, 1.0f }, { -0.1f, 0.0f } })
    {
        // A new processor and engine for each case keep the first case's state out of the second.
        KlammorAudioProcessor p;
        p.prepareToPlay (kRate, 512);
        p.parameters.getRawParameterValue ("mix")->store (raw);
        BullhornEngine e;
        e.prepare (kRate);

        auto a = makeNoise (2, 600, 6), b = a;
        juce::MidiBuffer midi;
        p.processBlock (a, midi);
        runBlock (e, b, { 0, p.parameters.getRawParameterValue ("drive")->load(), clamped, 0.0f, true });
        expectSame (a, b);
    }
}

TEST_F (BlockProcessing, EmptyBlockStillSetsTargetsAndDoesThePendingJump)
{
    const auto defaultDrive = drive();
    setRaw ("mode", 2.0f);
    juce::AudioBuffer<float> empty (2, 0);
    // Blocks with no samples or no channels still pass their targets on, so the reference below
    // gets the same two setTargets calls before the real block.
    process (empty);

    juce::AudioBuffer<float> noChannels (0, 64);
    setRaw ("drive", 0.9f);
    process (noChannels);

    // Now CLASSIC: the processor must glide from STADIUM at drive 0.9.
    setRaw ("mode", 0.0f);
    setRaw ("drive", 0.45f);
    auto a = makeNoise (2, 1024, 7), b = a, direct = a;
    process (a);

    reference.setTargets (Klammor::voicePresets[2], defaultDrive, 1.0f, 0.0f, true);
    reference.setTargets (Klammor::voicePresets[2], 0.9f, 1.0f, 0.0f, true);
    runBlock (reference, b, { 0, 0.45f, 1.0f, 0.0f, true });
    expectSame (a, b);

    // An engine that starts straight at CLASSIC must differ, which shows that the empty blocks
    // left a trace.
    BullhornEngine jumped;
    jumped.prepare (kRate);
    runBlock (jumped, direct, { 0, 0.45f, 1.0f, 0.0f, true });
    EXPECT_NE (firstDifference (a.getReadPointer (0), direct.getReadPointer (0), 1024), -1);
}

TEST_F (BlockProcessing, VoiceChangeFromTheHostGlides)
{
    auto first = makeNoise (2, 512, 8), firstRef = first;
    process (first);
    runBlock (reference, firstRef, { 0, drive() });

    setRaw ("mode", 1.0f);
    auto a = makeNoise (2, 4096, 9), b = a;
    process (a);
    runBlock (reference, b, { 1, drive(), 1.0f, 0.0f, true });
    expectSame (a, b);
}
} // namespace
