#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

namespace KlammorHost
{
struct WavData
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

/** Reads a WAV file. Returns false with a reason for a missing, unreadable or non-WAV file. */
bool readWav (const juce::File& file, WavData& result, juce::String& error);

/** Writes 24-bit WAV. The file appears only once it is complete: it is written beside the
    target and moved into place, so a failure never leaves a partial file.
*/
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error);
} // namespace KlammorHost
