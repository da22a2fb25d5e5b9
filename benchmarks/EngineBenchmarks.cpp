// What the bullhorn sound costs, against the framework parts it cannot do without.
//
// Both sides play the same 10 s of stereo noise at 48 kHz. The engine runs as the
// processor runs it: per host block one setTargets, then sub-blocks of 32 samples. The
// "floor" runs only the framework's share of that work on the same sub-blocks: the 4x
// oversampler up and down with a tanh shaper between, and juce::Reverb. Reported per
// host block size:
//   engine_rtf  audio seconds per CPU second of the engine
//   floor_rtf   audio seconds per CPU second of the floor
//   ratio       engine CPU time / floor CPU time (the system's own DSP on top of the floor)
// Engine and floor take turns in every iteration and each figure comes from its fastest
// iteration, which keeps the figures steady on a machine that others are using too.
//
// For comparison, loud_floor_rtf and loud_ratio time the floor on the same noise raised
// by the pre-gain that the engine's default voice and drive apply before its shaper:
// tanhf costs more for larger arguments, so part of the difference to the plain floor
// is the louder signal, not the engine's own work.
//
// Run:  build/benchmarks/klammor_benchmarks --benchmark_filter=EngineVsFloor

#include "engine/BullhornEngine.h"

#include <benchmark/benchmark.h>

#include <time.h>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kSeconds = 10;
constexpr int kSub = Klammor::BullhornEngine::kSubBlockSize;

const juce::AudioBuffer<float>& noise()
{
    static const auto audio = []
    {
        juce::AudioBuffer<float> result (2, (int) kRate * kSeconds);
        juce::Random random (1);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < result.getNumSamples(); ++i)
                result.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * 0.5f);

        return result;
    }();

    return audio;
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

/** The whole engine, driven like the processor's processBlock. */
void runEngine (Klammor::BullhornEngine& engine, juce::AudioBuffer<float>& audio, int blockSize)
{
    const auto& voice = Klammor::voicePresets[0];
    const auto numSamples = audio.getNumSamples();

    for (int block = 0; block < numSamples; block += blockSize)
    {
        juce::ScopedNoDenormals noDenormals;
        const auto blockEnd = std::min (numSamples, block + blockSize);
        engine.setTargets (voice, 0.45f, 1.0f, 0.0f, true);

        for (int start = block; start < blockEnd; start += kSub)
            engine.process (audio, 2, start, std::min (kSub, blockEnd - start));
    }
}

/** The framework parts the engine must call, on the same sub-blocks. */
struct Floor
{
    Floor()
    {
        oversampling.initProcessing ((size_t) kSub);
        juce::Reverb::Parameters parameters;
        parameters.roomSize = 0.55f;
        parameters.damping = 0.6f;
        parameters.wetLevel = 0.0f;
        parameters.dryLevel = 0.5f;
        parameters.width = 1.0f;
        reverb.setParameters (parameters);
        reverb.setSampleRate (kRate);
    }

    void run (juce::AudioBuffer<float>& audio, int blockSize, float shaperInputGain = 1.0f)
    {
        const auto numSamples = audio.getNumSamples();

        for (int block = 0; block < numSamples; block += blockSize)
        {
            juce::ScopedNoDenormals noDenormals;
            const auto blockEnd = std::min (numSamples, block + blockSize);

            for (int start = block; start < blockEnd; start += kSub)
            {
                const auto n = std::min (kSub, blockEnd - start);
                juce::dsp::AudioBlock<float> sub (audio.getArrayOfWritePointers(), 2, (size_t) start, (size_t) n);
                auto up = oversampling.processSamplesUp (sub);

                for (size_t ch = 0; ch < up.getNumChannels(); ++ch)
                {
                    auto* s = up.getChannelPointer (ch);

                    for (size_t i = 0; i < up.getNumSamples(); ++i)
                        s[i] = std::tanh (s[i] * shaperInputGain);
                }

                oversampling.processSamplesDown (sub);
                reverb.processStereo (audio.getWritePointer (0, start), audio.getWritePointer (1, start), n);
            }
        }
    }

    juce::dsp::Oversampling<float> oversampling { 2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, false, true };
    juce::Reverb reverb;
};

void EngineVsFloor (benchmark::State& state)
{
    const auto blockSize = (int) state.range (0);
    const auto& input = noise();

    Klammor::BullhornEngine engine;
    engine.prepare (kRate);
    Floor floor, loudFloor;
    const auto preGain = Klammor::BullhornEngine::dbToGain (0.45f * Klammor::BullhornEngine::kDriveRangeDb
                                                            + Klammor::voicePresets[0].driveOffsetDb);

    juce::AudioBuffer<float> work (2, input.getNumSamples());
    double engineBest = 1.0e9, floorBest = 1.0e9, loudFloorBest = 1.0e9;

    const auto timed = [&] (auto&& run)
    {
        work.makeCopyOf (input, true);
        const auto start = threadCpuSeconds();
        run();
        const auto seconds = threadCpuSeconds() - start;
        benchmark::DoNotOptimize (work.getReadPointer (0));
        return seconds;
    };

    for (auto _ : state)
    {
        const auto engineTime = timed ([&] { runEngine (engine, work, blockSize); });
        const auto floorTime = timed ([&] { floor.run (work, blockSize); });
        const auto loudFloorTime = timed ([&] { loudFloor.run (work, blockSize, preGain); });

        engineBest = std::min (engineBest, engineTime);
        floorBest = std::min (floorBest, floorTime);
        loudFloorBest = std::min (loudFloorBest, loudFloorTime);
        state.SetIterationTime (engineTime);
    }

    state.counters["engine_rtf"] = kSeconds / engineBest;
    state.counters["floor_rtf"] = kSeconds / floorBest;
    state.counters["ratio"] = engineBest / floorBest;
    state.counters["loud_floor_rtf"] = kSeconds / loudFloorBest;
    state.counters["loud_ratio"] = engineBest / loudFloorBest;
}

BENCHMARK (EngineVsFloor)->Arg (32)->Arg (512)->Arg (4096)->UseManualTime()->Iterations (10)->Unit (benchmark::kMillisecond);
} // namespace
