// klammor-control-sheet: paints every editor control in each of its states into PNG
// files, one per state, plus one sheet with all of them side by side, so that the look
// can be reviewed without opening a host.
//
//     klammor-control-sheet [OUTPUT_FOLDER] [--knob PICTURE.png]
//
// OUTPUT_FOLDER defaults to out/controls. The knob picture is, in this order, the file
// given with --knob, the picture embedded in the module, or a plain stand-in drawn here.

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/controls/AboutButton.h"
#include "editor/controls/AboutOverlay.h"
#include "editor/controls/FittedText.h"
#include "editor/controls/ImageKnob.h"
#include "editor/controls/ModeButton.h"
#include "editor/controls/Palette.h"
#include "editor/controls/PowerButton.h"
#include "editor/controls/TagButton.h"
#include "engine/KlammorAudioProcessor.h"
#include "engine/VoiceNames.h"

#if __has_include(<BinaryData.h>)
 #include <BinaryData.h>
 #define KLAMMOR_SHEET_HAS_RESOURCES 1
#else
 #define KLAMMOR_SHEET_HAS_RESOURCES 0
#endif

#include <iostream>

namespace
{
using namespace Klammor::UI;

/** The help line is not part of the sheet. */
struct SilentInfo  : public InfoListener
{
    // Both calls are ignored, so controls can be built and painted with nothing receiving the text
    // they report.
    void showInfo (const juce::String&, const juce::String&, const juce::String&) override {}
    void clearInfo() override {}
};

/** One rendered state: its file name and picture. */
struct Tile
{
    // Used both as the PNG file name (with .png added) and as the caption above the tile on the
    // sheet.
    juce::String name;
    juce::Image image;
};

/** What a control sits on. In the full layout that is the background picture: its dark
    panel, or the light plates painted behind the voice and power buttons. In MINI it is
    the darkened slate drawn in code.
*/
enum class Ground { panel, plate, mini };

// Ground::panel breaks out of the switch and gets the plain slate, as would any value outside the
// enum. Plate and mini get darkened cream and darkened slate.
juce::Colour colourOf (Ground ground)
{
    switch (ground)
    {
        case Ground::plate: return Palette::cream.darker (0.1f);
        case Ground::mini:  return Palette::slate.darker (0.18f);
        case Ground::panel: break;
    }

    return Palette::slate;
}

// Paints the control into a fresh transparent ARGB image of the control's own size. jmax keeps a
// zero-sized control at 1×1, since an image needs a positive size.
juce::Image render (juce::Component& c, Ground ground)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    g.fillAll (colourOf (ground));
    // The ground is filled first so the control's translucent parts blend over the colour it sits
    // on in the editor rather than over transparency.
    c.paintEntireComponent (g, false);
    return image;
}

/** A plain knob face with a pointer, for when no picture is at hand. */
juce::Image standInKnobPicture()
{
    // 512×512 with a cream rim, an inner disc and an accent pointer bar running from y 60 to y
    // 260, from near the top edge to just past the centre at 256.
    juce::Image image (juce::Image::ARGB, 512, 512, true);
    juce::Graphics g (image);
    g.setColour (Palette::cream);
    g.fillEllipse (8.0f, 8.0f, 496.0f, 496.0f);
    g.setColour (juce::Colour (0xff9aa5a0));
    g.fillEllipse (40.0f, 40.0f, 432.0f, 432.0f);
    g.setColour (Palette::accent);
    g.fillRoundedRectangle (244.0f, 60.0f, 24.0f, 200.0f, 12.0f);
    return image;
}

juce::Image knobPicture (const juce::StringArray& args)
{
    const auto index = args.indexOf ("--knob");

    // index + 1 < size guards a trailing --knob with no file name; in that case the file step is
    // skipped without a message.
    if (index >= 0 && index + 1 < args.size())
    {
        const auto picture = juce::ImageFileFormat::loadFrom (juce::File::getCurrentWorkingDirectory().getChildFile (args[index + 1]));

        if (picture.isValid())
            return picture;

        // After this message the search continues with the embedded resource when the build has
        // one.
        std::cerr << "Cannot read the knob picture " << args[index + 1] << ", using the stand-in.\n";
    }

   #if KLAMMOR_SHEET_HAS_RESOURCES
    // getNamedResource writes the resource's byte count into size and returns null when no
    // resource has that name.
    int size = 0;

    if (auto* data = BinaryData::getNamedResource ("knob_png", size))
    {
        const auto picture = juce::ImageFileFormat::loadFrom (data, (size_t) size);

        if (picture.isValid())
            return picture;
    }
   #endif

    return standInKnobPicture();
}

