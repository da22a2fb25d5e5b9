#include "engine/BullhornEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Klammor
{
namespace
{
    double clampFilterFrequency (double frequency, double rate) noexcept
    {
        return frequency < 10.0 ? 10.0 : std::min (0.45 * rate, frequency);
    }

    struct FilterAngle
    {
        double c, alpha;
    };

    FilterAngle filterAngle (double frequency, double q, double rate) noexcept
    {
        const auto w = clampFilterFrequency (frequency, rate) * juce::MathConstants<double>::twoPi / rate;
        return { std::cos (w), std::sin (w) / (2.0 * q) };
    }

    /** The last step of a sub-block: the delayed dry signal and the effect path mixed
        with the level, output and mix gains and the power fade. With the power ramp at 0,
        or the mix at 0, this gives the delayed dry sample exactly, so switching the effect
        off never shifts or colours the input.
    */
    void mixChannel (const float* dry, const float* wet, float* out, float levelGain,
                     const float* m, const float* o, const float* p, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            const auto d = dry[i];
            const auto wetOut = levelGain * wet[i] * o[i];
            const auto mixed = d + m[i] * (wetOut - d);
            out[i] = d + p[i] * (mixed - d);
        }
    }

    /** Makes the sub-block just written finite again and leaves the engine cleared when
        its effect path or one of its states has overflowed.
    */
    void recoverFromNonFiniteOutput (BullhornEngine& engine, juce::AudioBuffer<float>& buffer, int numChannels,
                                     int startSample, float levelGain, const float* m, const float* o, const float* p,
                                     int n) noexcept
    {
        auto effectPathBroken = false;

        for (int ch = 0; ch < 2; ++ch)
        {
            if (! BullhornEngine::allFinite (engine.wetBuffer.getReadPointer (ch), n))
            {
                BullhornEngine::replaceNonFinite (engine.wetBuffer.getWritePointer (ch), n);
                effectPathBroken = true;
            }
        }

        for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
        {
            auto* out = buffer.getWritePointer (ch, startSample);

            // A broken effect path is silenced and mixed again, so that with the power or
            // the mix at 0 the output still is the delayed dry input.
            if (effectPathBroken)
                mixChannel (engine.dryBuffer.getReadPointer (ch), engine.wetBuffer.getReadPointer (ch), out, levelGain, m, o, p, n);

            // Near the top of the float range the mix itself can overflow.
            BullhornEngine::replaceNonFinite (out, n);
        }

        // The states are searched only now that something non-finite came out. Cleared as
        // a preparation clears them, the engine plays the next ordinary input as after one.
        if (effectPathBroken || ! engine.signalStateIsFinite())
            engine.clearSignalState();
    }

    juce::Reverb::Parameters roomParameters (float ambience) noexcept
    {
        juce::Reverb::Parameters parameters;
        parameters.roomSize = 0.55f;
        parameters.damping = 0.6f;
        parameters.wetLevel = 0.08f * ambience;
        parameters.dryLevel = 0.5f;
        parameters.width = 1.0f;
        parameters.freezeMode = 0.0f;
        return parameters;
    }
} // namespace

//==============================================================================
BullhornEngine::Biquad BullhornEngine::makeHighPass (double frequency, double q, double rate) noexcept
{
    const auto [c, alpha] = filterAngle (frequency, q, rate);
    const auto a0 = 1.0 + alpha;
    const auto b0 = (1.0 + c) * 0.5 / a0;

    return { (float) b0, (float) (-(1.0 + c) / a0), (float) b0, (float) (-2.0 * c / a0), (float) ((1.0 - alpha) / a0) };
}

BullhornEngine::Biquad BullhornEngine::makePeak (double frequency, double q, double gainDb, double rate) noexcept
{
    const auto [c, alpha] = filterAngle (frequency, q, rate);
    const auto A = std::pow (10.0, gainDb / 40.0);
    const auto a0 = 1.0 + alpha / A;
    const auto b1 = -2.0 * c / a0;

    return { (float) ((1.0 + alpha * A) / a0), (float) b1, (float) ((1.0 - alpha * A) / a0), (float) b1, (float) ((1.0 - alpha / A) / a0) };
}

