#include "AllocationCounter.h"

#include "engine/KlammorAudioProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
TEST (AudioThread, CounterSeesAllocations)
{
    // Proves the instrument works: without this, a count of 0 below would prove nothing.
    // Both roads must be seen: operator new, and the framework's malloc-based heap blocks.
    AllocationCounter::ScopedCount count;
    std::vector<float> vector (100, 1.0f);
    const auto afterVector = count.allocations();

    juce::HeapBlock<float> block (64, true);
    const auto afterBlock = count.allocations();

    EXPECT_EQ (vector[99] + block[63], 1.0f);
    EXPECT_GE (afterVector, 1u);
    EXPECT_GE (afterBlock, afterVector + 1);
}

TEST (AudioThread, ProcessBlockNeverAllocates)
{
    KlammorAudioProcessor processor;
    processor.prepareToPlay (48000.0, 4096);

    auto& parameters = processor.parameters;
    auto* mode = parameters.getParameter ("mode");
    auto* drive = parameters.getParameter ("drive");
    auto* mix = parameters.getParameter ("mix");
    auto* output = parameters.getParameter ("output");
    auto* power = parameters.getParameter ("power");
    ASSERT_TRUE (mode != nullptr && drive != nullptr && mix != nullptr && output != nullptr && power != nullptr);

    juce::Random random (20240611);
    juce::MidiBuffer midi;

    // Every buffer is made before counting starts: a host hands its own buffers in.
    const int sizes[] { 0, 1, 4, 31, 32, 33, 64, 100, 128, 480, 512, 1000, 1024, 4096 };
    juce::AudioBuffer<float> stereo (2, 4096), mono (1, 4096), wide (4, 4096);

    std::size_t total = 0;
    int blocks = 0;

    for (int round = 0; round < 3000; ++round)
    {
        // The host or the editor moves the parameters between blocks.
        mode->setValueNotifyingHost (random.nextFloat());
        drive->setValueNotifyingHost (random.nextFloat());
        mix->setValueNotifyingHost (random.nextFloat());
        output->setValueNotifyingHost (random.nextFloat());

        if (round % 7 == 0)
            power->setValueNotifyingHost (power->getValue() < 0.5f ? 1.0f : 0.0f);

        if (round % 11 == 0)
            parameters.getRawParameterValue ("mode")->store (random.nextFloat() * 9.0f - 3.0f);

        auto& buffer = round % 13 == 0 ? mono : (round % 17 == 0 ? wide : stereo);
        const auto numSamples = round % 5 == 0 ? sizes[random.nextInt ((int) std::size (sizes))]
                                               : 1 + random.nextInt (600);

        buffer.setSize (buffer.getNumChannels(), numSamples, false, false, true);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);

        {
            AllocationCounter::ScopedCount count;
            processor.processBlock (buffer, midi);
            total += count.allocations();
        }

        ++blocks;
    }

    EXPECT_EQ (total, 0u) << "over " << blocks << " blocks";
}

// Broken input takes roads of its own through the engine: NaN and infinite samples are
// replaced, and a burst that overflows the filters makes it clear all of its state. Those
// run on the audio thread as well, and their output must come out finite.
TEST (AudioThread, NonFiniteAndOverflowingInputNeverAllocate)
{
    KlammorAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    const float specials[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max() };

    juce::Random random (99);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer (2, 512);
    std::size_t total = 0;

    for (int round = 0; round < 400; ++round)
    {
        processor.parameters.getRawParameterValue ("mode")->store ((float) (round % 4));
        processor.parameters.getRawParameterValue ("power")->store (round % 3 == 2 ? 0.0f : 1.0f);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (ch, i, random.nextFloat() - 0.5f);

        // Every other block carries some broken samples: single ones or, for the largest
        // float, a run of alternating signs that no filter survives.
        if (round % 2 == 0)
        {
            const auto special = specials[(round / 2) % (int) std::size (specials)];
            const auto channel = random.nextInt (2);
            const auto start = random.nextInt (buffer.getNumSamples() - 64);
            const auto runLength = std::isfinite (special) ? 64 : 1 + random.nextInt (3);

            for (int i = 0; i < runLength; ++i)
                buffer.setSample (channel, start + i, i % 2 == 0 ? special : -special);
        }

        {
            AllocationCounter::ScopedCount count;
            processor.processBlock (buffer, midi);
            total += count.allocations();
        }

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i))) << "block " << round << ", channel " << ch << ", sample " << i;
    }

    EXPECT_EQ (total, 0u);
}
} // namespace
