#include "engine/KlammorAudioProcessor.h"

// The state is the framework's XML-in-binary block holding the parameter-state tree:
// one PARAM child per parameter, plus the editor's remembered layout and widths as
// root properties, so all of them travel with the host's project.
//
// Neither side takes a lock of the processor: the VST3 wrapper calls them while audio
// may be running. The parameter state's own lock is held only while the tree is
// flushed and copied (copyState) or swapped (replaceState); the audio thread never
// takes it and sees restored values as ordinary parameter changes, which it glides to.

void KlammorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void KlammorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // getXmlFromBinary refuses short blocks, a wrong magic number and a length of 0 or
    // below, and stops the text at the end of the block when the length field overstates it.
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);

    // A block may name only some parameters (an older or hand-made project). The others
    // must keep their current values, but the framework would reset them to their
    // defaults when it adds their missing children, so they are added here first,
    // holding the value the parameter has now.
    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            if (! newState.getChildWithProperty ("id", ranged->getParameterID()).isValid())
            {
                juce::ValueTree child ("PARAM");
                child.setProperty ("id", ranged->getParameterID(), nullptr);
                child.setProperty ("value", ranged->convertFrom0to1 (ranged->getValue()), nullptr);
                newState.appendChild (child, nullptr);
            }
        }
    }

    parameters.replaceState (newState);
}
