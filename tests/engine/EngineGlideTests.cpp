/*
 * Checks how BullhornEngine glides its settings: the thirteen voice values ramp over kVoiceRamp
 * samples, linearly or multiplicatively, and the four control ramps (pre-gain, mix, output gain,
 * power) ramp over kGainRamp samples. The fixture prepares at 48 kHz and runs one CLASSIC block,
 * so each fixture test starts from a settled engine. A test then calls setTargets and steps
 * process in kSub-sample sub-blocks, comparing each value with its expected point on the ramp.
 * Other tests cover the first block after prepare, near-equal targets through
 * isApproximatelyEqual, the clamped control targets and dbToGain.
 */
#include "EngineTestHelpers.h"

using Klammor::BullhornEngine;
using namespace EngineTest;

namespace
{
constexpr double kRate = 48000.0;
// Must equal the ramp lengths prepare sets at kRate. The tests divide both constants by kSub, so
// the step counts assume whole multiples: with 32-sample sub-blocks that is 90 voice steps and 45
// gain steps.
constexpr int kVoiceRamp = 2880;   // 60 ms at 48 kHz
constexpr int kGainRamp = 1440;    // 30 ms

using Linear = BullhornEngine::LinearValue;
using Multiplicative = BullhornEngine::MultiplicativeValue;

/** The 13 voice values with the preset field that drives each. */
struct VoiceValue
{
    const char* name;
    // Each table entry sets exactly one of linear and multiplicative; current and target use
    // linear whenever it is non-null, so the other pointer must stay null.
    Linear BullhornEngine::* linear;
    Multiplicative BullhornEngine::* multiplicative;
    // The preset member whose value the engine's ramp for this entry must reach.
    float Klammor::VoicePreset::* field;

    float current (const BullhornEngine& e) const  { return linear != nullptr ? (e.*linear).getCurrentValue() : (e.*multiplicative).getCurrentValue(); }
    float target (const BullhornEngine& e) const   { return linear != nullptr ? (e.*linear).getTargetValue() : (e.*multiplicative).getTargetValue(); }
};

// Built once as a function-local static and shared by every test. Its order is fixed, and
// SwitchingVoicesFasterThanTheGlideNeverJumps indexes previous[] by it. The six filter values
// glide multiplicatively and the other seven glide linearly.
const std::vector<VoiceValue>& voiceValues()
{
    using E = BullhornEngine;
    using P = Klammor::VoicePreset;
    static const std::vector<VoiceValue> values
    {
        { "hpFrequency",   nullptr, &E::hpFrequency,   &P::hpFrequency },
        { "hpQ",           nullptr, &E::hpQ,           &P::hpQ },
        { "peakFrequency", nullptr, &E::peakFrequency, &P::peakFrequency },
        { "peakQ",         nullptr, &E::peakQ,         &P::peakQ },
        { "lpFrequency",   nullptr, &E::lpFrequency,   &P::lpFrequency },
        { "lpQ",           nullptr, &E::lpQ,           &P::lpQ },
        { "peakGainDb",    &E::peakGainDb, nullptr,    &P::peakGainDb },
        { "hardness",      &E::hardness,   nullptr,    &P::hardness },
        { "bias",          &E::bias,       nullptr,    &P::bias },
        { "levelDb",       &E::levelDb,    nullptr,    &P::levelDb },
        { "combAmount",    &E::combAmount, nullptr,    &P::combAmount },
        { "ambience",      &E::ambience,   nullptr,    &P::ambience },
        { "crush",         &E::crush,      nullptr,    &P::crush },
    };

    return values;
}

/** Where a full-length ramp from a to b stands after `steps` of `length` samples. */
double expectedOnRamp (const VoiceValue& v, double a, double b, int steps, int length)
{
    // t is the fraction of the ramp already done: after 100 of 2880 samples, t is about 0.0347.
    const auto t = (double) steps / length;
    // Linear ramps interpolate a + (b − a)t. Multiplicative ramps move geometrically, so halfway
    // from 400 to 1600 Hz is 800 Hz, not 1000. The multiplicative branch needs a non-zero a.
    return v.linear != nullptr ? a + (b - a) * t : a * std::pow (b / a, t);
}

struct GlideFixture : public ::testing::Test
{
    // Prepares at 48 kHz and processes 512 samples with CLASSIC settings, so the engine has left
    // its just-prepared state. The same 2048-sample noise buffer is reused by every later process
    // call.
    GlideFixture()
    {
        engine.prepare (kRate);
        audio = makeNoise (2, 2048, 7);
        runBlock (engine, audio, { 0, 0.45f, 1.0f, 0.0f, true }, 0, 512);
    }