BullhornEngine::Biquad BullhornEngine::makeLowPass (double frequency, double q, double rate) noexcept
{
    const auto [c, alpha] = filterAngle (frequency, q, rate);
    const auto a0 = 1.0 + alpha;
    const auto b0 = (1.0 - c) * 0.5 / a0;

    return { (float) b0, (float) ((1.0 - c) / a0), (float) b0, (float) (-2.0 * c / a0), (float) ((1.0 - alpha) / a0) };
}

//==============================================================================
BullhornEngine::BullhornEngine() = default;
BullhornEngine::~BullhornEngine() = default;

void BullhornEngine::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    // The oversampler always sees sub-blocks, never the host's block.
    oversampling.initProcessing ((size_t) kSubBlockSize);

    // In integer-latency mode the oversampler pads itself to a whole number of samples;
    // rounding only removes float noise. The dry path is delayed by exactly this much,
    // so the dry/wet mix and the power switch never shift the timing.
    latency = (int) std::lround (oversampling.getLatencyInSamples());

    for (auto& ring : dryDelay)
        ring.prepare (latency + kSubBlockSize);

    combDelaySamples = (int) std::max (2L, std::lround (sampleRate * kCombDelaySeconds));

    for (int ch = 0; ch < 2; ++ch)
        echoDelaySamples[ch] = (int) std::lround (sampleRate * kEchoDelaySeconds[ch]);

    for (auto& ring : combDelay)
        ring.prepare (combDelaySamples + 2);

    for (int ch = 0; ch < 2; ++ch)
        echoDelay[(size_t) ch].prepare (echoDelaySamples[ch] + 2);

    constexpr auto dcBlockerAngle = juce::MathConstants<double>::twoPi * kDcBlockerHz;
    crushPhaseIncrement = (float) std::min (kCrushHoldRateHz / sampleRate, 1.0);
    dcPole = (float) (1.0 - dcBlockerAngle / sampleRate);

    // The reverb glides its own gains towards new parameters. Giving it the room's
    // parameters before setSampleRate (which puts those gains onto their targets) makes
    // the first block start at full level instead of fading up from the reverb's
    // defaults, and keeps a re-preparation from inheriting gains of earlier playing.
    reverb.setParameters (roomParameters (ambience.getTargetValue()));
    reverb.setSampleRate (sampleRate);

    for (auto* value : { &hpFrequency, &hpQ, &peakFrequency, &peakQ, &lpFrequency, &lpQ })
        value->reset (sampleRate, kVoiceGlideSeconds);

    for (auto* value : { &peakGainDb, &hardness, &bias, &levelDb, &combAmount, &ambience, &crush })
        value->reset (sampleRate, kVoiceGlideSeconds);

    for (auto* value : { &preGainRamp, &mixRamp, &outputGainRamp, &powerRamp })
        value->reset (sampleRate, kGainRampSeconds);

    resetPending = true;

    clearSignalState();
}

void BullhornEngine::clearSignalState() noexcept
{
    oversampling.reset();
    reverb.reset();

    for (auto* rings : { &dryDelay, &combDelay, &echoDelay })
    {
        for (auto& ring : *rings)
        {
            std::fill (ring.buffer.begin(), ring.buffer.end(), 0.0f);
            ring.writeIndex = 0;
        }
    }

    for (auto* state : { &hpState, &peakState, &lpState })
        for (auto& channel : *state)
            std::fill (std::begin (channel), std::end (channel), 0.0f);

    for (auto* state : { &dcX1, &dcY1, &crushPhase, &crushHeld, &echoLowpass })
        std::fill (std::begin (*state), std::end (*state), 0.0f);
}

bool BullhornEngine::signalStateIsFinite() const noexcept
{
    for (auto* rings : { &dryDelay, &combDelay, &echoDelay })
        for (auto& ring : *rings)
            if (! allFinite (ring.buffer.data(), (int) ring.buffer.size()))
                return false;

    for (auto* state : { &hpState, &peakState, &lpState })
        for (auto& channel : *state)
            if (! allFinite (channel, 2))
                return false;

    for (auto* state : { &dcX1, &dcY1, &crushPhase, &crushHeld, &echoLowpass })
        if (! allFinite (*state, 2))
            return false;

    return true;
}