//==============================================================================
void renderKnobs (KlammorAudioProcessor& processor, const juce::Image& picture, juce::Array<Tile>& tiles)
{
    // Every state builds a new knob on the same processor's drive parameter, so the value set for
    // one state stays in the parameter. After the loop it holds 0.45.
    SilentInfo info;
    auto& drive = *processor.parameters.getParameter ("drive");

    struct State { const char* name; float value; bool hovered, dragging, mini, editing, withPicture; };

    for (const auto& s : { State { "knob-min", 0.0f, false, false, false, false, true },
                           State { "knob-default", 0.45f, false, false, false, false, true },
                           State { "knob-max", 1.0f, false, false, false, false, true },
                           State { "knob-hovered", 0.45f, true, false, false, false, true },
                           State { "knob-dragging", 0.45f, true, true, false, false, true },
                           State { "knob-typed-entry", 0.45f, true, false, false, true, true },
                           State { "knob-no-picture", 0.45f, true, false, false, false, false },
                           State { "knob-mini", 0.45f, false, false, true, false, true },
                           State { "knob-mini-hovered", 0.45f, true, false, true, false, true } })
    {
        // States give plain drive values, converted to the 0..1 range the setter takes. For
        // example, knob-max sets the converted 1.0 and knob-min the converted 0.0.
        drive.setValueNotifyingHost (drive.convertTo0to1 (s.value));

        // knob-no-picture passes an empty juce::Image in place of the picture; every other state
        // gets the same picture.
        ImageKnob knob (drive, s.withPicture ? picture : juce::Image(), "DRIVE", "Drive", info);
        knob.setSize (160, 160);
        knob.hovered = s.hovered;
        knob.dragging = s.dragging;
        knob.mini = s.mini;

        // Text entry is opened before rendering so the tile shows the entry state. It is closed
        // again with endTextEntry (false) before the knob goes out of scope.
        if (s.editing)
            knob.beginTextEntry();

        // Mini states are drawn on the darkened MINI slate, every other state on the panel colour.
        tiles.add ({ s.name, render (knob, s.mini ? Ground::mini : Ground::panel) });

        if (s.editing)
            knob.endTextEntry (false);
    }
}

void renderVoiceButtons (KlammorAudioProcessor& processor, juce::Array<Tile>& tiles)
{
    SilentInfo info;
    auto& mode = *processor.parameters.getParameter ("mode");
    // Mode stays at voice index 1 for every tile, so only that voice's buttons report selected and
    // get the -selected suffix.
    mode.setValueNotifyingHost (mode.convertTo0to1 (1.0f));

    // The loops nest full then mini, voice index, then unhovered then hovered. That fixes the tile
    // order on the sheet and gives numVoices × 4 tiles.
    for (auto mini : { false, true })
    {
        for (int i = 0; i < Klammor::numVoices; ++i)
        {
            for (auto hovered : { false, true })
            {
                ModeButton button (mode, i, info);
                button.setSize (150, 46);
                button.hovered = hovered;
                button.mini = mini;

                // The voice name in lower case plus suffixes in a fixed order; a selected,
                // hovered, mini button yields voice-<name>-selected-hovered-mini.
                auto name = juce::String ("voice-") + juce::String (Klammor::voiceNames[(size_t) i]).toLowerCase()
                          + (button.selected ? "-selected" : "") + (hovered ? "-hovered" : "") + (mini ? "-mini" : "");
                // Full-layout voice buttons sit on the light plate, not on the panel.
                tiles.add ({ name, render (button, mini ? Ground::mini : Ground::plate) });
            }
        }
    }
}

void renderPowerButtons (KlammorAudioProcessor& processor, juce::Array<Tile>& tiles)
{
    SilentInfo info;
    auto& power = *processor.parameters.getParameter ("power");

    // Two layouts × on/off × hover gives eight tiles, with on before off within each layout.
    for (auto mini : { false, true })
        for (auto on : { true, false })
            for (auto hovered : { false, true })
            {
                // The value is set before the button is built, so each new button starts from the
                // state it is meant to show.
                power.setValueNotifyingHost (on ? 1.0f : 0.0f);
                PowerButton button (power, info);
                button.setSize (90, 90);
                button.hovered = hovered;
                button.mini = mini;
                tiles.add ({ juce::String ("power-") + (on ? "on" : "off") + (hovered ? "-hovered" : "") + (mini ? "-mini" : ""),
                             render (button, mini ? Ground::mini : Ground::plate) });
            }

    // Leaves power on after the loop, so later users of this processor see it switched on rather
    // than in the last state drawn, which is off.
    power.setValueNotifyingHost (1.0f);
}

void renderSmallButtons (juce::Array<Tile>& tiles)
{
    SilentInfo info;

    for (auto hovered : { false, true })
    {
        AboutButton about (info);
        about.setSize (44, 44);
        about.hovered = hovered;
        tiles.add ({ juce::String ("about-button") + (hovered ? "-hovered" : ""), render (about, Ground::panel) });
    }

    struct State { const char* name; const char* label; bool hovered, highlighted; };

    // The last caption is far longer than the 120×34 tag can hold, so the sheet shows how the tag
    // handles text that does not fit.
    for (const auto& s : { State { "tag-layout", "MINI", false, false },
                           State { "tag-layout-hovered", "MINI", true, false },
                           State { "tag-update-highlighted", "UPDATE", false, true },
                           State { "tag-long-caption", "A MUCH TOO LONG CAPTION", false, false } })
    {
        TagButton tag (info);
        tag.setSize (120, 34);
        tag.label = s.label;
        tag.hovered = s.hovered;
        tag.highlighted = s.highlighted;
        tiles.add ({ s.name, render (tag, Ground::panel) });
    }
}

