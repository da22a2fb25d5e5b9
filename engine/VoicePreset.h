#pragma once

#include "engine/VoiceNames.h"

#include <array>

namespace Klammor
{
/** The fourteen sound settings that make one voice. Choosing a voice is nothing but
    choosing a row of `voicePresets`; the engine glides its smoothed values to the row.
*/
struct VoicePreset
{
    float hpFrequency;      // Hz, corner of the input high-pass
    float hpQ;
    float peakFrequency;    // Hz, centre of the peaking filter
    float peakQ;
    float peakGainDb;       // dB
    float lpFrequency;      // Hz, corner of the output low-pass
    float lpQ;
    float driveOffsetDb;    // dB added to drive x 34 dB to give the pre-gain
    float hardness;         // shaper: 0 tanh saturation, 1 hard clip
    float bias;             // offset added before the shaper
    float levelDb;          // make-up gain of the effect path
    float combAmount;       // 0..1, comb feedback times 0.45
    float ambience;         // 0..1, echo return (x 0.55) and reverb wet level (x 0.08)
    float crush;            // 0..1, share of the sample-and-hold, quantised signal
};

/** The voice table, one row per entry of `voiceNames`, in the same order.
    Frequencies and Qs must stay above 0: they glide multiplicatively.
*/
inline constexpr std::array<VoicePreset, 4> voicePresets
{{
    //  hpF     hpQ    peakF    peakQ  peakDb  lpF      lpQ    offDb   hard   bias   levDb   comb   amb    crush
    {   450.0f, 0.71f, 1800.0f, 1.2f,  6.0f,   3800.0f, 0.71f,  0.0f,  0.55f, 0.1f,  -5.0f,  0.0f,  0.0f,  0.0f },  // CLASSIC
    {   800.0f, 0.7f,  2700.0f, 1.1f,  7.0f,   5200.0f, 0.7f,   4.0f,  1.0f,  0.2f,  -5.5f,  0.0f,  0.25f, 0.0f },  // POLICE
    {   300.0f, 0.71f, 1500.0f, 0.8f,  4.0f,   5800.0f, 0.71f, -3.0f,  0.2f,  0.05f, -6.0f,  0.0f,  1.0f,  0.0f },  // STADIUM
    {   500.0f, 0.71f, 1700.0f, 1.5f,  6.0f,   3000.0f, 0.9f,   2.0f,  0.7f,  0.1f,  -6.5f,  0.0f,  0.0f,  1.0f },  // CRUSHED
}};

static_assert (voicePresets.size() == voiceNames.size(), "one voice table row per voice name");
} // namespace Klammor
