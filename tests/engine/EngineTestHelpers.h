#pragma once

#include "engine/BullhornEngine.h"

#include <gtest/gtest.h>

namespace EngineTest
{
/** The controls of one block, in their plain units. */
struct Settings
{
    int voice = 0;
    float drive = 0.45f;
    float mix = 1.0f;
    float outputDb = 0.0f;
    bool power = true;
};

inline constexpr int kSub = Klammor::BullhornEngine::kSubBlockSize;

/** Reproducible white noise in -amplitude..amplitude. */
inline juce::AudioBuffer<float> makeNoise (int numChannels, int numSamples, juce::int64 seed, float amplitude = 0.5f)
{
    juce::AudioBuffer<float> audio (numChannels, numSamples);
    juce::Random random (seed);

    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            audio.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);

    return audio;
}

/** One host block the way the processor runs it: targets once, then sub-blocks of 32. */
inline void runBlock (Klammor::BullhornEngine& engine, juce::AudioBuffer<float>& audio, const Settings& s,
                      int startSample = 0, int numSamples = -1)
{
    if (numSamples < 0)
        numSamples = audio.getNumSamples() - startSample;

    engine.setTargets (Klammor::voicePresets[(size_t) s.voice], s.drive, s.mix, s.outputDb, s.power);

    for (int start = 0; start < numSamples; start += kSub)
        engine.process (audio, audio.getNumChannels(), startSample + start, std::min (kSub, numSamples - start));
}

/** Plays a whole buffer in host blocks of blockSize with unchanged settings. */
inline void runAll (Klammor::BullhornEngine& engine, juce::AudioBuffer<float>& audio, const Settings& s, int blockSize = 512)
{
    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
        runBlock (engine, audio, s, start, std::min (blockSize, audio.getNumSamples() - start));
}

/** Number of samples a smoothed value needs for a full ramp (measured on a copy). */
template <typename Smoothed>
int rampLength (Smoothed value)
{
    value.setCurrentAndTargetValue (1.0f);
    value.setTargetValue (2.0f);

    int steps = 0;

    while (value.isSmoothing() && steps < 1000000)
    {
        value.getNextValue();
        ++steps;
    }

    return steps;
}

/** Index of the first sample at which the two channels differ, or -1. */
inline int firstDifference (const float* a, const float* b, int numSamples)
{
    for (int i = 0; i < numSamples; ++i)
        if (a[i] != b[i])
            return i;

    return -1;
}

inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    return a.getNumSamples() == b.getNumSamples()
        && firstDifference (a.getReadPointer (channel), b.getReadPointer (channel), a.getNumSamples()) < 0;
}
} // namespace EngineTest
