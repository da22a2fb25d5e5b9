// klammor-artwork: paints the two pictures the editor embeds, from the same layout
// constants the editor places its controls with, so art and controls cannot drift apart.
//
//   klammor-artwork [OUTPUT_FOLDER] [--preview FOLDER]
//
// Writes bg.jpg (1600 x 1000, baseline JPEG) and knob.png (512 x 512 RGBA) into the
// output folder, the source tree's resources/ by default. --preview also writes both at
// the sizes the default full layout shows them, as PNG, for a quick look.

#include "artwork/Artwork.h"

#include <iostream>

namespace
{
bool writeImage (juce::ImageFileFormat& format, const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);

    if (! out.openedOk() || ! format.writeImageToStream (image, out))
    {
        std::cerr << "klammor-artwork: cannot write " << file.getFullPathName() << std::endl;
        return false;
    }

    std::cout << "wrote " << file.getFullPathName() << std::endl;
    return true;
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juce;

    auto output = juce::File (KLAMMOR_RESOURCES_FOLDER);
    juce::File preview;

    for (int i = 1; i < argc; ++i)
    {
        const auto arg = juce::String::fromUTF8 (argv[i]);

        if (arg == "--preview" && i + 1 < argc)
            preview = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[++i]));
        else if (! arg.startsWith ("-"))
            output = juce::File::getCurrentWorkingDirectory().getChildFile (arg);
        else
        {
            std::cerr << "usage: klammor-artwork [OUTPUT_FOLDER] [--preview FOLDER]" << std::endl;
            return 2;
        }
    }

    output.createDirectory();

    const auto& layout = Klammor::UI::LayoutGeometry::full();
    const auto background = KlammorArt::paintBackground (layout);
    const auto knob = KlammorArt::paintKnob();

    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (0.9f);
    juce::PNGImageFormat png;

    if (! writeImage (jpeg, background, output.getChildFile ("bg.jpg"))
        || ! writeImage (png, knob, output.getChildFile ("knob.png")))
        return 1;

    if (preview != juce::File())
    {
        preview.createDirectory();
        const auto scale = (float) layout.defaultWidth / layout.baseWidth;
        const auto knobSize = juce::roundToInt (layout.knobDiameter * scale * 0.83f);

        if (! writeImage (png, background.rescaled (layout.defaultWidth, juce::roundToInt (layout.baseHeight * scale),
                                                    juce::Graphics::highResamplingQuality),
                          preview.getChildFile ("bg-preview.png"))
            || ! writeImage (png, knob.rescaled (knobSize, knobSize, juce::Graphics::highResamplingQuality),
                             preview.getChildFile ("knob-preview.png")))
            return 1;
    }

    return 0;
}
