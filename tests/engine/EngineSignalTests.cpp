/*
 * Checks BullhornEngine's signal path sample by sample. The dry path (power off or mix 0) must
 * give the input delayed by the latency bit for bit, silence must stay exactly zero in every
 * voice, and each voice must turn noise into finite, audible output. The engine's static helpers
 * are compared with references built here: the shaper blend, cookbook biquads and their frequency
 * clamps, the transposed direct form, the DC blocker and the crusher. Echo timing is checked per
 * channel. The last tests pin channel handling for a mono buffer, for channels beyond the second
 * and for the start and length window of process.
 */
#include "EngineTestHelpers.h"

#include <complex>

using Klammor::BullhornEngine;
using namespace EngineTest;

namespace
{
constexpr double kRate = 48000.0;

/** The input delayed by `latency` samples, zeros before it. */
juce::AudioBuffer<float> delayed (const juce::AudioBuffer<float>& input, int latency)
{
    // Zero-filled, then the input is copied in shifted right by latency, dropping its last latency
    // samples; latency must lie within [0, numSamples].
    juce::AudioBuffer<float> result (input.getNumChannels(), input.getNumSamples());
    result.clear();

    for (int ch = 0; ch < input.getNumChannels(); ++ch)
        result.copyFrom (ch, latency, input, ch, 0, input.getNumSamples() - latency);

    return result;
}

//==============================================================================
// Exact identities: the dry path must come through untouched, bit for bit.
struct DryCase
{
    const char* name;
    Settings settings;
    int blockSize;
};

class DryIdentity : public ::testing::TestWithParam<DryCase> {};

TEST_P (DryIdentity, OutputIsTheInputDelayedByTheLatency)
{
    const auto& param = GetParam();
    BullhornEngine engine;
    engine.prepare (kRate);

    const auto input = makeNoise (2, 6000, 11, 0.9f);
    auto output = input;
    // Uses the case's host block size, so block lengths such as 37 or 100 that are not multiples
    // of kSub are covered too.
    runAll (engine, output, param.settings, param.blockSize);

    // Every sample must match exactly, the latency's leading zeros included.
    const auto expected = delayed (input, engine.latency);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (firstDifference (output.getReadPointer (ch), expected.getReadPointer (ch), output.getNumSamples()), -1)
            << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P (Engine, DryIdentity, ::testing::Values (
    DryCase { "PowerOffClassic",  { 0, 0.45f, 1.0f,  0.0f, false }, 512 },
    DryCase { "PowerOffStadium",  { 2, 1.0f,  1.0f, 12.0f, false }, 100 },
    DryCase { "PowerOffCrushed",  { 3, 0.7f,  0.5f, -24.0f, false }, 37 },
    DryCase { "MixZeroPolice",    { 1, 1.0f,  0.0f,  6.0f, true }, 512 },
    DryCase { "MixZeroStadium",   { 2, 0.3f,  0.0f,  0.0f, true }, 4096 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (Engine, SilenceInGivesExactZerosInEveryVoice)
{
    for (int voice = 0; voice < 4; ++voice)
    {
        BullhornEngine engine;
        engine.prepare (kRate);

        juce::AudioBuffer<float> audio (2, 8000);
        audio.clear();

        // Change voice half way, so the glide runs over silence too.
        runAll (engine, audio, { voice, 1.0f, 1.0f, 12.0f, true });
        // Rewrites the second half with the next voice, wrapping 3 to 0, so 4000 samples of glide
        // run over zeros.
        runBlock (engine, audio, { (voice + 1) % 4, 1.0f, 1.0f, 12.0f, true }, 4000, 4000);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_EQ (audio.getSample (ch, i), 0.0f) << "voice " << voice << " channel " << ch << " sample " << i;
    }
}

TEST (Engine, BiasedShaperKeepsAnUpsampledZeroAtZeroForAnyHardnessAndBias)
{
    // Silence reaches the shaper as up-sampled zeros; whatever its curve and offset,
    // it must hand zeros back, and so must the whole engine.
    for (const auto hardness : { 0.0f, 0.2f, 0.55f, 0.7f, 1.0f })
    {
        for (const auto bias : { -1.5f, -0.3f, 0.0f, 0.05f, 0.1f, 0.2f, 0.9f, 3.0f })
        {
            BullhornEngine engine;
            engine.prepare (kRate);
            engine.setTargets (Klammor::voicePresets[0], 1.0f, 1.0f, 0.0f, true);
            // Sets the shaper values directly, so they apply from the first sample without a
            // glide.
            engine.hardness.setCurrentAndTargetValue (hardness);
            engine.bias.setCurrentAndTargetValue (bias);

            juce::AudioBuffer<float> audio (2, kSub);
            audio.clear();

            for (int block = 0; block < 4; ++block)
            {
                engine.process (audio, 2, 0, kSub);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < kSub; ++i)
                        ASSERT_EQ (audio.getSample (ch, i), 0.0f) << hardness << " / " << bias;
            }

            // shape(0 + bias) minus shape(bias) must be exactly 0 for every hardness and bias in
            // the grid: a zero input, once offset and re-centred, must cancel exactly.
            EXPECT_EQ (BullhornEngine::shape (0.0f + bias, hardness) - BullhornEngine::shape (bias, hardness), 0.0f);
        }
    }
}

TEST (Engine, ShaperBlendsTanhAndHardClip)
{
    for (const auto u : { -3.0f, -1.0f, -0.4f, 0.0f, 0.25f, 0.9f, 1.0f, 2.5f })
    {
        // Hardness 0 is pure tanh, hardness 1 is a hard clip at ±1, and values in between blend
        // the two linearly; 0.25 means 75% tanh and 25% clip.
        EXPECT_FLOAT_EQ (BullhornEngine::shape (u, 0.0f), std::tanh (u));
        EXPECT_FLOAT_EQ (BullhornEngine::shape (u, 1.0f), juce::jlimit (-1.0f, 1.0f, u));
        EXPECT_FLOAT_EQ (BullhornEngine::shape (u, 0.25f), 0.75f * std::tanh (u) + 0.25f * juce::jlimit (-1.0f, 1.0f, u));
    }
}

TEST (Engine, EveryVoiceTurnsNoiseIntoFiniteAudibleSound)
{
    for (int voice = 0; voice < 4; ++voice)
    {
        BullhornEngine engine;
        engine.prepare (kRate);

        const auto input = makeNoise (2, 9600, 5, 0.3f);
        auto output = input;
        runAll (engine, output, { voice, 0.45f, 1.0f, 0.0f, true });

        for (int ch = 0; ch < 2; ++ch)
        {
            double energy = 0.0;

            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                const auto s = output.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (s));
                energy += s * s;
            }

            // A mean square above 1e-4 counts as audible and a peak below 4 as bounded, and the
            // output must also differ from the delayed dry input.
            EXPECT_GT (energy / output.getNumSamples(), 1.0e-4) << "voice " << voice;
            EXPECT_LT (output.getMagnitude (ch, 0, output.getNumSamples()), 4.0f) << "voice " << voice;
            EXPECT_FALSE (bitIdentical (output, delayed (input, engine.latency), ch));
        }
    }
}

//==============================================================================
// The filters, against the cookbook formulas written out here in their usual form.
struct CookbookDesign
{
    double b0, b1, b2, a0, a1, a2;
};

enum class Kind { highPass, peak, lowPass };

CookbookDesign cookbook (Kind kind, double f0, double q, double gainDb, double rate)
{
    const double pi = 3.14159265358979323846;
    // Clamps the frequency as the engine does: below 10 Hz becomes 10 Hz, and above 0.45 × rate
    // becomes 0.45 × rate. At 8 kHz, for example, 5800 Hz becomes 3600 Hz.
    const double fc = f0 < 10.0 ? 10.0 : std::min (f0, 0.45 * rate);
    const double w0 = 2.0 * pi * fc / rate;
    const double cosW = std::cos (w0), alpha = std::sin (w0) / (2.0 * q);

    switch (kind)
    {
        case Kind::highPass: return { (1.0 + cosW) / 2.0, -(1.0 + cosW), (1.0 + cosW) / 2.0, 1.0 + alpha, -2.0 * cosW, 1.0 - alpha };
        case Kind::lowPass:  return { (1.0 - cosW) / 2.0, 1.0 - cosW, (1.0 - cosW) / 2.0, 1.0 + alpha, -2.0 * cosW, 1.0 - alpha };
        case Kind::peak:
        {
            // A is the square root of the linear peak gain, 10^(dB/40).
            const double A = std::pow (10.0, gainDb / 40.0);
            return { 1.0 + alpha * A, -2.0 * cosW, 1.0 - alpha * A, 1.0 + alpha / A, -2.0 * cosW, 1.0 - alpha / A };
        }
    }

    return {};
}

double magnitudeAt (const BullhornEngine::Biquad& f, double frequency, double rate)
{
    // Evaluates |H| on the unit circle with z1 = e^(−jω). a0 is taken as 1 because the engine's
    // Biquad stores normalised coefficients.
    const auto z1 = std::polar (1.0, -2.0 * 3.14159265358979323846 * frequency / rate);
    const auto z2 = z1 * z1;
    return std::abs (((double) f.b0 + (double) f.b1 * z1 + (double) f.b2 * z2) / (1.0 + (double) f.a1 * z1 + (double) f.a2 * z2));
}

struct FilterCase
{
    Kind kind;
    double frequency, q, gainDb, rate;
};

class CookbookFilters : public ::testing::TestWithParam<FilterCase> {};

BullhornEngine::Biquad makeFilter (const FilterCase& c)
{
    switch (c.kind)
    {
        case Kind::highPass: return BullhornEngine::makeHighPass (c.frequency, c.q, c.rate);
        case Kind::peak:     return BullhornEngine::makePeak (c.frequency, c.q, c.gainDb, c.rate);
        case Kind::lowPass:  return BullhornEngine::makeLowPass (c.frequency, c.q, c.rate);
    }

    return {};
}

TEST_P (CookbookFilters, CoefficientsMatchTheFormulasNormalisedByA0)
{
    const auto c = GetParam();
    const auto d = cookbook (c.kind, c.frequency, c.q, c.gainDb, c.rate);
    const auto f = makeFilter (c);

    // The engine's coefficients are float; each reference coefficient is divided by a0 in double
    // and then rounded once.
    EXPECT_FLOAT_EQ (f.b0, (float) (d.b0 / d.a0));
    EXPECT_FLOAT_EQ (f.b1, (float) (d.b1 / d.a0));
    EXPECT_FLOAT_EQ (f.b2, (float) (d.b2 / d.a0));
    EXPECT_FLOAT_EQ (f.a1, (float) (d.a1 / d.a0));
    EXPECT_FLOAT_EQ (f.a2, (float) (d.a2 / d.a0));

    // And the responses the cookbook promises at the (clamped) corner frequency.
    const auto fc = c.frequency < 10.0 ? 10.0 : std::min (c.frequency, 0.45 * c.rate);

    // A peak filter reaches its full gain at its centre (6 dB is about 1.995). High- and low-pass
    // designs have a magnitude of Q at the corner.
    if (c.kind == Kind::peak)
        EXPECT_NEAR (magnitudeAt (f, fc, c.rate), std::pow (10.0, c.gainDb / 20.0), 1.0e-4);
    else
        EXPECT_NEAR (magnitudeAt (f, fc, c.rate), c.q, 1.0e-4);
}

INSTANTIATE_TEST_SUITE_P (Engine, CookbookFilters, ::testing::Values (
    FilterCase { Kind::highPass, 450.0, 0.71, 0.0, 48000.0 },
    FilterCase { Kind::highPass, 800.0, 0.7, 0.0, 44100.0 },
    FilterCase { Kind::highPass, 3.0, 0.71, 0.0, 48000.0 },      // below 10 Hz: works as 10 Hz
    FilterCase { Kind::peak, 1800.0, 1.2, 6.0, 48000.0 },
    FilterCase { Kind::peak, 2700.0, 1.1, 7.0, 96000.0 },
    FilterCase { Kind::peak, 1500.0, 0.8, -4.0, 44100.0 },
    FilterCase { Kind::lowPass, 3800.0, 0.71, 0.0, 48000.0 },
    FilterCase { Kind::lowPass, 5800.0, 0.71, 0.0, 8000.0 },     // above 0.45 x rate: works as 3600 Hz
    FilterCase { Kind::lowPass, 3000.0, 0.9, 0.0, 96000.0 }));

TEST (Engine, FilterFrequenciesAreClampedToTenHertzAndToFortyFivePercentOfTheRate)
{
    const auto same = [] (const BullhornEngine::Biquad& a, const BullhornEngine::Biquad& b)
    {
        return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
    };

    EXPECT_TRUE (same (BullhornEngine::makeHighPass (2.0, 0.7, 48000.0), BullhornEngine::makeHighPass (10.0, 0.7, 48000.0)));
    EXPECT_TRUE (same (BullhornEngine::makePeak (0.5, 1.2, 6.0, 48000.0), BullhornEngine::makePeak (10.0, 1.2, 6.0, 48000.0)));
    EXPECT_TRUE (same (BullhornEngine::makeLowPass (5800.0, 0.71, 8000.0), BullhornEngine::makeLowPass (3600.0, 0.71, 8000.0)));
    // 21600 is 0.45 × 48000, so the upper clamp applies to the high-pass as well.
    EXPECT_TRUE (same (BullhornEngine::makeHighPass (30000.0, 0.7, 48000.0), BullhornEngine::makeHighPass (21600.0, 0.7, 48000.0)));
    // 11 Hz is kept as it is, so the clamp is only a floor at 10 Hz.
    EXPECT_FALSE (same (BullhornEngine::makeHighPass (11.0, 0.7, 48000.0), BullhornEngine::makeHighPass (10.0, 0.7, 48000.0)));
}

TEST (Engine, InputFiltersRunTheVoicesCookbookBiquads)
{
    // A reference high-pass and peaking filter, built here from the formulas in double and
    // run in float like the engine's, must end in exactly the engine's filter states.
    for (int voice = 0; voice < 4; ++voice)
    {
        BullhornEngine engine;
        engine.prepare (kRate);

        const auto& preset = Klammor::voicePresets[(size_t) voice];
        const auto hp = cookbook (Kind::highPass, preset.hpFrequency, preset.hpQ, 0.0, kRate);
        const auto pk = cookbook (Kind::peak, preset.peakFrequency, preset.peakQ, preset.peakGainDb, kRate);

        // Ten sub-blocks plus 7 samples, so the run ends with a short piece.
        auto input = makeNoise (2, 10 * kSub + 7, 21 + voice);
        const auto original = input;
        runAll (engine, input, { voice, 0.5f, 1.0f, 0.0f, true });

        for (int ch = 0; ch < 2; ++ch)
        {
            // Zero states per channel, as in a freshly prepared engine; targets set right after
            // prepare apply at once, so the coefficients are fixed from the first sample.
            float hs[2] {}, ps[2] {};

            // Transposed direct form II in float. Exact equality with the engine's states requires
            // the same coefficient rounding and the same order of operations.
            const auto run = [] (const CookbookDesign& d, float x, float (&s)[2])
            {
                const auto b0 = (float) (d.b0 / d.a0), b1 = (float) (d.b1 / d.a0), b2 = (float) (d.b2 / d.a0);
                const auto a1 = (float) (d.a1 / d.a0), a2 = (float) (d.a2 / d.a0);
                const auto y = b0 * x + s[0];
                s[0] = b1 * x - a1 * y + s[1];
                s[1] = b2 * x - a2 * y;
                return y;
            };

            for (int i = 0; i < original.getNumSamples(); ++i)
                run (pk, run (hp, original.getSample (ch, i), hs), ps);

            EXPECT_EQ (engine.hpState[ch][0], hs[0]) << "voice " << voice;
            EXPECT_EQ (engine.hpState[ch][1], hs[1]) << "voice " << voice;
            EXPECT_EQ (engine.peakState[ch][0], ps[0]) << "voice " << voice;
            EXPECT_EQ (engine.peakState[ch][1], ps[1]) << "voice " << voice;
        }
    }
}

TEST (Engine, BiquadRunsTheTransposedDirectForm)
{
    // Coefficients in the order b0, b1, b2, a1, a2, with a0 normalised to 1; here a1 = −0.3 and a2
    // = 0.2.
    const BullhornEngine::Biquad f { 0.5f, 0.25f, -0.125f, -0.3f, 0.2f };
    float state[2] {};
    const float x[] { 1.0f, 0.0f, 0.0f, -2.0f };
    double xs[3] {}, ys[3] {};  // direct form I in double as the reference

    for (const auto in : x)
    {
        const auto y = f.process (in, state);
        const auto ref = 0.5 * in + 0.25 * xs[0] - 0.125 * xs[1] + 0.3 * ys[0] - 0.2 * ys[1];
        xs[1] = xs[0]; xs[0] = in; ys[1] = ys[0]; ys[0] = ref;
        EXPECT_NEAR (y, ref, 1.0e-6);
    }
}

//==============================================================================
TEST (Engine, DcBlockerStepResponseDecaysByItsPole)
{
    BullhornEngine engine;
    engine.prepare (kRate);

    const auto pole = engine.dcPole;
    // At 48 kHz the pole is about 0.998037.
    EXPECT_NEAR (pole, 1.0 - 2.0 * 3.14159265358979323846 * 15.0 / kRate, 1.0e-7);

    const auto c = 0.6f;
    float x1 = 0.0f, y1 = 0.0f;

    // With empty history the first sample of the step passes unchanged.
    EXPECT_EQ (BullhornEngine::blockDc (c, x1, y1, pole), c);

    for (int k = 1; k <= 4000; ++k)
    {
        const auto y = BullhornEngine::blockDc (c, x1, y1, pole);
        // After that, a constant input decays by one factor of the pole per sample: y_k =
        // c·pole^k.
        const auto expected = c * std::pow ((double) pole, k);
        ASSERT_NEAR (y, expected, 1.0e-4 * expected) << k;
    }
}

TEST (Engine, CrusherHoldsQuantisedValuesAtItsRate)
{
    // At 48 kHz the phase steps by 0.1875 (exact in binary): a new value is taken on
    // every sample at which the running phase passes a whole number.
    const auto increment = 0.1875f;
    float phase = 0.0f, held = 0.0f;
    int takes = 0;

    for (int i = 0; i < 64; ++i)
    {
        const auto y = 0.3f * std::sin ((float) i * 0.37f) + 0.001f * (float) i;
        const auto before = held;
        const auto out = BullhornEngine::crushSample (y, phase, held, increment, 1.0f);

        // After i + 1 steps the phase is 3(i + 1)/16, and a value is taken whenever its whole part
        // rises. That happens on 12 of the 64 samples, since 64·3/16 = 12.
        if (((i + 1) * 3) / 16 > (i * 3) / 16)
        {
            // Taken values are quantised to steps of 1/64 with std::round.
            EXPECT_EQ (held, std::round (y * 64.0f) / 64.0f) << i;
            ++takes;
        }
        else
        {
            EXPECT_EQ (held, before) << i;
        }

        EXPECT_NEAR (out, held, 1.0e-7f) << i;
    }

    EXPECT_EQ (takes, 12);

    // The first take is on the sixth sample; before it the crusher gives the held 0.
    phase = 0.0f; held = 0.0f;

    // The phase reaches 6 × 0.1875 = 1.125 on the sixth call and keeps the fraction 0.125.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (BullhornEngine::crushSample (0.5f, phase, held, increment, 1.0f), 0.0f);

    EXPECT_EQ (BullhornEngine::crushSample (0.5f, phase, held, increment, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ (phase, 0.125f);

    // A phase that lands exactly on 1 takes a value (every sample at and below 9 kHz).
    phase = 0.0f; held = 0.0f;

    // With a step of exactly 1, each call lands on 1, wraps the phase to 0 and takes the sample.
    for (int i = 0; i < 5; ++i)
    {
        const auto y = 0.1f * (float) (i + 1) + 0.004f;
        EXPECT_EQ (BullhornEngine::crushSample (y, phase, held, 1.0f, 1.0f), std::round (y * 64.0f) * 0.015625f);
        EXPECT_EQ (phase, 0.0f);
    }

    // Halves go away from zero; with no crush the input passes unchanged.
    phase = 0.0f; held = 0.0f;
    EXPECT_EQ (BullhornEngine::crushSample (-1.5f / 64.0f, phase, held, 1.0f, 1.0f), -2.0f / 64.0f);
    EXPECT_EQ (BullhornEngine::crushSample (0.123f, phase, held, 1.0f, 0.0f), 0.123f);
}

//==============================================================================
// Echo taps. An impulse is played one sample per call, so the echo return can be
// watched sample by sample: it must first move exactly the echo delay after the
// impulse's own output first moves.
int firstEchoOffset (int voice, int channel)
{
    // Prepares at 48 kHz, so the expected offsets are that rate's echo delays.
    BullhornEngine engine;
    engine.prepare (kRate);
    engine.setTargets (Klammor::voicePresets[(size_t) voice], 0.45f, 1.0f, 0.0f, true);

    juce::AudioBuffer<float> audio (2, 6000);
    audio.clear();
    audio.setSample (0, 0, 0.8f);
    audio.setSample (1, 0, 0.8f);

    // Both markers stay at −1 until their event is seen.
    int ownOutput = -1, echo = -1;

    for (int i = 0; i < audio.getNumSamples() && echo < 0; ++i)
    {
        engine.process (audio, 2, i, 1);

        if (ownOutput < 0 && audio.getSample (channel, i) != 0.0f)
            ownOutput = i;

        // The echo return is read as the echo low-pass state times ambience; with zero ambience
        // this never becomes non-zero.
        if (echo < 0 && engine.echoLowpass[channel] * engine.ambience.getCurrentValue() != 0.0f)
            echo = i;
    }

    // Returns −1 if either the output or the echo has not moved within the 6000 samples.
    return ownOutput < 0 || echo < 0 ? -1 : echo - ownOutput;
}

TEST (Engine, StadiumEchoesArriveAfterTheEchoDelays)
{
    // The expected offsets are the 48 kHz echo delays from the preparation table: 3408 samples for
    // the left channel and 4656 for the right.
    EXPECT_EQ (firstEchoOffset (2, 0), 3408);
    EXPECT_EQ (firstEchoOffset (2, 1), 4656);
    EXPECT_EQ (firstEchoOffset (1, 0), 3408);  // POLICE has a little ambience too
}

TEST (Engine, ClassicHasNoEcho)
{
    EXPECT_EQ (firstEchoOffset (0, 0), -1);

    // A second engine whose echo lines are far longer sounds exactly the same in CLASSIC,
    // and audibly different in STADIUM once the first echo is due.
    for (const auto voice : { 0, 2 })
    {
        BullhornEngine normal, longEcho;
        normal.prepare (kRate);
        longEcho.prepare (kRate);

        for (int ch = 0; ch < 2; ++ch)
        {
            // Set by hand after prepare, past the end of the 12000-sample run, so no echo from
            // longEcho is due during it; the ring is prepared for 20002 samples.
            longEcho.echoDelaySamples[ch] = 20000;
            longEcho.echoDelay[(size_t) ch].prepare (20002);
        }

        auto a = makeNoise (2, 12000, 61), b = a;
        runAll (normal, a, { voice, 0.45f, 1.0f, 0.0f, true });
        runAll (longEcho, b, { voice, 0.45f, 1.0f, 0.0f, true });

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto difference = firstDifference (a.getReadPointer (ch), b.getReadPointer (ch), a.getNumSamples());

            // The first samples of the impulse response are the oversampler's faint
            // pre-ringing, whose echo can vanish in rounding: allow the latency for that.
            if (voice == 0)
            {
                // In CLASSIC the echo never contributes, so the two engines must match over the
                // whole run.
                EXPECT_EQ (difference, -1) << "channel " << ch;
            }
            else
            {
                EXPECT_GE (difference, normal.echoDelaySamples[ch]) << "channel " << ch;
                EXPECT_LE (difference, normal.echoDelaySamples[ch] + normal.latency) << "channel " << ch;
            }
        }
    }
}

//==============================================================================
TEST (Engine, MonoBufferFeedsBothEngineChannelsAndWritesOnlyItsOwn)
{
    BullhornEngine mono, stereo;
    mono.prepare (kRate);
    stereo.prepare (kRate);

    const auto noise = makeNoise (1, 5000, 31);
    juce::AudioBuffer<float> monoAudio (noise);
    juce::AudioBuffer<float> dualMono (2, noise.getNumSamples());
    dualMono.copyFrom (0, 0, noise, 0, 0, noise.getNumSamples());
    dualMono.copyFrom (1, 0, noise, 0, 0, noise.getNumSamples());

    const Settings settings { 2, 0.7f, 1.0f, 0.0f, true };
    // 300-sample host blocks. The mono buffer has one channel, yet the engine also runs its second
    // channel from that same input.
    runAll (mono, monoAudio, settings, 300);
    runAll (stereo, dualMono, settings, 300);

    // The single mono channel must equal the left channel of the dual-mono run.
    EXPECT_EQ (firstDifference (monoAudio.getReadPointer (0), dualMono.getReadPointer (0), noise.getNumSamples()), -1);

    // The reverb still mixed both engine channels: the engine's right state matches too.
    EXPECT_EQ (mono.echoLowpass[1], stereo.echoLowpass[1]);
    // The right channel's low-pass state must match as well.
    EXPECT_EQ (mono.lpState[1][0], stereo.lpState[1][0]);
}

TEST (Engine, ChannelsBeyondTheSecondAreNeitherReadNorWritten)
{
    BullhornEngine wide, stereo;
    wide.prepare (kRate);
    stereo.prepare (kRate);

    // Four channels of noise, of which only the first two belong to the engine.
    const auto noise = makeNoise (4, 5000, 41);
    auto wideAudio = noise;
    juce::AudioBuffer<float> stereoAudio (2, noise.getNumSamples());
    stereoAudio.copyFrom (0, 0, noise, 0, 0, noise.getNumSamples());
    stereoAudio.copyFrom (1, 0, noise, 1, 0, noise.getNumSamples());

    const Settings settings { 1, 0.9f, 0.7f, -3.0f, true };
    runAll (wide, wideAudio, settings, 256);
    runAll (stereo, stereoAudio, settings, 256);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (firstDifference (wideAudio.getReadPointer (ch), stereoAudio.getReadPointer (ch), noise.getNumSamples()), -1);

    // Channels 2 and 3 must come back as the untouched noise.
    for (int ch = 2; ch < 4; ++ch)
        EXPECT_EQ (firstDifference (wideAudio.getReadPointer (ch), noise.getReadPointer (ch), noise.getNumSamples()), -1);
}

TEST (Engine, ProcessesOnlyItsOwnSamplesOfTheBuffer)
{
    BullhornEngine engine;
    engine.prepare (kRate);
    engine.setTargets (Klammor::voicePresets[0], 0.5f, 1.0f, 0.0f, true);

    const auto noise = makeNoise (2, 100, 51);
    auto audio = noise;
    // Only samples 40 to 59 may change; everything before and after must stay bit for bit as it
    // was.
    engine.process (audio, 2, 40, 20);

    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (firstDifference (audio.getReadPointer (ch), noise.getReadPointer (ch), 40), -1);
        EXPECT_EQ (firstDifference (audio.getReadPointer (ch, 60), noise.getReadPointer (ch, 60), 40), -1);
        EXPECT_NE (firstDifference (audio.getReadPointer (ch, 40), noise.getReadPointer (ch, 40), 20), -1);
    }
}
} // namespace
