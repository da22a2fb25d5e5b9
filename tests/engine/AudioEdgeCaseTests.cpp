// The processor under the hosts' less common habits: every sample rate from 8 kHz to
// 192 kHz, host blocks from 1 to 8192 samples (most of them not multiples of the engine's
// 32-sample sub-blocks, and changing from block to block), and a new preparation at
// another rate between blocks.

#include "engine/KlammorAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const double sampleRates[] { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };

// Host blocks in the order a stream uses them: tiny, odd, around the sub-block size and up
// to the largest block hosts use.
const int blockSizes[] { 1, 7, 31, 32, 33, 100, 480, 513, 1024, 2047, 4096, 8192, 3, 64, 999 };

juce::AudioBuffer<float> makeInput (int numSamples, double sampleRate)
{
    juce::AudioBuffer<float> audio (2, numSamples);
    juce::Random random (1234);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = (double) i / sampleRate;
        const auto tone = 0.4f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * t);
        audio.setSample (0, i, tone + 0.1f * (random.nextFloat() - 0.5f));
        audio.setSample (1, i, 0.5f * tone + 0.1f * (random.nextFloat() - 0.5f));
    }

    return audio;
}

void setPlain (KlammorAudioProcessor& p, const char* id, float plain)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
}

/** Plays the whole buffer in place, cutting it into host blocks of the sizes given (in
    turn), as a host's audio thread hands them over.
*/
void play (KlammorAudioProcessor& p, juce::AudioBuffer<float>& audio, const std::vector<int>& sizes)
{
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block;
    size_t next = 0;

    for (int start = 0; start < audio.getNumSamples();)
    {
        const auto n = std::min (sizes[next++ % sizes.size()], audio.getNumSamples() - start);
        block.setDataToReferTo (audio.getArrayOfWritePointers(), 2, start, n);
        p.processBlock (block, midi);
        start += n;
    }
}

std::unique_ptr<KlammorAudioProcessor> prepared (double sampleRate, int voice, bool power = true)
{
    auto p = std::make_unique<KlammorAudioProcessor>();
    setPlain (*p, "mode", (float) voice);
    setPlain (*p, "drive", 0.8f);
    setPlain (*p, "power", power ? 1.0f : 0.0f);
    p->setPlayConfigDetails (2, 2, sampleRate, 8192);
    p->prepareToPlay (sampleRate, 8192);
    return p;
}

//==============================================================================
class RateAndVoice : public ::testing::TestWithParam<std::tuple<double, int>> {};

// With the controls unchanged the engine's result cannot depend on how the host cuts the
// stream: every block size, including changing ones, gives the same samples as one
// steady size, and they are finite and bounded.
TEST_P (RateAndVoice, AnyHostBlockSizesGiveTheSameFiniteSound)
{
    const auto [rate, voice] = GetParam();
    const auto length = (int) (rate * 0.75);
    const auto input = makeInput (length, rate);

    auto reference = input;
    play (*prepared (rate, voice), reference, { 512 });

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < length; ++i)
            ASSERT_TRUE (std::isfinite (reference.getSample (ch, i))) << ch << ", " << i;

        EXPECT_LT (reference.getMagnitude (ch, 0, length), 8.0f);
        EXPECT_GT (reference.getRMSLevel (ch, 0, length), 0.001f);
    }

    for (const auto& sizes : { std::vector<int> (std::begin (blockSizes), std::end (blockSizes)),
                               std::vector<int> { 1 }, std::vector<int> { 8192 }, std::vector<int> { 33, 31 } })
    {
        auto output = input;
        play (*prepared (rate, voice), output, sizes);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (output.getSample (ch, i), reference.getSample (ch, i))
                    << "blocks of " << sizes.front() << (sizes.size() > 1 ? " and others" : "") << ", channel " << ch << ", sample " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, RateAndVoice,
                          ::testing::Combine (::testing::ValuesIn (sampleRates), ::testing::Values (0, 1, 2, 3)),
                          [] (const auto& testInfo)
                          {
                              return std::to_string ((int) std::get<0> (testInfo.param)) + "Hz_voice"
                                   + std::to_string (std::get<1> (testInfo.param));
                          });

//==============================================================================
class Rate : public ::testing::TestWithParam<double> {};

// Power off is the input delayed by the reported latency, bit for bit, at every rate and
// whatever the block sizes.
TEST_P (Rate, PowerOffIsTheInputDelayedByTheReportedLatency)
{
    const auto rate = GetParam();
    const auto length = (int) (rate * 0.25);
    const auto input = makeInput (length, rate);

    auto p = prepared (rate, 2, false);
    const auto latency = p->getLatencySamples();
    ASSERT_GT (latency, 0);

    auto output = input;
    play (*p, output, std::vector<int> (std::begin (blockSizes), std::end (blockSizes)));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
            ASSERT_EQ (output.getSample (ch, i), i < latency ? 0.0f : input.getSample (ch, i - latency)) << ch << ", " << i;
}

INSTANTIATE_TEST_SUITE_P (Rates, Rate, ::testing::ValuesIn (sampleRates),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param) + "Hz"; });

//==============================================================================
// A host may prepare again at another rate between blocks (the user changed the audio
// device's rate). Nothing of the old rate may survive: the instance then sounds exactly
// like a fresh one prepared at the new rate, and reports the new rate's latency.
TEST (Repreparation, NewRateBetweenBlocksSoundsLikeAFreshInstance)
{
    auto p = prepared (44100.0, 2);
    auto warmUp = makeInput (44100, 44100.0);
    play (*p, warmUp, { 256 });

    for (const auto rate : { 96000.0, 8000.0, 192000.0, 22050.0, 48000.0 })
    {
        p->setPlayConfigDetails (2, 2, rate, 777);
        p->prepareToPlay (rate, 777);

        auto fresh = prepared (rate, 2);
        EXPECT_EQ (p->getLatencySamples(), fresh->getLatencySamples()) << rate;

        const auto input = makeInput ((int) (rate * 0.3), rate);
        auto output = input, expected = input;
        play (*p, output, { 777, 5 });
        play (*fresh, expected, { 256 });

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << rate << " Hz, " << ch << ", " << i;
    }
}
} // namespace
