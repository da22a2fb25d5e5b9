/*
 * Loads a VST3 module through JUCE's VST3 hosting and wraps the instance it creates, so the tools
 * can drive it as a host would. load turns the given path into the bundle folder, takes the first
 * plug-in class the module lists and creates the instance. Every other method uses that instance,
 * and load returns an object only when the instance exists. Callers prepare before process;
 * setPlainValue turns plain values into normalised ones, and savedState and restoreState unwrap
 * and rewrap the plug-in's own state inside the container the hosting code saves.
 */
#include "host/HostedPlugin.h"

namespace KlammorHost
{
// Returns an empty File when the build did not define KLAMMOR_VST3_BINARY; otherwise the recorded
// path is turned into its bundle folder.
juce::File defaultBundle()
{
   #ifdef KLAMMOR_VST3_BINARY
    return bundleFromPath (juce::File (KLAMMOR_VST3_BINARY));
   #else
    return {};
   #endif
}

juce::File bundleFromPath (const juce::File& path)
{
    // Walks up from the path itself to the root, where a folder is its own parent; the first entry
    // ending in .vst3 wins. For example, .../KLAMMOR.vst3/Contents/<arch>/KLAMMOR.so gives
    // .../KLAMMOR.vst3. If none is found, the path comes back unchanged.
    for (auto f = path; f != f.getParentDirectory(); f = f.getParentDirectory())
        if (f.getFileExtension().equalsIgnoreCase (".vst3"))
            return f;

    return path;
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundlePath,
                                                  double sampleRate,
                                                  int blockSize,
                                                  juce::String& error)
{
    const auto bundle = bundleFromPath (bundlePath);

    if (! bundle.exists())
    {
        error = "no VST3 bundle at " + bundle.getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    // Scans the module for the plug-in classes it exposes; only the first one is used below.
    format.findAllTypesForFile (found, bundle.getFullPathName());

    if (found.isEmpty())
    {
        error = "no VST3 plug-in class in " + bundle.getFullPathName();
        return {};
    }

    std::unique_ptr<HostedPlugin> result (new HostedPlugin());
    result->desc = *found.getFirst();
    // createInstanceFromDescription may fill error itself. The generic message below is used only
    // for a null instance that left error empty.
    result->plugin = format.createInstanceFromDescription (result->desc, sampleRate, blockSize, error);

    if (result->plugin == nullptr)
    {
        if (error.isEmpty())
            error = "the module refused to create an instance";

        return {};
    }

    return result;
}

juce::AudioProcessorParameter* HostedPlugin::parameter (const juce::String& name) const
{
    // Compares the parameter's display name, read up to 100 characters, exactly and
    // case-sensitively; the first match wins.
    for (auto* p : plugin->getParameters())
        if (p->getName (100) == name)
            return p;

    return nullptr;
}

bool HostedPlugin::setPlainValue (const juce::String& name, float plainValue)
{
    auto* p = parameter (name);

    if (p == nullptr)
        return false;

    // Names other than Mode and Output pass through as already normalised. Mode divides the voice
    // index by 3 (2 → 0.667), and Output maps -24..12 dB onto 0..1 (-6 dB → 18/36 = 0.5). jlimit
    // clamps anything outside 0..1.
    float normalised = plainValue;

    if (name == "Mode")
        normalised = plainValue / 3.0f;
    else if (name == "Output")
        normalised = (plainValue + 24.0f) / 36.0f;

    p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, normalised));
    return true;
}

