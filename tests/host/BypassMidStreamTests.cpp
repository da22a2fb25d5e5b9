// The wrapper's bypass switched on and off in the middle of a stream, as a user does
// during playback, through the built module.

#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
using KlammorHost::HostedPlugin;

constexpr double kRate = 48000.0;

std::unique_ptr<HostedPlugin> loadPrepared (int maxBlock)
{
    juce::String error;
    auto plugin = HostedPlugin::load (KlammorHost::defaultBundle(), kRate, maxBlock, error);
    EXPECT_NE (plugin, nullptr) << error;

    if (plugin != nullptr)
    {
        plugin->setPlainValue ("Mode", 2.0f);   // STADIUM: its echo and room keep the longest memory
        plugin->prepare (kRate, maxBlock);
    }

    return plugin;
}

/** Processes one host block of the input, in place in a copy, and returns it. */
juce::AudioBuffer<float> processBlock (HostedPlugin& plugin, const juce::AudioBuffer<float>& input, int start, int n)
{
    juce::AudioBuffer<float> block (2, n);

    for (int ch = 0; ch < 2; ++ch)
        block.copyFrom (ch, 0, input, ch, start, n);

    juce::MidiBuffer midi;
    plugin.instance().processBlock (block, midi);
    return block;
}

// While bypassed, each block is the input itself (without the latency); once bypass goes
// off the engine carries on from the state it kept, so the processed blocks are exactly
// what an instance that never saw the bypassed blocks makes of the same input.
TEST (BypassMidStream, PassesBlocksThroughAndResumesFromTheKeptState)
{
    const int sizes[] { 256, 100, 333, 32, 1, 512, 77 };
    constexpr int maxBlock = 512;

    auto switched = loadPrepared (maxBlock);
    auto reference = loadPrepared (maxBlock);
    ASSERT_TRUE (switched != nullptr && reference != nullptr);

    juce::AudioBuffer<float> input (2, (int) kRate * 2);
    juce::Random random (99);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, 0.4f * std::sin (0.013f * (float) i * (float) (ch + 1)) + 0.05f * (random.nextFloat() - 0.5f));

    // The blocks whose index lies in these stretches are bypassed.
    auto bypassedAt = [] (int blockIndex) { return (blockIndex >= 12 && blockIndex < 30) || (blockIndex >= 41 && blockIndex < 44) || blockIndex == 60; };

    bool bypassed = false;
    int blockIndex = 0, bypassedBlocks = 0, processedBlocks = 0;

    for (int start = 0; start < input.getNumSamples(); ++blockIndex)
    {
        const auto n = std::min (sizes[blockIndex % (int) std::size (sizes)], input.getNumSamples() - start);

        if (bypassedAt (blockIndex) != bypassed)
        {
            bypassed = ! bypassed;
            ASSERT_TRUE (switched->setPlainValue ("Bypass", bypassed ? 1.0f : 0.0f));
        }

        const auto out = processBlock (*switched, input, start, n);

        if (bypassed)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (out.getSample (ch, i), input.getSample (ch, start + i)) << "bypassed block " << blockIndex;

            ++bypassedBlocks;
        }
        else
        {
            const auto expected = processBlock (*reference, input, start, n);

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < n; ++i)
                {
                    ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
                    ASSERT_EQ (out.getSample (ch, i), expected.getSample (ch, i)) << "block " << blockIndex << ", channel " << ch << ", sample " << i;
                }
            }

            ++processedBlocks;
        }

        start += n;
    }

    EXPECT_EQ (bypassedBlocks, 18 + 3 + 1);
    EXPECT_GT (processedBlocks, 40);
}
} // namespace
