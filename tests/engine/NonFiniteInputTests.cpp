// The engine fed what a glitching plug-in earlier in the chain may hand over: NaN and
// infinite samples, and finite input so extreme that it overflows the filters. Neither
// may leave the engine broken: a non-finite sample counts as silence, a state that
// overflows is cleared as a preparation would clear it, and ordinary input afterwards
// sounds exactly as it would have.

#include "EngineTestHelpers.h"

#include <cfloat>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

using Klammor::BullhornEngine;
using namespace EngineTest;

namespace
{
constexpr double kRate = 48000.0;

const auto kNaN = std::numeric_limits<float>::quiet_NaN();
const auto kInf = std::numeric_limits<float>::infinity();

const char* const voiceNames[] { "Classic", "Police", "Stadium", "Crushed" };

/** The ways the effect can stand: on, switched off, and on with a mix of 0 (both give
    the dry input delayed, by multiplications by 0 that cannot cancel a NaN).
*/
enum class Mode { normal, powerOff, mixZero };

const char* modeName (Mode mode)
{
    return mode == Mode::normal ? "Normal" : (mode == Mode::powerOff ? "PowerOff" : "MixZero");
}

Settings settingsFor (int voice, Mode mode)
{
    Settings s;
    s.voice = voice;
    s.power = mode != Mode::powerOff;
    s.mix = mode == Mode::mixZero ? 0.0f : 1.0f;
    return s;
}

bool allSamplesFinite (const juce::AudioBuffer<float>& audio, int& channel, int& sample)
{
    for (channel = 0; channel < audio.getNumChannels(); ++channel)
        for (sample = 0; sample < audio.getNumSamples(); ++sample)
            if (! std::isfinite (audio.getSample (channel, sample)))
                return false;

    return true;
}

#define EXPECT_ALL_FINITE(audio)                                                        \
    {                                                                                   \
        int badChannel = 0, badSample = 0;                                              \
        EXPECT_TRUE (allSamplesFinite (audio, badChannel, badSample))                   \
            << "first non-finite output: channel " << badChannel << ", sample " << badSample; \
    }

/** An engine that has played this voice before and is then prepared again: the state a
    clear must leave, with every smoothed value and the reverb's room already on target.
*/
void prepareAfterPlaying (BullhornEngine& engine, const Settings& s)
{
    engine.prepare (kRate);
    engine.setTargets (Klammor::voicePresets[(size_t) s.voice], s.drive, s.mix, s.outputDb, s.power);
    engine.prepare (kRate);
}

/** The first sub-block boundary from `from` on (searching eight sub-blocks) at which the
    output continues exactly as an engine prepared again at that boundary renders the
    rest of the input; -1 when there is none.
*/
int recoveryPoint (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output,
                   const Settings& s, int from)
{
    const auto firstBoundary = (from + kSub - 1) / kSub * kSub;

    for (int start = firstBoundary; start <= firstBoundary + 8 * kSub; start += kSub)
    {
        const auto length = input.getNumSamples() - start;
        juce::AudioBuffer<float> rest (input.getNumChannels(), length);

        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            rest.copyFrom (ch, 0, input, ch, start, length);

        BullhornEngine fresh;
        prepareAfterPlaying (fresh, s);
        runAll (fresh, rest, s);

        auto same = true;

        for (int ch = 0; ch < input.getNumChannels() && same; ++ch)
            same = firstDifference (output.getReadPointer (ch, start), rest.getReadPointer (ch), length) < 0;

        if (same)
            return start;
    }

    return -1;
}

//==============================================================================
struct NonFiniteValue
{
    const char* name;
    float value;
};

// The NaN that arithmetic makes on x86 (0/0) has its sign bit set, unlike the library's.
const NonFiniteValue nonFiniteValues[] { { "NaN", kNaN },
                                         { "NegativeNaN", std::copysign (kNaN, -1.0f) },
                                         { "PlusInf", kInf },
                                         { "MinusInf", -kInf } };

/** Where the sample arrives: the left or right channel of a stereo buffer, or a mono
    buffer, whose one channel feeds both of the engine's channels.
*/
enum class Where { left, right, mono };

const char* whereName (Where where)
{
    return where == Where::left ? "Left" : (where == Where::right ? "Right" : "Mono");
}

class NonFiniteSample : public ::testing::TestWithParam<std::tuple<int, int, Mode, Where>> {};

std::string nonFiniteSampleName (const ::testing::TestParamInfo<NonFiniteSample::ParamType>& testInfo)
{
    const auto [voice, valueIndex, mode, where] = testInfo.param;
    return std::string (voiceNames[voice]) + "_" + nonFiniteValues[valueIndex].name + "_" + modeName (mode) + "_" + whereName (where);
}

// One bad sample in an otherwise ordinary signal: the output stays finite throughout and
// is, bit for bit, the output of the same run with 0 in that sample's place, on both
// channels and long enough for the echo and the reverb to bring the moment back.
TEST_P (NonFiniteSample, CountsAsSilence)
{
    const auto [voice, valueIndex, mode, where] = GetParam();
    const auto s = settingsFor (voice, mode);
    const auto numChannels = where == Where::mono ? 1 : 2;
    const auto channel = where == Where::right ? 1 : 0;
    const auto position = 3001;

    auto withBadSample = makeNoise (numChannels, 12000, 5);
    auto withZero = withBadSample;
    withBadSample.setSample (channel, position, nonFiniteValues[valueIndex].value);
    withZero.setSample (channel, position, 0.0f);

    BullhornEngine engine, reference;
    engine.prepare (kRate);
    reference.prepare (kRate);
    runAll (engine, withBadSample, s);
    runAll (reference, withZero, s);

    EXPECT_ALL_FINITE (withBadSample);

    for (int ch = 0; ch < numChannels; ++ch)
        EXPECT_EQ (firstDifference (withBadSample.getReadPointer (ch), withZero.getReadPointer (ch), withZero.getNumSamples()), -1)
            << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P (Engine, NonFiniteSample,
                          ::testing::Combine (::testing::Values (0, 1, 2, 3),
                                              ::testing::Range (0, (int) std::size (nonFiniteValues)),
                                              ::testing::Values (Mode::normal, Mode::powerOff, Mode::mixZero),
                                              ::testing::Values (Where::left, Where::right, Where::mono)),
                          nonFiniteSampleName);

//==============================================================================
class ExtremeInput : public ::testing::TestWithParam<std::tuple<int, Mode>> {};

std::string extremeInputName (const ::testing::TestParamInfo<ExtremeInput::ParamType>& testInfo)
{
    return std::string (voiceNames[std::get<0> (testInfo.param)]) + "_" + modeName (std::get<1> (testInfo.param));
}

// A burst at the top of the float range overflows the filters to infinity and NaN. The
// output stays finite, and once the burst has passed the engine plays on exactly as one
// prepared afresh: nothing of the overflow lingers in a ring, filter or the reverb.
TEST_P (ExtremeInput, OverflowIsClearedAndOrdinaryInputSoundsAsAfterAPreparation)
{
    const auto [voice, mode] = GetParam();
    const auto s = settingsFor (voice, mode);
    const auto burstStart = 6005, burstEnd = 6605;

    auto input = makeNoise (2, 20000, 9);

    for (int i = burstStart; i < burstEnd; ++i)
    {
        const auto sign = i % 2 == 0 ? 1.0f : -1.0f;
        input.setSample (0, i, sign * FLT_MAX);
        input.setSample (1, i, sign * 1.0e30f);
    }

    auto output = input;
    BullhornEngine engine;
    engine.prepare (kRate);
    runAll (engine, output, s);

    EXPECT_ALL_FINITE (output);
    EXPECT_TRUE (engine.signalStateIsFinite());
    EXPECT_GE (recoveryPoint (input, output, s, burstEnd), 0) << "the output never continues as after a preparation";
}

INSTANTIATE_TEST_SUITE_P (Engine, ExtremeInput,
                          ::testing::Combine (::testing::Values (0, 1, 2, 3),
                                              ::testing::Values (Mode::normal, Mode::powerOff, Mode::mixZero)),
                          extremeInputName);

//==============================================================================
struct Overflow
{
    const char* name;
    std::function<void (BullhornEngine&)> apply;
};

// Each state the effect path carries from one sub-block to the next, overflowed.
const Overflow overflows[] {
    { "HighPass",     [] (BullhornEngine& e) { e.hpState[0][0] = kInf; } },
    { "Peak",         [] (BullhornEngine& e) { e.peakState[1][1] = kNaN; } },
    { "LowPass",      [] (BullhornEngine& e) { e.lpState[0][1] = -kInf; } },
    { "DcInput",      [] (BullhornEngine& e) { e.dcX1[1] = kNaN; } },
    { "DcOutput",     [] (BullhornEngine& e) { e.dcY1[0] = kInf; } },
    { "CrusherHold",  [] (BullhornEngine& e) { e.crushHeld[1] = kNaN; } },
    { "EchoLowpass",  [] (BullhornEngine& e) { e.echoLowpass[0] = -kInf; } },
    { "CombRing",     [] (BullhornEngine& e) { std::fill (e.combDelay[1].buffer.begin(), e.combDelay[1].buffer.end(), kNaN); } },
    { "EchoRing",     [] (BullhornEngine& e) { std::fill (e.echoDelay[0].buffer.begin(), e.echoDelay[0].buffer.end(), kInf); } },
};

class OverflowedState : public ::testing::TestWithParam<std::tuple<int, int>> {};

std::string overflowedStateName (const ::testing::TestParamInfo<OverflowedState::ParamType>& testInfo)
{
    return std::string (voiceNames[std::get<0> (testInfo.param)]) + "_" + overflows[std::get<1> (testInfo.param)].name;
}

// However a state overflowed, the sub-block in which it shows leaves the engine cleared:
// the output stays finite and soon continues exactly as after a preparation.
TEST_P (OverflowedState, IsClearedWhereItShows)
{
    const auto [voice, overflowIndex] = GetParam();
    const auto s = settingsFor (voice, Mode::normal);
    const auto overflowAt = 128 * kSub;

    const auto input = makeNoise (2, 12000, 13);
    auto output = input;

    BullhornEngine engine;
    engine.prepare (kRate);
    runBlock (engine, output, s, 0, overflowAt);
    overflows[overflowIndex].apply (engine);
    runBlock (engine, output, s, overflowAt, input.getNumSamples() - overflowAt);

    EXPECT_ALL_FINITE (output);
    EXPECT_TRUE (engine.signalStateIsFinite());
    EXPECT_GE (recoveryPoint (input, output, s, overflowAt), 0) << "the output never continues as after a preparation";
}

INSTANTIATE_TEST_SUITE_P (Engine, OverflowedState,
                          ::testing::Combine (::testing::Values (0, 1, 2, 3), ::testing::Range (0, (int) std::size (overflows))),
                          overflowedStateName);

//==============================================================================
float fromBits (juce::uint32 bits)
{
    float value;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// The scan that guards every sub-block: any infinity or NaN, whatever its sign and
// payload, at any position of blocks of odd and full lengths, and never a finite value,
// down to the denormals and up to the largest float, which also pass the rewrite untouched.
TEST (SampleScan, FindsExactlyTheNonFiniteSamples)
{
    const std::vector<float> finite { 0.0f, -0.0f, std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::denorm_min(),
                                      FLT_MIN, -1.0f, 1.0e30f, FLT_MAX, -FLT_MAX };
    const std::vector<float> nonFinite { kInf, -kInf, kNaN, std::copysign (kNaN, -1.0f), std::numeric_limits<float>::signaling_NaN(),
                                         fromBits (0x7f800001u), fromBits (0x7fffffffu), fromBits (0xffffffffu) };

    for (const auto length : { 1, 7, kSub })
    {
        for (const auto position : { 0, length / 2, length - 1 })
        {
            for (const auto isFinite : { true, false })
            {
                for (const auto value : isFinite ? finite : nonFinite)
                {
                    SCOPED_TRACE (testing::Message() << "length " << length << ", position " << position << ", value " << value);

                    float block[kSub];
                    std::fill (block, block + kSub, 0.25f);
                    block[position] = value;

                    EXPECT_EQ (BullhornEngine::allFinite (block, length), isFinite);

                    BullhornEngine::replaceNonFinite (block, length);

                    for (int i = 0; i < kSub; ++i)
                        EXPECT_TRUE (sameBits (block[i], i != position ? 0.25f : (isFinite ? value : 0.0f))) << "sample " << i;
                }
            }
        }
    }
}
} // namespace
