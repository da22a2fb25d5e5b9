/*
 * Checks what BullhornEngine::prepare sets up for a sample rate: delay lengths, ring buffers, the
 * crusher step, the DC pole, ramp lengths and latency. It also checks that prepare wipes every
 * piece of processing state. A parameterised table pins the values at 44.1, 48 and 96 kHz, and
 * further tests probe very low rates. The last test shows that preparing again, even after playing
 * audio at another rate, leaves the engine bit-identical to a freshly prepared one.
 */
#include "EngineTestHelpers.h"

using Klammor::BullhornEngine;
using namespace EngineTest;

namespace
{
// What prepare must produce at one sample rate.
struct PreparedValues
{
    double sampleRate;
    int combDelay;
    int echoDelay0, echoDelay1;
    float crushIncrement;
    int voiceRamp, gainRamp;
};

class PreparationTable : public ::testing::TestWithParam<PreparedValues> {};

TEST_P (PreparationTable, DelaysRingsCrusherAndRampsFollowTheRate)
{
    const auto expected = GetParam();
    BullhornEngine engine;
    engine.prepare (expected.sampleRate);

    EXPECT_EQ (engine.sampleRate, expected.sampleRate);
    EXPECT_EQ (engine.combDelaySamples, expected.combDelay);
    EXPECT_EQ (engine.echoDelaySamples[0], expected.echoDelay0);
    EXPECT_EQ (engine.echoDelaySamples[1], expected.echoDelay1);

    for (int ch = 0; ch < 2; ++ch)
    {
        // The comb and echo rings are four samples longer than their delays; the dry ring holds
        // the latency plus 34 samples.
        EXPECT_EQ (engine.combDelay[(size_t) ch].length, expected.combDelay + 4);
        EXPECT_EQ (engine.echoDelay[(size_t) ch].length, engine.echoDelaySamples[ch] + 4);
        EXPECT_EQ (engine.dryDelay[(size_t) ch].length, engine.latency + 34);

        for (auto* ring : { &engine.dryDelay[(size_t) ch], &engine.combDelay[(size_t) ch], &engine.echoDelay[(size_t) ch] })
        {
            // Each ring's buffer size matches its length, and writing restarts at index 0.
            EXPECT_EQ ((int) ring->buffer.size(), ring->length);
            EXPECT_EQ (ring->writeIndex, 0);
        }
    }

    // The crusher step is 9000 / rate; at 48 kHz that is 0.1875.
    EXPECT_EQ (engine.crushPhaseIncrement, expected.crushIncrement);
    // The DC blocker pole is 1 − 2π·15 / rate, computed in double and then rounded to float.
    EXPECT_EQ (engine.dcPole, (float) (1.0 - (2.0 * juce::MathConstants<double>::pi * 15.0) / expected.sampleRate));
    EXPECT_TRUE (engine.resetPending);

    // Both voice-value groups take 0.06 × rate samples to glide, and the control ramps take 0.03 ×
    // rate.
    for (auto* value : { &engine.hpFrequency, &engine.hpQ, &engine.peakFrequency, &engine.peakQ, &engine.lpFrequency, &engine.lpQ })
        EXPECT_EQ (rampLength (*value), expected.voiceRamp);

    for (auto* value : { &engine.peakGainDb, &engine.hardness, &engine.bias, &engine.levelDb,
                         &engine.combAmount, &engine.ambience, &engine.crush })
        EXPECT_EQ (rampLength (*value), expected.voiceRamp);

    for (auto* value : { &engine.preGainRamp, &engine.mixRamp, &engine.outputGainRamp, &engine.powerRamp })
        EXPECT_EQ (rampLength (*value), expected.gainRamp);
}

// Each row fits rate × 0.0013, 0.071 and 0.097 rounded to whole samples for the comb and the two
// echo delays. For example, at 44.1 kHz 57.33 rounds to 57, and the 96 kHz echo delays are exactly
// twice those at 48 kHz.
INSTANTIATE_TEST_SUITE_P (CommonRates, PreparationTable, ::testing::Values (
    PreparedValues { 44100.0, 57,  3131, 4278, 9000.0f / 44100.0f, 2646, 1323 },
    PreparedValues { 48000.0, 62,  3408, 4656, 0.1875f,            2880, 1440 },
    PreparedValues { 96000.0, 125, 6816, 9312, 0.09375f,           5760, 2880 }));

//==============================================================================
TEST (Preparation, ReportsTheOversamplersWholeSampleLatency)
{
    BullhornEngine engine;
    engine.prepare (48000.0);

    EXPECT_GT (engine.latency, 0);
    // The latency is the oversampler's reported latency rounded to whole samples. The near check
    // also requires the reported latency to be whole already, within 0.001.
    EXPECT_EQ ((float) engine.latency, std::round (engine.oversampling.getLatencyInSamples()));
    EXPECT_NEAR (engine.oversampling.getLatencyInSamples(), (float) engine.latency, 1.0e-3f);
}

TEST (Preparation, CrusherTakesEverySampleAtAndBelowItsHoldRate)
{
    // At 9 kHz and below the step is clamped to 1, so the crusher takes every sample; at 9001 Hz
    // the step falls just under 1.
    for (const auto rate : { 9000.0, 8000.0, 4000.0 })
    {
        BullhornEngine engine;
        engine.prepare (rate);
        EXPECT_EQ (engine.crushPhaseIncrement, 1.0f) << rate;
    }

    BullhornEngine engine;
    engine.prepare (9001.0);
    EXPECT_LT (engine.crushPhaseIncrement, 1.0f);
}

TEST (Preparation, CombDelayNeverFallsBelowTwoSamples)
{
    // Short comb delays are floored at 2 samples: 500, 1000, 1150 and 1200 Hz all give 2, while
    // 2000 Hz gives 3 and 8000 Hz gives 10.
    const std::pair<double, int> cases[] { { 1000.0, 2 }, { 1150.0, 2 }, { 500.0, 2 }, { 1200.0, 2 }, { 2000.0, 3 }, { 8000.0, 10 } };

    for (const auto& [rate, expected] : cases)
    {
        BullhornEngine engine;
        engine.prepare (rate);
        EXPECT_EQ (engine.combDelaySamples, expected) << rate;
        EXPECT_EQ (engine.combDelay[0].length, expected + 4) << rate;
    }
}

TEST (Preparation, ClearsEveryStateSoSilenceStaysSilent)
{
    BullhornEngine engine;
    engine.prepare (48000.0);

    // Leave state everywhere: loud noise through the echo-heavy voice at another rate.
    auto noise = makeNoise (2, 20000, 1, 0.9f);
    runAll (engine, noise, { 2, 1.0f, 1.0f, 0.0f, true });

    engine.prepare (44100.0);

    // After the second prepare, every filter, DC, crusher and echo state and every ring sample
    // must be zero.
    for (const auto* state : { &engine.hpState, &engine.peakState, &engine.lpState })
        for (const auto& channel : *state)
            for (const auto s : channel)
                EXPECT_EQ (s, 0.0f);

    for (const auto* state : { &engine.dcX1, &engine.dcY1, &engine.crushPhase, &engine.crushHeld, &engine.echoLowpass })
        for (const auto s : *state)
            EXPECT_EQ (s, 0.0f);

    for (const auto* rings : { &engine.dryDelay, &engine.combDelay, &engine.echoDelay })
        for (const auto& ring : *rings)
            for (const auto s : ring.buffer)
                ASSERT_EQ (s, 0.0f);

    juce::AudioBuffer<float> silence (2, 4096);
    silence.clear();
    // Silence through the same echo-heavy voice must then come out as exact zeros, so nothing from
    // the earlier run can leak out.
    runAll (engine, silence, { 2, 1.0f, 1.0f, 0.0f, true });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < silence.getNumSamples(); ++i)
            ASSERT_EQ (silence.getSample (ch, i), 0.0f) << ch << ", " << i;
}

