/*
 * Builds the five parameters hosts see, in the order they list them: a choice over the voice
 * names, two percent floats and a decibel float that show and read their text through the shared
 * value-text functions, and an on/off switch.
 */
#include "engine/KlammorAudioProcessor.h"
#include "engine/ValueTexts.h"
#include "engine/VoiceNames.h"

// The identifiers are the parameters' lasting keys: saved states store values under
// them, and the VST3 wrapper derives the host's automation numbers from them. Never
// rename or reorder them.
juce::AudioProcessorValueTreeState::ParameterLayout KlammorAudioProcessor::createParameterLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    juce::StringArray voices;

    // The choice index follows the order of voiceNames, so index 0, the default, is CLASSIC, and
    // processBlock picks the row of the voice table by that same index.
    for (auto* name : Klammor::voiceNames)
        voices.add (name);

    // Built once here and copied into both Drive and Mix.
    const auto percentAttributes = juce::AudioParameterFloatAttributes()
                                       .withStringFromValueFunction (Klammor::percentToText)
                                       .withValueFromStringFunction (Klammor::percentFromText);

    const auto decibelAttributes = juce::AudioParameterFloatAttributes()
                                       .withStringFromValueFunction (Klammor::decibelToText)
                                       .withValueFromStringFunction (Klammor::decibelFromText);

    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode", voices, 0,
                                                              juce::AudioParameterChoiceAttributes()));

    // Linear range (skew 1) in steps of 0.001; the default 0.45 shows as "45 %".
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "drive", 1 }, "Drive",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f),
                                                             0.45f, percentAttributes));

    // Defaults to 1, which shows as "100 %".
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "mix", 1 }, "Mix",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f, 0.001f, 1.0f),
                                                             1.0f, percentAttributes));

    // Steps of 0.1 dB from -24 to +12, so the default 0 shows as "0.0 dB".
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "output", 1 }, "Output",
                                                             juce::NormalisableRange<float> (-24.0f, 12.0f, 0.1f, 1.0f),
                                                             0.0f, decibelAttributes));

    // On by default; processBlock counts any value above 0.5 as on.
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "power", 1 }, "Power", true,
                                                            juce::AudioParameterBoolAttributes()));

    return layout;
}
