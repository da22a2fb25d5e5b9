#include "engine/BullhornEngine.h"

#include <algorithm>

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
    //    dependencies between samples.
    float g[kSubBlockSize], m[kSubBlockSize], o[kSubBlockSize], p[kSubBlockSize];

    for (int i = 0; i < n; ++i)
    {
        g[i] = preGainRamp.getNextValue();
        m[i] = mixRamp.getNextValue();
        o[i] = outputGainRamp.getNextValue();
        p[i] = powerRamp.getNextValue();
    }

    // 6. Input stage: dry delay, high-pass, peaking filter, pre-gain.
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* source = buffer.getReadPointer (std::min (ch, numChannels - 1), startSample);
        auto* dry = dryBuffer.getWritePointer (ch);
        auto* wet = wetBuffer.getWritePointer (ch);
        auto& ring = dryDelay[(size_t) ch];
        auto* ringData = ring.buffer.data();

        for (int i = 0; i < n; ++i)
        {
            const auto x = source[i];

            ringData[ring.writeIndex] = x;

            if (++ring.writeIndex == ring.length)
                ring.writeIndex = 0;

            auto readIndex = ring.writeIndex - latency - 1;

            if (readIndex < 0)
                readIndex += ring.length;

            dry[i] = ringData[readIndex];

            const auto y = highPass.process (x, hpState[ch]);
            const auto z = peak.process (y, peakState[ch]);
            wet[i] = z * g[i];
        }
    }

    // 7. The shaper runs at four times the rate to keep its harmonics from folding back.
    //    Subtracting the shaped bias keeps silence silent although the curve is offset.
    {
        juce::dsp::AudioBlock<float> block (wetBuffer.getArrayOfWritePointers(), 2, 0, (size_t) n);
        auto upsampled = oversampling.processSamplesUp (block);

        for (size_t ch = 0; ch < upsampled.getNumChannels(); ++ch)
        {
            auto* samples = upsampled.getChannelPointer (ch);

            for (size_t i = 0; i < upsampled.getNumSamples(); ++i)
                samples[i] = shape (samples[i] + shaperBias, shaperHardness) - dcOffset;
        }

        oversampling.processSamplesDown (block);
    }

    // 8. DC blocker, crusher, low-pass, comb and echo.
    for (int ch = 0; ch < 2; ++ch)
    {
        auto* wet = wetBuffer.getWritePointer (ch);
        auto& comb = combDelay[(size_t) ch];
        auto& echo = echoDelay[(size_t) ch];
        auto* combData = comb.buffer.data();
        auto* echoData = echo.buffer.data();
        const auto echoDelayLength = echoDelaySamples[ch];

        for (int i = 0; i < n; ++i)
        {
            const auto y = blockDc (wet[i], dcX1[ch], dcY1[ch], dcPole);
            const auto c = crushSample (y, crushPhase[ch], crushHeld[ch], crushPhaseIncrement, crushAmount);
            const auto z = lowPass.process (c, lpState[ch]);

            auto combRead = comb.writeIndex - combDelaySamples;

            if (combRead < 0)
                combRead += comb.length;

            const auto v = combGain * combData[combRead] + z;
            combData[comb.writeIndex] = v;

            if (++comb.writeIndex == comb.length)
                comb.writeIndex = 0;

            auto echoRead = echo.writeIndex - echoDelayLength;

            if (echoRead < 0)
                echoRead += echo.length;

            echoLowpass[ch] = (echoData[echoRead] - echoLowpass[ch]) * 0.4f + echoLowpass[ch];
            echoData[echo.writeIndex] = echoLowpass[ch] * kEchoFeedback + v;

            if (++echo.writeIndex == echo.length)
                echo.writeIndex = 0;

            wet[i] = echoLowpass[ch] * 0.55f * ambienceAmount + v;
        }
    }

    // 9. Room reverb over both channels.
    reverb.setParameters (roomParameters (ambienceAmount));
    reverb.processStereo (wetBuffer.getWritePointer (0), wetBuffer.getWritePointer (1), n);

    // 10. Mix. With the power ramp at 0, or the mix at 0, this gives the delayed dry
    //     sample exactly, so switching the effect off never shifts or colours the input.
    for (int ch = 0; ch < std::min (numChannels, 2); ++ch)
    {
        const auto* dry = dryBuffer.getReadPointer (ch);
        const auto* wet = wetBuffer.getReadPointer (ch);
        auto* out = buffer.getWritePointer (ch, startSample);

        for (int i = 0; i < n; ++i)
        {
            const auto d = dry[i];
            const auto wetOut = levelGain * wet[i] * o[i];
            const auto mixed = d + m[i] * (wetOut - d);
            out[i] = d + p[i] * (mixed - d);
        }
    }
}
} // namespace Klammor