void renderAboutCards (juce::Array<Tile>& tiles)
{
    // Three card sizes, from 800×500 down to 200×120, show the card's layout at each size.
    for (const auto& [name, w, h] : { std::make_tuple ("about-card", 800, 500),
                                      std::make_tuple ("about-card-compact", 480, 300),
                                      std::make_tuple ("about-card-tiny", 200, 120) })
    {
        AboutOverlay card;
        card.setSize (w, h);

        // What lies under the card in the editor; the backdrop dims it.
        juce::Image image (juce::Image::ARGB, w, h, true);
        juce::Graphics g (image);
        // 40-pixel checks of sage and slate make any dimming by the card's backdrop visible.
        g.fillCheckerBoard (image.getBounds().toFloat(), 40.0f, 40.0f, Palette::sage, Palette::slate);
        card.paintEntireComponent (g, false);
        tiles.add ({ name, image });
    }
}

/** Every tile in rows, each under its name. */
juce::Image sheetOf (const juce::Array<Tile>& tiles)
{
    // The sheet is 1700 pixels wide with 16-pixel gaps. Each tile gets an 18-pixel caption strip
    // on top, so its place is the image height + 18 tall.
    constexpr int width = 1700, gap = 16, caption = 18;
    juce::Array<juce::Rectangle<int>> places;
    int x = gap, y = gap, rowHeight = 0;

    for (const auto& t : tiles)
    {
        const auto w = t.image.getWidth(), h = t.image.getHeight() + caption;

        // Wraps when the tile would end beyond the right margin, unless it is first in its row (x
        // == gap), so a tile wider than the sheet still takes one row. For example, 160-wide knobs
        // sit at x = 16 + 176k; a tenth one (x = 1600) would end at 1776 > 1700, so nine fit a
        // row.
        if (x + w + gap > width && x > gap)
        {
            x = gap;
            // The next row starts below the tallest tile of the finished row.
            y += rowHeight + gap;
            rowHeight = 0;
        }

        places.add ({ x, y, w, h });
        x += w + gap;
        rowHeight = juce::jmax (rowHeight, h);
    }

    // The height covers the last row, whose height is still in rowHeight, plus a bottom gap. RGB
    // has no alpha, so the sheet is opaque under its dark fill.
    juce::Image sheet (juce::Image::RGB, width, y + rowHeight + gap, true);
    juce::Graphics g (sheet);
    g.fillAll (juce::Colour (0xff1b2226));

    for (int i = 0; i < tiles.size(); ++i)
    {
        const auto& place = places.getReference (i);
        g.setColour (Palette::cream);
        // The name fills the caption strip at the top of the tile's place, and the image is drawn
        // just below it at y + caption.
        drawTextShrunkToFit (g, tiles[i].name, place.withHeight (caption).toFloat(), 13.0f, false,
                             juce::Justification::centredLeft, 0.0f);
        g.drawImageAt (tiles[i].image, place.getX(), place.getY() + caption);
    }

    return sheet;
}

// Deletes any old file first, because FileOutputStream appends to an existing file. Returns false
// if the file cannot be opened or the PNG cannot be written.
bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat png;
    return out.openedOk() && png.writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    // Keeps JUCE's message and graphics support alive for the whole run, which the image, font and
    // component work below relies on.
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    auto folderName = juce::String ("out/controls");

    // The value after --knob is skipped here because knobPicture reads it. Any other argument is
    // taken as the output folder; when several are given, the last one wins.
    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--knob")
            ++i;
        else if (args[i] == "-h" || args[i] == "--help")
        {
            std::cout << "usage: klammor-control-sheet [OUTPUT_FOLDER] [--knob PICTURE.png]\n";
            return 0;
        }
        else
            folderName = args[i];
    }

    // A relative folder is resolved against the working directory.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (folderName);

    if (! folder.createDirectory())
    {
        std::cerr << "Cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    // One processor supplies the parameters every control is bound to. The render calls run in
    // this order and change its drive, mode and power values as they go.
    KlammorAudioProcessor processor;
    juce::Array<Tile> tiles;

    renderKnobs (processor, knobPicture (args), tiles);
    renderVoiceButtons (processor, tiles);
    renderPowerButtons (processor, tiles);
    renderSmallButtons (tiles);
    renderAboutCards (tiles);

    auto ok = true;

    // writePng comes first in the && so every file is attempted even after a failure; ok only
    // records whether all of them succeeded.
    for (const auto& t : tiles)
        ok = writePng (t.image, folder.getChildFile (t.name + ".png")) && ok;

    ok = writePng (sheetOf (tiles), folder.getChildFile ("sheet.png")) && ok;

    // The count includes the sheet, hence tiles.size() + 1.
    std::cout << (ok ? "Wrote " : "Failed to write some of ") << tiles.size() + 1 << " pictures to "
              << folder.getFullPathName() << "\n";
    // Exit code 1 means at least one picture could not be written.
    return ok ? 0 : 1;
}