//==============================================================================
bool BullhornEngine::allFinite (const float* samples, int numSamples) noexcept
{
    // The exponent field of an infinity or a NaN is all ones; adding one to that field
    // then carries into the sign bit, which the magnitude alone never sets. Collecting
    // the carries with OR leaves the loop without a branch, so it vectorises.
    std::uint32_t carries = 0;

    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof (bits));
        carries |= (bits & 0x7fffffffu) + 0x00800000u;
    }

    return (carries & 0x80000000u) == 0;
}

void BullhornEngine::replaceNonFinite (float* samples, int numSamples) noexcept
{
    for (int i = 0; i < numSamples; ++i)
        if (! allFinite (samples + i, 1))
            samples[i] = 0.0f;
}

//==============================================================================
void BullhornEngine::setTargets (const VoicePreset& preset, float drive, float mix, float outputDb, bool powerOn) noexcept
{
    setTarget (hpFrequency,   preset.hpFrequency);
    setTarget (hpQ,           preset.hpQ);
    setTarget (peakFrequency, preset.peakFrequency);
    setTarget (peakQ,         preset.peakQ);
    setTarget (lpFrequency,   preset.lpFrequency);
    setTarget (lpQ,           preset.lpQ);

    setTarget (peakGainDb, preset.peakGainDb);
    setTarget (hardness,   preset.hardness);
    setTarget (bias,       preset.bias);
    setTarget (levelDb,    preset.levelDb);
    setTarget (combAmount, preset.combAmount);
    setTarget (ambience,   preset.ambience);
    setTarget (crush,      preset.crush);

    setTarget (preGainRamp,    dbToGain (drive * kDriveRangeDb + preset.driveOffsetDb));
    setTarget (mixRamp,        mix < 0.0f ? 0.0f : std::min (1.0f, mix));
    setTarget (outputGainRamp, dbToGain (outputDb));
    setTarget (powerRamp,      powerOn ? 1.0f : 0.0f);

    if (resetPending)
    {
        // The first block after a preparation starts on its targets: no glide from the
        // construction values or from whatever played before.
        for (auto* value : { &hpFrequency, &hpQ, &peakFrequency, &peakQ, &lpFrequency, &lpQ })
            value->setCurrentAndTargetValue (value->getTargetValue());

        for (auto* value : { &peakGainDb, &hardness, &bias, &levelDb, &combAmount, &ambience, &crush,
                             &preGainRamp, &mixRamp, &outputGainRamp, &powerRamp })
            value->setCurrentAndTargetValue (value->getTargetValue());

        resetPending = false;
    }
}