    BullhornEngine engine;
    juce::AudioBuffer<float> audio;
};

//==============================================================================
TEST (Glides, FirstBlockAfterEveryPreparationStartsOnItsTargets)
{
    BullhornEngine engine;

    // Voice 2 on the first pass, voice 1 on the second.
    for (const auto voice : { 2, 1 })
    {
        // The first round starts from the construction values, the second from CLASSIC.
        engine.prepare (kRate);
        engine.setTargets (Klammor::voicePresets[(size_t) voice], 0.9f, 0.4f, -6.0f, false);

        // setTargets straight after prepare clears resetPending. The values then jump to their
        // targets instead of gliding, which the checks below rely on.
        EXPECT_FALSE (engine.resetPending);

        for (const auto& v : voiceValues())
            EXPECT_EQ (v.current (engine), Klammor::voicePresets[(size_t) voice].*v.field) << v.name;

        // The four control ramps jump in the same way: none of them is smoothing and each sits on
        // its target.
        for (auto* ramp : { &engine.preGainRamp, &engine.mixRamp, &engine.outputGainRamp, &engine.powerRamp })
        {
            EXPECT_FALSE (ramp->isSmoothing());
            EXPECT_EQ (ramp->getCurrentValue(), ramp->getTargetValue());
        }

        // Mix 0.4 and power off (target 0) are taken at once, without a glide.
        EXPECT_EQ (engine.mixRamp.getCurrentValue(), 0.4f);
        EXPECT_EQ (engine.powerRamp.getCurrentValue(), 0.0f);

        auto block = makeNoise (2, 512, 3);
        runBlock (engine, block, { 0, 0.45f, 1.0f, 0.0f, true });   // CLASSIC, then prepare again
    }
}

TEST_F (GlideFixture, VoiceChangeGlidesVoiceValuesInSubBlockStairsOver60ms)
{
    const auto& from = Klammor::voicePresets[0];
    const auto& to = Klammor::voicePresets[2];
    engine.setTargets (to, 0.45f, 1.0f, 0.0f, true);

    // One pass per sub-block; after pass k, k·kSub samples of the 2880-sample glide are done.
    for (int k = 1; k <= kVoiceRamp / kSub; ++k)
    {
        engine.process (audio, 2, 0, kSub);

        for (const auto& v : voiceValues())
        {
            const auto a = from.*v.field, b = to.*v.field;

            // A value that both presets share must stay exactly put: no ramp may start for it.
            if (a == b)
            {
                EXPECT_EQ (v.current (engine), b) << v.name;
                continue;
            }

            const auto expected = expectedOnRamp (v, a, b, k * kSub, kVoiceRamp);
            // The framework accumulates its steps in float: allow for that drift only.
            ASSERT_NEAR (v.current (engine), expected, 1.0e-3 * std::abs (b - a)) << v.name << " at " << k;

            // Each changing value must stay short of its target until the last sub-block and land
            // exactly on it there. A ramp that finishes early or runs late fails this check.
            if (k < kVoiceRamp / kSub)
                ASSERT_NE (v.current (engine), b) << v.name << " arrived early, at sub-block " << k;
            else
                EXPECT_EQ (v.current (engine), b) << v.name;
        }
    }
}

TEST_F (GlideFixture, VoiceChangeGlidesThePreGainOver30msSampleBySample)
{
    // CLASSIC to STADIUM changes the drive offset from 0 to -3 dB.
    const auto from = engine.preGainRamp.getCurrentValue();
    // A drive of 0.45 maps to 0.45 × 34 dB before the voice offset; STADIUM's −3 dB offset is
    // written here as a constant.
    const auto to = BullhornEngine::dbToGain (0.45f * 34.0f - 3.0f);
    engine.setTargets (Klammor::voicePresets[2], 0.45f, 1.0f, 0.0f, true);
    EXPECT_EQ (engine.preGainRamp.getTargetValue(), to);

    for (int k = 1; k <= kGainRamp / kSub; ++k)
    {
        engine.process (audio, 2, 0, kSub);
        // Smoothing must continue through sub-block 44 and stop on the 45th, which is exactly 1440
        // samples.
        EXPECT_EQ (engine.preGainRamp.isSmoothing(), k < kGainRamp / kSub) << k;
        // The expected value interpolates in gain, not in decibels, so the pre-gain ramp must be
        // linear in the gain domain.
        ASSERT_NEAR (engine.preGainRamp.getCurrentValue(), from + (to - from) * (float) (k * kSub) / kGainRamp, 1.0e-4f * to) << k;
    }

    EXPECT_EQ (engine.preGainRamp.getCurrentValue(), to);
}

TEST_F (GlideFixture, ShortLastSubBlockAdvancesTheVoiceByItsOwnLength)
{
    const auto& from = Klammor::voicePresets[0];
    const auto& to = Klammor::voicePresets[3];
    // Voice 3 over samples 0 to 99; runBlock splits them into the sub-blocks the trailing comment
    // lists.
    runBlock (engine, audio, { 3, 0.45f, 1.0f, 0.0f, true }, 0, 100);   // 32, 32, 32, 4

    for (const auto& v : voiceValues())
    {
        const auto a = from.*v.field, b = to.*v.field;
        if (a == b)
            continue;

        // After 100 samples each value must sit at t = 100/2880 on its ramp.
        EXPECT_NEAR (v.current (engine), expectedOnRamp (v, a, b, 100, kVoiceRamp), 1.0e-4 * std::abs (b - a)) << v.name;
        // The value must also be clearly away from t = 96/2880. This shows that the 4-sample tail
        // advanced the values by its own length, rather than by nothing.
        EXPECT_GT (std::abs (v.current (engine) - expectedOnRamp (v, a, b, 96, kVoiceRamp)), 1.0e-3 * std::abs (b - a)) << v.name;
    }
}

TEST_F (GlideFixture, SwitchingVoicesFasterThanTheGlideNeverJumps)
{
    // CLASSIC and POLICE every 20 ms, in host blocks of 480 samples: each value must move
    // by no more per sub-block than a full-length glide between the two voices would.
    const auto& a = Klammor::voicePresets[0];
    const auto& b = Klammor::voicePresets[1];
    std::vector<float> previous;

    for (const auto& v : voiceValues())
        previous.push_back (v.current (engine));

    auto previousGain = engine.preGainRamp.getCurrentValue();
    const auto gainA = BullhornEngine::dbToGain (0.45f * 34.0f + a.driveOffsetDb);
    const auto gainB = BullhornEngine::dbToGain (0.45f * 34.0f + b.driveOffsetDb);
    // The largest pre-gain change allowed per sub-block: the full CLASSIC-to-POLICE gain
    // difference spread over 1440 samples, times kSub, with 0.1% slack for float rounding.
    const auto maxGainStep = std::abs (gainB - gainA) * kSub / kGainRamp * 1.001f;
    bool sawMovement = false;

    for (int block = 0; block < 40; ++block)
    {
        // (block / 2) % 2 flips the voice every two 480-sample host blocks, that is every 960
        // samples, well before a 2880-sample glide could finish.
        const int voice = (block / 2) % 2;
        engine.setTargets (Klammor::voicePresets[(size_t) voice], 0.45f, 1.0f, 0.0f, true);

        for (int start = 0; start < 480; start += kSub)
        {
            // The min keeps the last piece of each host block inside its 480 samples.
            engine.process (audio, 2, start, std::min (kSub, 480 - start));

            for (size_t i = 0; i < voiceValues().size(); ++i)
            {
                const auto& v = voiceValues()[i];
                const auto va = a.*v.field, vb = b.*v.field;
                const auto now = v.current (engine);

                // Linear values are bounded by their change in their own units. Multiplicative
                // values are bounded by the change in their logarithm, which a geometric ramp
                // spreads evenly. The small constants absorb rounding when a step is nearly zero.
                if (v.linear != nullptr)
                    ASSERT_LE (std::abs (now - previous[i]), std::abs (vb - va) * kSub / kVoiceRamp * 1.001f + 1.0e-7f) << v.name;
                else
                    ASSERT_LE (std::abs (std::log (now / previous[i])), std::abs (std::log (vb / va)) * kSub / kVoiceRamp * 1.001f + 1.0e-6f) << v.name;

                sawMovement = sawMovement || now != previous[i];
                previous[i] = now;
            }

            const auto gain = engine.preGainRamp.getCurrentValue();
            ASSERT_LE (std::abs (gain - previousGain), maxGainStep);
            previousGain = gain;
        }
    }

    // Without this check, a run in which nothing moved would meet every bound trivially.
    EXPECT_TRUE (sawMovement);
}

TEST_F (GlideFixture, UnchangedSettingsNeverRestartARamp)
{
    engine.setTargets (Klammor::voicePresets[1], 0.45f, 1.0f, 0.0f, true);

    // Keep setting the same targets every 32 samples: the glide must still end on time.
    for (int k = 1; k <= kVoiceRamp / kSub; ++k)
    {
        // Sending the same targets again every sub-block must not restart the ramp. A restart
        // would begin a new full-length glide, and the value would not arrive within the 90
        // sub-blocks.
        engine.setTargets (Klammor::voicePresets[1], 0.45f, 1.0f, 0.0f, true);
        engine.process (audio, 2, 0, kSub);
    }

    EXPECT_FALSE (engine.hpFrequency.isSmoothing());
    EXPECT_FALSE (engine.hardness.isSmoothing());
    EXPECT_EQ (engine.hpFrequency.getCurrentValue(), 800.0f);
}

TEST_F (GlideFixture, TargetsWithinAnUlpNeverRestartARamp)
{
    // Find an output level next to 6 dB whose gain differs from that of 6 dB by float
    // noise only: a host that wobbles by such steps must not keep stretching the fade.
    const auto gain = BullhornEngine::dbToGain (6.0f);
    float nearbyDb = 6.0f;
    bool found = false;

    // Steps upward one float ulp at a time, at most 256 times, until the converted gain differs
    // from the gain for 6 dB but still counts as approximately equal to it.
    for (int i = 0; i < 256 && ! found; ++i)
    {
        nearbyDb = std::nextafter (nearbyDb, 12.0f);
        const auto nearbyGain = BullhornEngine::dbToGain (nearbyDb);
        found = nearbyGain != gain && BullhornEngine::isApproximatelyEqual (nearbyGain, gain);
    }

    ASSERT_TRUE (found);

    // Starts a real output-gain glide from the fixture's 0 dB up to 6 dB.
    engine.setTargets (Klammor::voicePresets[0], 0.45f, 1.0f, 6.0f, true);

    for (int k = 1; k <= kGainRamp / kSub; ++k)
    {
        ASSERT_TRUE (engine.outputGainRamp.isSmoothing()) << k;
        // Alternates 6 dB and nearbyDb from sub-block to sub-block. If setTarget treated nearbyDb
        // as a new target, each switch would restart the 1440-sample fade and the ramp would still
        // be smoothing at the end.
        engine.setTargets (Klammor::voicePresets[0], 0.45f, 1.0f, k % 2 == 0 ? nearbyDb : 6.0f, true);
        engine.process (audio, 2, 0, kSub);
    }

    EXPECT_FALSE (engine.outputGainRamp.isSmoothing());
    // The ramp ends exactly on the gain for 6 dB: the first target is the one that stays.
    EXPECT_EQ (engine.outputGainRamp.getCurrentValue(), gain);
}

TEST (Glides, ApproximateEqualityUsesEpsilonAndTheSmallestNormal)
{
    constexpr auto eps = std::numeric_limits<float>::epsilon();
    constexpr auto tiny = std::numeric_limits<float>::min();

    struct Case { float a, b; bool equal; };
    // Tolerance is one epsilon relative to the magnitude: 1 against 1 + eps is equal, 1 against 1
    // + 2·eps is not. Near zero the floor is the smallest normal float: 0 against tiny is equal, 0
    // against 2·tiny is not.
    const Case cases[]
    {
        { 1.0f, 1.0f, true },
        { 1.0f, 1.0f + eps, true },
        { 1.0f, 1.0f + 2.0f * eps, false },
        { 1000.0f, std::nextafter (1000.0f, 2000.0f), true },
        { -5.0f, std::nextafter (-5.0f, 0.0f), true },
        { -5.0f, -5.001f, false },
        { 0.0f, tiny, true },
        { 0.0f, -tiny * 0.5f, true },
        { 0.0f, 2.0f * tiny, false },
        { 0.0f, 1.0e-30f, false },
        { 0.1f, 0.2f, false },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (BullhornEngine::isApproximatelyEqual (c.a, c.b), c.equal) << c.a << " vs " << c.b;
        // Checked in both orders, so the relation must be symmetric.
        EXPECT_EQ (BullhornEngine::isApproximatelyEqual (c.b, c.a), c.equal) << c.b << " vs " << c.a;
    }

    // Through a smoothed value: a near-equal target leaves a running ramp alone.
    Linear value;
    // A 100-sample ramp from 0 to 1. After 40 samples a target of 1 + eps is ignored, so the ramp
    // still ends at sample 100 as first planned.
    value.reset (100);
    value.setCurrentAndTargetValue (0.0f);
    BullhornEngine::setTarget (value, 1.0f);
    value.skip (40);
    BullhornEngine::setTarget (value, 1.0f + eps);
    EXPECT_EQ (value.getTargetValue(), 1.0f);
    value.skip (60);
    EXPECT_FALSE (value.isSmoothing());

    // A real change mid-ramp starts a new full-length ramp from where the value is.
    value.setCurrentAndTargetValue (0.0f);
    // After 50 samples the value is 0.5. Retargeting to 0 starts a fresh 100-sample ramp from 0.5,
    // which is still smoothing after 99 samples and at 0 after 100.
    BullhornEngine::setTarget (value, 1.0f);
    value.skip (50);
    BullhornEngine::setTarget (value, 0.0f);
    EXPECT_NEAR (value.getCurrentValue(), 0.5f, 1.0e-6f);
    value.skip (99);
    EXPECT_TRUE (value.isSmoothing());
    value.skip (1);
    EXPECT_EQ (value.getCurrentValue(), 0.0f);
}

//==============================================================================
struct TargetCase
{
    const char* name;
    int voice;
    float drive, mix, outputDb;
    bool power;
    // Expected targets of the pre-gain, mix, output-gain and power ramps for the inputs above.
    float preGain, mixTarget, outputGain, powerTarget;
};

class TargetEdges : public ::testing::TestWithParam<TargetCase> {};

TEST_P (TargetEdges, ControlsBecomeTheirTargets)
{
    const auto& c = GetParam();
    BullhornEngine engine;
    engine.prepare (kRate);
    engine.setTargets (Klammor::voicePresets[(size_t) c.voice], c.drive, c.mix, c.outputDb, c.power);

    EXPECT_FLOAT_EQ (engine.preGainRamp.getTargetValue(), c.preGain);
    EXPECT_EQ (engine.mixRamp.getTargetValue(), c.mixTarget);
    EXPECT_FLOAT_EQ (engine.outputGainRamp.getTargetValue(), c.outputGain);
    EXPECT_EQ (engine.powerRamp.getTargetValue(), c.powerTarget);
}

// The pre-gain is 10^((34·drive + offset)/20). POLICE at full drive gives 10^1.9, which is 38 dB,
// so its offset is +4 dB. Voice 3 at half drive gives 19 dB, an offset of +2 dB. Mix is clamped to
// [0, 1], −100 dB output gives a gain of exactly 0, and power off gives a target of 0.
INSTANTIATE_TEST_SUITE_P (Glides, TargetEdges, ::testing::Values (
    TargetCase { "ClassicDriveZeroIsUnity",  0, 0.0f, 1.0f,  0.0f,  true,  1.0f,                       1.0f, 1.0f,                     1.0f },
    TargetCase { "PoliceFullDriveIs38dB",    1, 1.0f, 0.5f,  0.0f,  true,  std::pow (10.0f, 1.9f),     0.5f, 1.0f,                     1.0f },
    TargetCase { "StadiumDriveZeroIsMinus3", 2, 0.0f, 0.0f, 12.0f,  true,  std::pow (10.0f, -0.15f),   0.0f, std::pow (10.0f, 0.6f),   1.0f },
    TargetCase { "OutputMinus24",            3, 0.5f, 1.0f, -24.0f, false, std::pow (10.0f, 0.95f),    1.0f, std::pow (10.0f, -1.2f),  0.0f },
    TargetCase { "MixAboveOneIsOne",         0, 0.45f, 1.2f, 0.0f,  true,  std::pow (10.0f, 0.765f),   1.0f, 1.0f,                     1.0f },
    TargetCase { "MixBelowZeroIsZero",       0, 0.45f, -0.1f, 0.0f, true,  std::pow (10.0f, 0.765f),   0.0f, 1.0f,                     1.0f },
    TargetCase { "OutputAtMinus100IsSilent", 0, 0.45f, 1.0f, -100.0f, true, std::pow (10.0f, 0.765f),  1.0f, 0.0f,                     1.0f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// Everything at or below −100 dB gives exactly 0, while −99.9 dB still gives a positive gain, so
// −100 dB itself counts as silence.
TEST (Glides, DecibelsBecomeGainsAndMinus100IsSilence)
{
    EXPECT_EQ (BullhornEngine::dbToGain (0.0f), 1.0f);
    EXPECT_EQ (BullhornEngine::dbToGain (-100.0f), 0.0f);
    EXPECT_EQ (BullhornEngine::dbToGain (-250.0f), 0.0f);
    EXPECT_GT (BullhornEngine::dbToGain (-99.9f), 0.0f);
    EXPECT_EQ (BullhornEngine::dbToGain (-24.0f), std::pow (10.0f, -1.2f));
    EXPECT_NEAR (BullhornEngine::dbToGain (-24.0f), 0.0631f, 1.0e-4f);
}
} // namespace
