#pragma once

#include "engine/DelayBuffer.h"
#include "engine/VoicePreset.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <limits>

namespace Klammor
{
/** The bullhorn sound: high-pass, peaking filter and pre-gain, a 4x oversampled clipper,
    DC blocker, sample-and-hold crusher, low-pass, comb, filtered stereo echo and a room
    reverb, mixed with the dry input delayed by the oversampler's latency.

    Threading: prepare runs on a host thread while no audio runs, and is the only place
    that allocates. setTargets and process run on the audio thread; they take no lock and
    allocate nothing, since every buffer, ring and filter state lives in this object.

    The engine always works on sub-blocks of at most kSubBlockSize samples. The 13 voice
    values move once per sub-block (a voice glide goes in stairs of at most 32 samples),
    the four gain ramps once per sample.

    Non-finite numbers never settle in the engine: a NaN or infinite input sample counts
    as silence, and should extreme input still overflow a state, the sub-block in which it
    shows leaves the engine cleared as a preparation would. Finite input takes none of
    these roads and sounds exactly as without them.
*/
struct BullhornEngine
{
    //==============================================================================
    static constexpr int kSubBlockSize = 32;
    static constexpr double kVoiceGlideSeconds = 0.06;
    static constexpr double kGainRampSeconds = 0.03;
    static constexpr double kCombDelaySeconds = 0.0013;
    static constexpr double kEchoDelaySeconds[2] { 0.071, 0.097 };
    static constexpr double kCrushHoldRateHz = 9000.0;
    static constexpr double kDcBlockerHz = 15.0;
    static constexpr float kDriveRangeDb = 34.0f;
    static constexpr float kEchoFeedback = 0.38f;

    //==============================================================================
    BullhornEngine();
    ~BullhornEngine();

    /** Readies the engine for one sample rate and clears all of its state. Afterwards
        `latency` holds the latency to report to the host, and the next setTargets puts
        every smoothed value straight onto its target.
    */
    void prepare (double newSampleRate);

    /** Sets the targets of the 17 smoothed values from a voice and the four controls.
        Targets approximately equal to the present ones are ignored, so calling this with
        unchanged settings every block never restarts a glide.
    */
    void setTargets (const VoicePreset& preset, float drive, float mix, float outputDb, bool powerOn) noexcept;

    /** Processes numSamples (1 to kSubBlockSize) samples of the buffer in place, from
        startSample on. Needs a prepared engine and at least one channel; a mono buffer
        feeds both engine channels, and channels from 2 upwards are left alone.
    */
    void process (juce::AudioBuffer<float>& buffer, int numChannels, int startSample, int numSamples) noexcept;

    /** Silences every ring, filter state, the oversampler and the reverb, as a preparation
        does, but keeps the sizes, the smoothed values and their targets. Allocates nothing,
        so the audio thread may call it.
    */
    void clearSignalState() noexcept;

    /** True when every filter state and every ring slot holds a finite number. The
        oversampler's and the reverb's insides cannot be read; they show in the effect
        path's output instead.
    */
    bool signalStateIsFinite() const noexcept;

    //==============================================================================
    /** True when none of the samples is infinite or NaN. Looks at the bit patterns, so
        it holds whatever floating-point optimisations the build allows, and has no
        branch in its loop, so it costs next to nothing on a sub-block.
    */
    static bool allFinite (const float* samples, int numSamples) noexcept;

    /** Replaces every infinite or NaN sample with 0 and leaves all others as they are. */
    static void replaceNonFinite (float* samples, int numSamples) noexcept;

    //==============================================================================
    /** Decibels to gain; -100 dB and below is silence. */
    static float dbToGain (float db) noexcept
    {
        return db > -100.0f ? std::pow (10.0f, db * 0.05f) : 0.0f;
    }

    /** True when a new target lies within a relative tolerance of the float epsilon, or an
        absolute tolerance of the smallest normal float, of the present one.
    */
    static bool isApproximatelyEqual (float a, float b) noexcept
    {
        if (! (std::isfinite (a) && std::isfinite (b)))
            return a == b;

        const auto difference = std::abs (a - b);

        return difference <= std::numeric_limits<float>::min()
            || difference <= std::numeric_limits<float>::epsilon() * std::max (std::abs (a), std::abs (b));
    }