//==============================================================================
void BullhornEngine::process (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples) noexcept
{
    jassert (numChannels >= 1 && numSamples >= 1 && numSamples <= kSubBlockSize);
    jassert (startSample + numSamples <= buffer.getNumSamples());

    const auto n = numSamples;

    // A NaN or infinity from the host (another plug-in's glitch) would stay in every
    // filter, ring and the reverb until the next preparation, and a multiplication by 0
    // does not silence it, so neither the power switch nor the mix could. It counts as
    // silence before any path reads it. The rewrite happens in the host's buffer, whose
    // samples this call overwrites anyway, and only when the scan finds something.
    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
        if (! allFinite (buffer.getReadPointer (ch, startSample), n))
            replaceNonFinite (buffer.getWritePointer (ch, startSample), n);

    // 1. The voice values move once per sub-block.
    for (auto* value : { &hpFrequency, &hpQ, &peakFrequency, &peakQ, &lpFrequency, &lpQ })
        value->skip (n);

    for (auto* value : { &peakGainDb, &hardness, &bias, &levelDb, &combAmount, &ambience, &crush })
        value->skip (n);

    // 2.-4. Everything that depends only on the voice values is worked out once here.
    const auto highPass = makeHighPass (hpFrequency.getCurrentValue(), hpQ.getCurrentValue(), sampleRate);
    const auto peak = makePeak (peakFrequency.getCurrentValue(), peakQ.getCurrentValue(),
                                peakGainDb.getCurrentValue(), sampleRate);
    const auto lowPass = makeLowPass (lpFrequency.getCurrentValue(), lpQ.getCurrentValue(), sampleRate);

    const auto shaperHardness = hardness.getCurrentValue();
    const auto shaperBias = bias.getCurrentValue();
    const auto dcOffset = shape (shaperBias, shaperHardness);

    const auto levelGain = dbToGain (levelDb.getCurrentValue());
    const auto combGain = combAmount.getCurrentValue() * 0.45f;
    const auto crushAmount = crush.getCurrentValue();
    const auto ambienceAmount = ambience.getCurrentValue();

    // 5. The gain ramps move per sample; filling them first keeps the mix loop free of
    //    dependencies between samples. A ramp at rest gives its target on every sample.
    float g[kSubBlockSize], m[kSubBlockSize], o[kSubBlockSize], p[kSubBlockSize];

    for (auto [ramp, values] : { std::pair { &preGainRamp, g }, { &mixRamp, m }, { &outputGainRamp, o }, { &powerRamp, p } })
    {
        if (ramp->isSmoothing())
            for (int i = 0; i < n; ++i)
                values[i] = ramp->getNextValue();
        else
            std::fill (values, values + n, ramp->getTargetValue());
    }

    // 6. Input stage: dry delay, high-pass, peaking filter, pre-gain. Both channels run
    //    in one loop so that their filter recursions overlap; the states live in locals
    //    while the loop runs, since writes through the sample pointers could otherwise
    //    alias them and force a memory round trip per sample.
    {
        const float* source[2] { buffer.getReadPointer (0, startSample),
                                 buffer.getReadPointer (std::min (1, numChannels - 1), startSample) };
        float* dry[2] { dryBuffer.getWritePointer (0), dryBuffer.getWritePointer (1) };
        float* wet[2] { wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1) };
        float* ring[2] { dryDelay[0].buffer.data(), dryDelay[1].buffer.data() };
        int writeIndex[2] { dryDelay[0].writeIndex, dryDelay[1].writeIndex };
        const int ringLength[2] { dryDelay[0].length, dryDelay[1].length };
        const auto delay = latency;

        float hp[2][2] { { hpState[0][0], hpState[0][1] }, { hpState[1][0], hpState[1][1] } };
        float pk[2][2] { { peakState[0][0], peakState[0][1] }, { peakState[1][0], peakState[1][1] } };

        for (int i = 0; i < n; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto x = source[ch][i];

                ring[ch][writeIndex[ch]] = x;

                if (++writeIndex[ch] == ringLength[ch])
                    writeIndex[ch] = 0;

                auto readIndex = writeIndex[ch] - delay - 1;

                if (readIndex < 0)
                    readIndex += ringLength[ch];

                dry[ch][i] = ring[ch][readIndex];

                const auto y = highPass.process (x, hp[ch]);
                const auto z = peak.process (y, pk[ch]);
                wet[ch][i] = z * g[i];
            }
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            dryDelay[(size_t) ch].writeIndex = writeIndex[ch];
            std::copy (std::begin (hp[ch]), std::end (hp[ch]), std::begin (hpState[ch]));
            std::copy (std::begin (pk[ch]), std::end (pk[ch]), std::begin (peakState[ch]));
        }
    }

    // 7. The shaper runs at four times the rate to keep its harmonics from folding back.
    //    Subtracting the shaped bias keeps silence silent although the curve is offset.
    //    The tanh calls go first, so that the blend after them runs as a vector loop.
    {
        juce::dsp::AudioBlock<float> block (wetBuffer.getArrayOfWritePointers(), 2, 0, (size_t) n);
        auto upsampled = oversampling.processSamplesUp (block);
        const auto numUpsampled = (int) upsampled.getNumSamples();
        float shifted[4 * kSubBlockSize], saturated[4 * kSubBlockSize];

        jassert (numUpsampled <= 4 * kSubBlockSize);

        for (size_t ch = 0; ch < upsampled.getNumChannels(); ++ch)
        {
            auto* samples = upsampled.getChannelPointer (ch);

            for (int i = 0; i < numUpsampled; ++i)
            {
                shifted[i] = samples[i] + shaperBias;
                saturated[i] = std::tanh (shifted[i]);
            }

            for (int i = 0; i < numUpsampled; ++i)
            {
                const auto u = shifted[i];
                const auto t = saturated[i];
                const auto clamped = u < -1.0f ? -1.0f : std::min (1.0f, u);
                samples[i] = ((clamped - t) * shaperHardness + t) - dcOffset;
            }
        }

        oversampling.processSamplesDown (block);
    }

    // 8. DC blocker, crusher, low-pass, comb and echo, both channels in one loop.
    {
        float* wet[2] { wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1) };
        float* combData[2] { combDelay[0].buffer.data(), combDelay[1].buffer.data() };
        float* echoData[2] { echoDelay[0].buffer.data(), echoDelay[1].buffer.data() };
        int combWrite[2] { combDelay[0].writeIndex, combDelay[1].writeIndex };
        int echoWrite[2] { echoDelay[0].writeIndex, echoDelay[1].writeIndex };
        const int combLength[2] { combDelay[0].length, combDelay[1].length };
        const int echoLength[2] { echoDelay[0].length, echoDelay[1].length };
        const int echoDelayLength[2] { echoDelaySamples[0], echoDelaySamples[1] };
        const auto combDelayLength = combDelaySamples;
        const auto pole = dcPole;
        const auto increment = crushPhaseIncrement;

        float x1[2] { dcX1[0], dcX1[1] }, y1[2] { dcY1[0], dcY1[1] };
        float phase[2] { crushPhase[0], crushPhase[1] }, held[2] { crushHeld[0], crushHeld[1] };
        float echoState[2] { echoLowpass[0], echoLowpass[1] };
        float lp[2][2] { { lpState[0][0], lpState[0][1] }, { lpState[1][0], lpState[1][1] } };

        for (int i = 0; i < n; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto y = blockDc (wet[ch][i], x1[ch], y1[ch], pole);
                const auto c = crushSample (y, phase[ch], held[ch], increment, crushAmount);
                const auto z = lowPass.process (c, lp[ch]);

                auto combRead = combWrite[ch] - combDelayLength;

                if (combRead < 0)
                    combRead += combLength[ch];

                const auto v = combGain * combData[ch][combRead] + z;
                combData[ch][combWrite[ch]] = v;

                if (++combWrite[ch] == combLength[ch])
                    combWrite[ch] = 0;

                auto echoRead = echoWrite[ch] - echoDelayLength[ch];

                if (echoRead < 0)
                    echoRead += echoLength[ch];

                echoState[ch] = (echoData[ch][echoRead] - echoState[ch]) * 0.4f + echoState[ch];
                echoData[ch][echoWrite[ch]] = echoState[ch] * kEchoFeedback + v;

                if (++echoWrite[ch] == echoLength[ch])
                    echoWrite[ch] = 0;

                wet[ch][i] = echoState[ch] * 0.55f * ambienceAmount + v;
            }
        }

        for (int ch = 0; ch < 2; ++ch)
        {
            combDelay[(size_t) ch].writeIndex = combWrite[ch];
            echoDelay[(size_t) ch].writeIndex = echoWrite[ch];
            dcX1[ch] = x1[ch];
            dcY1[ch] = y1[ch];
            crushPhase[ch] = phase[ch];
            crushHeld[ch] = held[ch];
            echoLowpass[ch] = echoState[ch];
            std::copy (std::begin (lp[ch]), std::end (lp[ch]), std::begin (lpState[ch]));
        }
    }

    // 9. Room reverb over both channels.
    reverb.setParameters (roomParameters (ambienceAmount));
    reverb.processStereo (wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1), n);

    // 10. Mix.
    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
        mixChannel (dryBuffer.getReadPointer (ch), wetBuffer.getReadPointer (ch), buffer.getWritePointer (ch, startSample),
                    levelGain, m, o, p, n);

    // Finite input extreme enough to overflow a filter or the mix can still make a NaN
    // or an infinity. Only what this call wrote is scanned (for a mono buffer also the
    // engine's second channel, which is not written out): whatever stays inside the
    // engine comes out within a few sub-blocks, since even a gain of 0 passes it on.
    auto outputFinite = true;

    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
        outputFinite = allFinite (buffer.getReadPointer (ch, startSample), n) && outputFinite;

    if (numChannels == 1)
        outputFinite = allFinite (wetBuffer.getReadPointer (1), n) && outputFinite;

    if (! outputFinite)
        recoverFromNonFiniteOutput (*this, buffer, numChannels, startSample, levelGain, m, o, p, n);
}
} // namespace Klammor
