#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace KlammorHost
{
/** The built KLAMMOR.vst3 next to this program's build, as CMake recorded it. */
juce::File defaultBundle();

/** Turns a path to the module's binary, its Contents folder or the bundle itself into
    the bundle folder.
*/
juce::File bundleFromPath (const juce::File& path);

/** A plug-in instance loaded from a VST3 bundle through the module's factory, the way a
    DAW loads it. Must be created and used on the message thread.
*/
class HostedPlugin
{
public:
    /** Loads the first plug-in class of the bundle. On failure `error` says why and the
        result is null.
    */
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle,
                                               double sampleRate,
                                               int blockSize,
                                               juce::String& error);

    juce::AudioPluginInstance& instance()              { return *plugin; }
    const juce::PluginDescription& description() const { return desc; }

    /** The plug-in's own parameter with this name ("Mode", "Drive", ...), or the
        wrapper's bypass for "Bypass"; null when there is none.
    */
    juce::AudioProcessorParameter* parameter (const juce::String& name) const;

    /** Sets a parameter from its plain value: a voice index for "Mode", 0..1 for
        "Drive" and "Mix", decibels for "Output", 0 or 1 for "Power" and "Bypass".
    */
    bool setPlainValue (const juce::String& name, float plainValue);

    /** Prepares for stereo in and out at this rate and largest block size. */
    void prepare (double sampleRate, int blockSize);

    /** Plays the whole buffer through the plug-in in blocks of `blockSize`, in place. */
    void process (juce::AudioBuffer<float>& audio, int blockSize);

    /** The plug-in's own saved state (its "STATE" tree as XML), unwrapped from the VST3
        container the hosting code keeps it in; null when it cannot be read.
    */
    std::unique_ptr<juce::XmlElement> savedState();

    /** Hands the plug-in a changed copy of what savedState returned, as a host restoring
        a project does. False when the container cannot be read.
    */
    bool restoreState (const juce::XmlElement& pluginState);

    /** A human-readable description: identity, buses, parameters, latency, tail, programs. */
    juce::String describe();

private:
    HostedPlugin() = default;

    juce::PluginDescription desc;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
};
} // namespace KlammorHost
