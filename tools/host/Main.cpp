// klammor-host: loads the built KLAMMOR.vst3 the way a DAW does and drives it from the
// command line.
//
//   klammor-host info [BUNDLE]
//   klammor-host render BUNDLE IN.wav OUT.wav [--mode NAME] [--drive X] [--mix X]
//                [--output DB] [--power on|off] [--bypass on|off] [--block N]

#include "host/HostedPlugin.h"
#include "host/RenderOptions.h"
#include "host/WavFiles.h"

#include <iostream>

namespace
{
// Prints the message with the tool's prefix on stderr and gives exit code 1, which keeps it apart
// from usage's 2 for a bad command line.
int fail (const juce::String& message)
{
    std::cerr << "klammor-host: " << message << std::endl;
    return 1;
}

int usage()
{
    std::cerr << "usage:\n"
                 "  klammor-host info [BUNDLE]\n"
                 "  klammor-host render BUNDLE IN.wav OUT.wav [--mode NAME] [--drive X] [--mix X]\n"
                 "               [--output DB] [--power on|off] [--bypass on|off] [--block N]\n";
    return 2;
}

// Command-line paths are resolved against the working directory, so both relative and absolute
// paths work.
juce::File argumentFile (const juce::String& arg)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (arg);
}

int info (const juce::StringArray& args)
{
    // Without a bundle argument, the bundle recorded at build time is used.
    const auto bundle = args.size() > 0 ? argumentFile (args[0]) : KlammorHost::defaultBundle();

    juce::String error;
    auto plugin = KlammorHost::HostedPlugin::load (bundle, 48000.0, 512, error);

    if (plugin == nullptr)
        return fail (error);

    // Prepared before describing, so values such as latency are reported as the prepared plug-in
    // sets them.
    plugin->prepare (48000.0, 512);
    std::cout << plugin->describe();
    return 0;
}

int render (const juce::StringArray& args)
{
    if (args.size() < 3)
        return usage();

    KlammorHost::RenderOptions options;
    juce::String error;

    juce::StringArray optionArgs (args);
    // The first three arguments are bundle, input and output; only the rest are options. Options
    // are checked before any file is read or the plug-in is loaded.
    optionArgs.removeRange (0, 3);

    if (! options.parse (optionArgs, error))
        return fail (error);

    KlammorHost::WavData input;

    if (! KlammorHost::readWav (argumentFile (args[1]), input, error))
        return fail (error);

    // The plug-in is created at the input file's sample rate and the chosen block size.
    auto plugin = KlammorHost::HostedPlugin::load (argumentFile (args[0]), input.sampleRate, options.blockSize, error);

    if (plugin == nullptr)
        return fail (error);

    // Only options given on the command line are set, and all before prepare; the rest keep the
    // plug-in's defaults.
    if (options.mode)      plugin->setPlainValue ("Mode",   (float) *options.mode);
    if (options.drive)     plugin->setPlainValue ("Drive",  *options.drive);
    if (options.mix)       plugin->setPlainValue ("Mix",    *options.mix);
    if (options.outputDb)  plugin->setPlainValue ("Output", *options.outputDb);
    if (options.power)     plugin->setPlainValue ("Power",  *options.power ? 1.0f : 0.0f);
    if (options.bypass)    plugin->setPlainValue ("Bypass", *options.bypass ? 1.0f : 0.0f);

    plugin->prepare (input.sampleRate, options.blockSize);

    // Always render stereo: a mono file feeds both inputs.
    juce::AudioBuffer<float> audio (2, input.audio.getNumSamples());

    // jmin picks channel 0 for both sides of a mono file; channels past the second are left out.
    for (int ch = 0; ch < 2; ++ch)
        audio.copyFrom (ch, 0, input.audio, juce::jmin (ch, input.audio.getNumChannels() - 1), 0, audio.getNumSamples());

    plugin->process (audio, options.blockSize);
    plugin->instance().releaseResources();

    if (! KlammorHost::writeWav (argumentFile (args[2]), audio, input.sampleRate, error))
        return fail (error);

    std::cout << "wrote " << argumentFile (args[2]).getFullPathName() << std::endl;
    return 0;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    if (args.isEmpty())
        return usage();

    // The command word is removed so each handler sees only its own arguments.
    const auto command = args[0];
    args.remove (0);

    if (command == "info")    return info (args);
    if (command == "render")  return render (args);

    return usage();
}