TEST (Preparation, PreparingAgainEqualsPreparingOnce)
{
    // Once: straight at 48 kHz. Twice: the same rate twice, and another rate with audio
    // played in between. All three must then sound bit for bit alike.
    BullhornEngine once, twice, afterOtherRate;
    once.prepare (48000.0);
    twice.prepare (48000.0);
    twice.prepare (48000.0);

    afterOtherRate.prepare (96000.0);
    auto warmUp = makeNoise (2, 9000, 2);
    runAll (afterOtherRate, warmUp, { 3, 0.8f, 1.0f, 0.0f, true });
    // These targets are set just before prepare, which must discard them together with the state
    // left by the 96 kHz run.
    afterOtherRate.setTargets (Klammor::voicePresets[1], 0.1f, 0.3f, -6.0f, true);
    afterOtherRate.prepare (48000.0);

    // All three engines must report the same latency before their outputs are compared.
    EXPECT_EQ (once.latency, twice.latency);
    EXPECT_EQ (once.latency, afterOtherRate.latency);

    const auto input = makeNoise (2, 12000, 3);
    auto a = input, b = input, c = input;
    const Settings stadium { 2, 0.6f, 0.8f, -2.0f, true };
    runAll (once, a, stadium);
    runAll (twice, b, stadium);
    runAll (afterOtherRate, c, stadium);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE (bitIdentical (a, b, ch));
        EXPECT_TRUE (bitIdentical (a, c, ch));
    }
}
} // namespace
