/*
 * Reads a WAV file into a float buffer together with its sample rate, and writes a buffer as
 * 24-bit WAV. Both return false and put a reason in `error` when they fail; readWav may then leave
 * `result` partly filled. writeWav fills a hidden sibling file and moves it over the target only
 * once every sample is written.
 */
#include "host/WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace KlammorHost
{
bool readWav (const juce::File& file, WavData& result, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "no such file: " + file.getFullPathName();
        return false;
    }

    juce::WavAudioFormat wav;
    // The reader takes ownership of the released stream, and with `true` the stream is also
    // deleted if opening fails, so it never leaks.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
    {
        error = "not a readable WAV file: " + file.getFullPathName();
        return false;
    }

    // `lengthInSamples` is 64-bit but buffer sizes are int, so longer files are refused rather
    // than cut short by the casts below.
    if (reader->numChannels < 1 || reader->lengthInSamples > std::numeric_limits<int>::max() || reader->sampleRate <= 0)
    {
        error = "unsupported WAV layout in " + file.getFullPathName();
        return false;
    }

    result.sampleRate = reader->sampleRate;
    result.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);

    if (! reader->read (&result.audio, 0, (int) reader->lengthInSamples, 0, true, true))
    {
        error = "could not read the samples of " + file.getFullPathName();
        return false;
    }

    return true;
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate, juce::String& error)
{
    // For "out.wav" this is ".out.wav.part" in the same folder.
    const auto temp = file.getSiblingFile ("." + file.getFileName() + ".part");
    // An output stream on an existing file appends to it, so any stale part file is removed first.
    temp.deleteFile();

    {
        // The scope closes the writer and its stream, finishing the header, before the file is
        // moved.
        auto stream = temp.createOutputStream();

        if (stream == nullptr)
        {
            error = "cannot write " + file.getFullPathName();
            return false;
        }

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                              (unsigned int) audio.getNumChannels(),
                                                                              24, {}, 0));
        if (writer == nullptr)
        {
            temp.deleteFile();
            error = "cannot write WAV at " + juce::String (sampleRate) + " Hz";
            return false;
        }

        stream.release(); // the writer owns the stream now

        if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        {
            // The file is closed before it is deleted.
            writer.reset();
            temp.deleteFile();
            error = "cannot write " + file.getFullPathName();
            return false;
        }
    }

    // Any existing target is replaced.
    if (! temp.moveFileTo (file))
    {
        temp.deleteFile();
        error = "cannot move the finished file to " + file.getFullPathName();
        return false;
    }

    return true;
}
} // namespace KlammorHost
