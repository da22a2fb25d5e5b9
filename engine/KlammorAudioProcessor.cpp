#include "engine/KlammorAudioProcessor.h"

#include "editor/KlammorAudioProcessorEditor.h"

//==============================================================================
KlammorAudioProcessor::KlammorAudioProcessor()
    : AudioProcessor (BusesProperties().withInput  ("Input",  juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "STATE", createParameterLayout()),
      updateService (Klammor::UpdateService::getInstance())
{
    modeParam   = parameters.getRawParameterValue ("mode");
    driveParam  = parameters.getRawParameterValue ("drive");
    mixParam    = parameters.getRawParameterValue ("mix");
    outputParam = parameters.getRawParameterValue ("output");
    powerParam  = parameters.getRawParameterValue ("power");

    // Last, once every member exists. The check itself runs on the checker thread, so
    // this returns at once even when the update host stalls.
    updateService->checkIfDue();
}

KlammorAudioProcessor::~KlammorAudioProcessor() = default;

//==============================================================================
const juce::String KlammorAudioProcessor::getName() const   { return "KLAMMOR"; }

void KlammorAudioProcessor::prepareToPlay (double sampleRate, int)
{
    // The host's block size does not matter: the engine always works on sub-blocks of at
    // most kSubBlockSize samples. The framework tells the host about the latency only
    // when it differs from the value reported before.
    engine.prepare (sampleRate);
    setLatencySamples (engine.latency);
}

void KlammorAudioProcessor::releaseResources()
{
    // Nothing to free: the engine keeps its buffers for the next preparation.
}

void KlammorAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    for (auto channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear (channel, 0, buffer.getNumSamples());

    // One atomic load per parameter and block; changes take effect from the next block.
    const auto mode   = modeParam->load();
    const auto drive  = driveParam->load();
    const auto mix    = mixParam->load();
    const auto output = outputParam->load();
    const auto power  = powerParam->load();

    const auto voice = juce::jlimit (0L, (long) Klammor::voicePresets.size() - 1, std::lround (mode));

    // Targets are set even for an empty block, so a jump pending after a preparation is
    // still done and the next block glides from there.
    engine.setTargets (Klammor::voicePresets[(size_t) voice], drive, mix, output, power > 0.5f);

    const auto numChannels = buffer.getNumChannels();
    const auto numSamples = buffer.getNumSamples();

    if (numChannels < 1)
        return;

    // Sub-blocks keep the voice glide's stairs short whatever the host's block size.
    for (int start = 0; start < numSamples; start += Klammor::BullhornEngine::kSubBlockSize)
        engine.process (buffer, numChannels, start, std::min (Klammor::BullhornEngine::kSubBlockSize, numSamples - start));
}

// The reverb and echo ring on after the input stops; hosts keep processing this long.
double KlammorAudioProcessor::getTailLengthSeconds() const  { return 1.5; }
bool KlammorAudioProcessor::acceptsMidi() const             { return false; }
bool KlammorAudioProcessor::producesMidi() const            { return false; }

//==============================================================================
juce::AudioProcessorEditor* KlammorAudioProcessor::createEditor()
{
    return new KlammorAudioProcessorEditor (*this);
}

bool KlammorAudioProcessor::hasEditor() const               { return true; }

//==============================================================================
// One program, so the framework exposes no program-change parameter to the host.
int KlammorAudioProcessor::getNumPrograms()                 { return 1; }
int KlammorAudioProcessor::getCurrentProgram()              { return 0; }
void KlammorAudioProcessor::setCurrentProgram (int)         {}
const juce::String KlammorAudioProcessor::getProgramName (int)  { return {}; }
void KlammorAudioProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
bool KlammorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // getMainInputChannelSet answers the empty set when the layout has no input bus,
    // so a missing or deactivated bus is refused like any other non-stereo set.
    return layouts.getMainInputChannelSet()  == juce::AudioChannelSet::stereo()
        && layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

//==============================================================================
// The framework's factory hook: one processor per plug-in instance the host asks for.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KlammorAudioProcessor();
}