void HostedPlugin::prepare (double sampleRate, int blockSize)
{
    // Fixes two input and two output channels before prepareToPlay, matching the stereo blocks
    // process builds.
    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    // The module reports its latency through a restart request that reaches this side on
    // the message thread; let those messages through, as a host's running loop would.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

void HostedPlugin::process (juce::AudioBuffer<float>& audio, int blockSize)
{
    // The working block has at least two channels. Block channels past the buffer's last one copy
    // that last channel, so mono plays as stereo, and only the buffer's own channels are copied
    // back.
    const auto numChannels = juce::jmax (2, audio.getNumChannels());
    juce::AudioBuffer<float> block (numChannels, blockSize);
    juce::MidiBuffer midi;

    for (int start = 0; start < audio.getNumSamples(); start += blockSize)
    {
        // The last block may be shorter: 1000 samples with blockSize 512 gives blocks of 512 and
        // 488. setSize keeps the allocation, so blocks do not reallocate.
        const auto n = juce::jmin (blockSize, audio.getNumSamples() - start);
        block.setSize (numChannels, n, false, false, true);

        for (int ch = 0; ch < numChannels; ++ch)
            block.copyFrom (ch, 0, audio, juce::jmin (ch, audio.getNumChannels() - 1), start, n);

        // Each block is processed with an empty MIDI buffer.
        plugin->processBlock (block, midi);

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            audio.copyFrom (ch, start, block, ch, 0, n);
    }
}

// JUCE's VST3 hosting saves a "VST3PluginState" element whose "IComponent" child holds,
// in base 64, the block the module's component wrote: the plug-in's own state block.
std::unique_ptr<juce::XmlElement> HostedPlugin::savedState()
{
    juce::MemoryBlock block;
    plugin->getStateInformation (block);
    // Outer layer: the binary block holds the hosting code's XML container; null means that layer
    // could not be read.
    auto container = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

    if (container == nullptr)
        return {};

    auto* component = container->getChildByName ("IComponent");

    if (component == nullptr)
        return {};

    juce::MemoryBlock inner;

    // Inner layer: the IComponent text is base 64 that decodes to the plug-in's own binary-XML
    // state.
    if (! inner.fromBase64Encoding (component->getAllSubText()))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (inner.getData(), (int) inner.getSize());
}

bool HostedPlugin::restoreState (const juce::XmlElement& pluginState)
{
    juce::MemoryBlock block;
    // Starts from the instance's current container, so every part except IComponent stays as the
    // hosting code wrote it.
    plugin->getStateInformation (block);
    auto container = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());

    if (container == nullptr)
        return false;

    auto* component = container->getChildByName ("IComponent");

    if (component == nullptr)
        return false;

    juce::MemoryBlock inner;
    // Re-encodes the given tree the way savedState decoded it: binary XML, then base 64 as
    // IComponent's only text.
    juce::AudioProcessor::copyXmlToBinary (pluginState, inner);
    component->deleteAllTextElements();
    component->addTextElement (inner.toBase64Encoding());

    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*container, changed);
    // True means the container was rebuilt and handed over; it does not report whether the plug-in
    // accepted the state.
    plugin->setStateInformation (changed.getData(), (int) changed.getSize());
    return true;
}

juce::String HostedPlugin::describe()
{
    juce::String text;
    auto line = [&text] (const juce::String& s) { text << s << "\n"; };

    line ("name:         " + desc.name);
    line ("vendor:       " + desc.manufacturerName);
    line ("version:      " + desc.version);
    line ("category:     " + desc.category);
    line ("format:       " + desc.pluginFormatName);
    line ("identifier:   " + desc.createIdentifierString());

    for (const auto isInput : { true, false })
    {
        for (int i = 0; i < plugin->getBusCount (isInput); ++i)
        {
            auto* bus = plugin->getBus (isInput, i);
            line (juce::String (isInput ? "input bus:    " : "output bus:   ")
                  + bus->getName() + " (" + bus->getCurrentLayout().getDescription() + ")");
        }
    }

    line ("midi in/out:  " + juce::String (plugin->acceptsMidi() ? "yes" : "no") + "/"
          + juce::String (plugin->producesMidi() ? "yes" : "no"));
    line ("latency:      " + juce::String (plugin->getLatencySamples()) + " samples");
    line ("tail:         " + juce::String (plugin->getTailLengthSeconds(), 3) + " s");
    line ("programs:     " + juce::String (plugin->getNumPrograms()));
    line ("editor:       " + juce::String (plugin->hasEditor() ? "yes" : "no"));

    const auto& params = plugin->getParameters();
    line ("parameters:   " + juce::String (params.size()));

    // Each parameter line pads the name to 10 characters, then shows the current value as the
    // plug-in formats it.
    for (auto* p : params)
        line ("  " + p->getName (100).paddedRight (' ', 10) + p->getCurrentValueAsText());

    return text;
}
} // namespace KlammorHost
