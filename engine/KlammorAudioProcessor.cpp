#include "engine/KlammorAudioProcessor.h"

#include "editor/KlammorAudioProcessorEditor.h"

//==============================================================================
KlammorAudioProcessor::KlammorAudioProcessor()
    : AudioProcessor (BusesProperties().withInput  ("Input",  juce::AudioChannelSet::stereo(), true)
                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "STATE", createParameterLayout())
{
    modeParam   = parameters.getRawParameterValue ("mode");
    driveParam  = parameters.getRawParameterValue ("drive");
    mixParam    = parameters.getRawParameterValue ("mix");
    outputParam = parameters.getRawParameterValue ("output");
    powerParam  = parameters.getRawParameterValue ("power");
}

KlammorAudioProcessor::~KlammorAudioProcessor() = default;

//==============================================================================
const juce::String KlammorAudioProcessor::getName() const   { return "KLAMMOR"; }

void KlammorAudioProcessor::prepareToPlay (double, int)
{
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