    /** Sets a smoothed value's target unless it is approximately the present one. The
        framework's own setTargetValue restarts a full ramp for any target that is not
        exactly equal, which would stretch a glide whenever a control wobbles by an ulp.
    */
    template <typename Smoothed>
    static void setTarget (Smoothed& value, float newTarget) noexcept
    {
        if (! isApproximatelyEqual (newTarget, value.getTargetValue()))
            value.setTargetValue (newTarget);
    }

    /** The shaper curve: a blend of tanh saturation (hardness 0) and a hard clip at +-1
        (hardness 1).
    */
    static float shape (float u, float hardness) noexcept
    {
        const auto clamped = u < -1.0f ? -1.0f : std::min (1.0f, u);
        const auto t = std::tanh (u);
        return (clamped - t) * hardness + t;
    }

    /** Biquad coefficients, already divided by a0. */
    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

        /** One sample through the transposed direct form II, with the state (s1, s2). */
        float process (float x, float (&state)[2]) const noexcept
        {
            const auto y = b0 * x + state[0];
            state[0] = b1 * x - a1 * y + state[1];
            state[1] = b2 * x - a2 * y;
            return y;
        }
    };

    // The Audio EQ Cookbook's high-pass, peaking and low-pass filters, worked out in double.
    // Frequencies below 10 Hz work as 10 Hz, above 0.45 x rate as 0.45 x rate, so the
    // filters stay stable whatever a glide passes through.
    static Biquad makeHighPass (double frequency, double q, double rate) noexcept;
    static Biquad makePeak (double frequency, double q, double gainDb, double rate) noexcept;
    static Biquad makeLowPass (double frequency, double q, double rate) noexcept;

    /** One sample through the DC blocker (pole `pole`, previous input x1 and output y1). */
    static float blockDc (float x, float& x1, float& y1, float pole) noexcept
    {
        const auto y = pole * y1 + (x - x1);
        x1 = x;
        y1 = y;
        return y;
    }

    /** One sample through the crusher: a sample-and-hold that takes a new value, quantised
        to steps of 1/64, whenever its phase reaches 1, blended in by `amount`.
    */
    static float crushSample (float y, float& phase, float& held, float increment, float amount) noexcept
    {
        phase += increment;

        if (phase >= 1.0f)
        {
            phase -= 1.0f;
            held = std::round (y * 64.0f) * 0.015625f;
        }

        return (held - y) * amount + y;
    }

    //==============================================================================
    using MultiplicativeValue = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Multiplicative>;
    using LinearValue = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    double sampleRate = 44100.0;
    int latency = 0;                // oversampler latency in whole samples; the dry path waits as long
    bool resetPending = true;       // the next setTargets jumps every value onto its target

    juce::dsp::Oversampling<float> oversampling { 2, 2, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, false, true };
    juce::AudioBuffer<float> dryBuffer { 2, kSubBlockSize };
    juce::AudioBuffer<float> wetBuffer { 2, kSubBlockSize };
    juce::Reverb reverb;

    std::array<DelayBuffer, 2> dryDelay;
    std::array<DelayBuffer, 2> combDelay;
    std::array<DelayBuffer, 2> echoDelay;

    int combDelaySamples = 62;
    int echoDelaySamples[2] { 3400, 4650 };

    float hpState[2][2] {};
    float peakState[2][2] {};
    float lpState[2][2] {};
    float dcX1[2] {};
    float dcY1[2] {};
    float crushPhase[2] {};
    float crushHeld[2] {};
    float echoLowpass[2] {};

    float dcPole = 0.998f;
    float crushPhaseIncrement = 0.2f;

    MultiplicativeValue hpFrequency, hpQ, peakFrequency, peakQ, lpFrequency, lpQ;
    LinearValue peakGainDb, hardness, bias, levelDb, combAmount, ambience, crush;
    LinearValue preGainRamp, mixRamp, outputGainRamp, powerRamp;

    JUCE_DECLARE_NON_COPYABLE (BullhornEngine)
};
} // namespace Klammor
