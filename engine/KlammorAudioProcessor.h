#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/BullhornEngine.h"
#include "update/UpdateService.h"

/** The plug-in's processor: one per plug-in instance.

    The host drives it from two sides. Its audio thread calls processBlock, which reads
    the five parameters through the atomic values looked up once in the constructor and
    never touches the parameter tree or any lock. Every other call (preparation, saving
    and restoring the state, creating the editor) comes from other threads; saving and
    restoring take only the parameter state's own lock, which the audio thread never
    takes, so a host may save while audio runs.
*/
class KlammorAudioProcessor  : public juce::AudioProcessor
{
public:
    KlammorAudioProcessor();
    ~KlammorAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;   // keeps the framework's double-precision default in view

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** The five parameters, in the order hosts list them. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** Owns the parameters and the state tree that travels with the host's project.
        The editor reaches both through it.
    */
    juce::AudioProcessorValueTreeState parameters;

    /** Guards the state tree (`parameters.state`) itself. Hosts may save and restore on
        any thread, and a restore swaps the whole tree, while the editor reads and writes
        its root properties on the message thread: saving and restoring hold this around
        the framework's copy and swap, the editor around each of its reads and writes.
        Taken before the parameter state's own lock; never on the audio thread.
    */
    juce::CriticalSection stateTreeLock;

private:
    //==============================================================================
    // Keeps the process-wide update service alive while this instance exists.
    std::shared_ptr<Klammor::UpdateService> updateService;

    /** The sound engine; prepared by prepareToPlay, run by processBlock on the audio thread. */
    Klammor::BullhornEngine engine;

    //==============================================================================
    // Looked up once, so the audio thread reads each parameter with a single atomic
    // load. The parameter objects live as long as `parameters`, so these never dangle.
    std::atomic<float>* modeParam = nullptr;
    std::atomic<float>* driveParam = nullptr;
    std::atomic<float>* mixParam = nullptr;
    std::atomic<float>* outputParam = nullptr;
    std::atomic<float>* powerParam = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KlammorAudioProcessor)
};
