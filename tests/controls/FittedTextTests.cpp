/*
 * Checks drawTextShrunkToFit against a width measured separately with the same font, bold flag and
 * kerning. Each test derives the expected height from that width and the area, then reads the font
 * the routine left on the Graphics context. One table covers heights that stay, halve, hit the
 * floor or depend on kerning. A second covers inputs that must draw nothing and leave the caller's
 * font alone. The palette test pins the base colours and the shades other controls compute from
 * them.
 */
#include "ControlTestKit.h"

#include "editor/controls/FittedText.h"
#include "editor/controls/Palette.h"

namespace
{
using namespace ControlTests;
using Klammor::UI::drawTextShrunkToFit;
using Klammor::UI::Palette;

/** The line's width as the routine measures it: whitespace included, nothing cut. */
float measuredWidth (const juce::String& text, float height, bool bold, float kerning)
{
    juce::Font font (height, bold ? juce::Font::bold : juce::Font::plain);

    // Kerning is applied only when positive, so a negative factor measures like none; the
    // NegativeKerningIsIgnored case relies on this.
    if (kerning > 0.0f)
        font = font.withExtraKerningFactor (kerning);

    juce::GlyphArrangement glyphs;
    // A width limit of 1e10 and no ellipsis keep every glyph, so nothing is cut before measuring.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    // Passing true counts whitespace in the box, which is why the spaces around "  AB  " widen it.
    return glyphs.getBoundingBox (0, -1, true).getWidth();
}

// The image starts cleared, so any non-zero alpha means something was drawn.
bool anyPixelDrawn (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return true;

    return false;
}

struct FitCase
{
    const char* name;
    const char* text;
    float height;
    float kerning;
    float areaWidthOverMeasured;   // area width as a multiple of the unkerned measured width
    bool bold;
};

class FittedText  : public ::testing::TestWithParam<FitCase> {};

TEST_P (FittedText, ShrinksOnlyWhenTheMeasuredLineIsWiderThanTheArea)
{
    const auto& c = GetParam();
    const auto plainWidth = measuredWidth (c.text, c.height, c.bold, 0.0f);
    const auto drawnWidth = measuredWidth (c.text, c.height, c.bold, c.kerning);
    ASSERT_GT (plainWidth, 0.0f);

    const juce::Rectangle<float> area (0.0f, 0.0f, plainWidth * c.areaWidthOverMeasured, 40.0f);
    // The height stays unless the kerned width exceeds the area; then it is scaled by area over
    // width and clamped to 0.1..10000. DoubleWidthHalvesTheHeight has area 0.5 × width, giving 20
    // × 0.5 = 10. FloorAtOneTenth gives 20 × 0.001 = 0.02, raised to 0.1. ExactFit is not wider,
    // so it stays 20.
    const auto expected = drawnWidth > area.getWidth()
                            ? juce::jlimit (0.1f, 10000.0f, area.getWidth() * c.height / drawnWidth)
                            : c.height;

    juce::Image image (juce::Image::ARGB, 400, 60, true);
    juce::Graphics g (image);
    g.setColour (Palette::ink);
    drawTextShrunkToFit (g, c.text, area, c.height, c.bold, juce::Justification::centred, c.kerning);

    // The routine is expected to leave its chosen font set on the context after drawing, since
    // this is the only place the test can read it.
    const auto font = g.getCurrentFont();
    EXPECT_FLOAT_EQ (font.getHeight(), expected);
    EXPECT_EQ (font.isBold(), c.bold);
    // A negative kerning must come out as 0, so the -0.3 case measures like the plain width,
    // equals the area and keeps height 20.
    EXPECT_FLOAT_EQ (font.getExtraKerningFactor(), juce::jmax (0.0f, c.kerning));
}

INSTANTIATE_TEST_SUITE_P (Table, FittedText,
    ::testing::Values (FitCase { "Narrower", "CLASSIC", 20.0f, 0.0f, 2.0f, true },
                       FitCase { "ExactFit", "CLASSIC", 20.0f, 0.0f, 1.0f, true },
                       FitCase { "DoubleWidthHalvesTheHeight", "STADIUM", 20.0f, 0.0f, 0.5f, false },
                       FitCase { "FloorAtOneTenth", "CRUSHED", 20.0f, 0.0f, 0.001f, true },
                       FitCase { "KernedWidthDecides", "LAYOUT", 20.0f, 0.5f, 1.0f, true },
                       FitCase { "NegativeKerningIsIgnored", "LAYOUT", 20.0f, -0.3f, 1.0f, true },
                       FitCase { "SpacesAtTheEndsCount", "  AB  ", 20.0f, 0.0f, 0.95f, false }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (FittedText, HalfTheAreaOfTheMeasuredWidthGivesHalfTheHeight)
{
    const auto width = measuredWidth ("POLICE", 20.0f, true, 0.0f);

    juce::Image image (juce::Image::ARGB, 200, 60, true);
    juce::Graphics g (image);
    drawTextShrunkToFit (g, "POLICE", { 0.0f, 0.0f, width / 2.0f, 40.0f }, 20.0f, true, juce::Justification::centred, 0.0f);

    EXPECT_NEAR (g.getCurrentFont().getHeight(), 10.0f, 1.0e-4f);
}

TEST (FittedText, SpacesAtTheEndsMakeTheLineWider)
{
    EXPECT_GT (measuredWidth ("  AB  ", 20.0f, false, 0.0f), measuredWidth ("AB", 20.0f, false, 0.0f) + 1.0f);
}

struct NothingCase
{
    const char* name;
    const char* text;
    juce::Rectangle<float> area;
};

class FittedTextDrawsNothing  : public ::testing::TestWithParam<NothingCase> {};

TEST_P (FittedTextDrawsNothing, AndLeavesTheFontAlone)
{
    const auto& c = GetParam();
    juce::Image image (juce::Image::ARGB, 100, 50, true);
    juce::Graphics g (image);
    g.setColour (Palette::ink);
    // A 33-unit italic font differs from anything the routine would choose, so a changed height or
    // lost italic shows it set a font before giving up.
    g.setFont (juce::Font (33.0f, juce::Font::italic));

    drawTextShrunkToFit (g, c.text, c.area, 20.0f, true, juce::Justification::centred, 0.1f);

    EXPECT_FLOAT_EQ (g.getCurrentFont().getHeight(), 33.0f);
    EXPECT_TRUE (g.getCurrentFont().isItalic());
    EXPECT_FALSE (anyPixelDrawn (image));
}

INSTANTIATE_TEST_SUITE_P (Cases, FittedTextDrawsNothing,
    ::testing::Values (NothingCase { "EmptyText", "", { 0.0f, 0.0f, 100.0f, 50.0f } },
                       NothingCase { "ZeroWidth", "MIX", { 0.0f, 0.0f, 0.0f, 50.0f } },
                       NothingCase { "ZeroHeight", "MIX", { 0.0f, 0.0f, 100.0f, 0.0f } },
                       NothingCase { "NegativeWidth", "MIX", { 50.0f, 0.0f, -10.0f, 50.0f } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (FittedText, DrawsTheLineInTheCurrentColour)
{
    juce::Image image (juce::Image::ARGB, 100, 40, true);
    juce::Graphics g (image);
    g.setColour (Palette::accent);
    drawTextShrunkToFit (g, "MIX", { 0.0f, 0.0f, 100.0f, 40.0f }, 30.0f, true, juce::Justification::centred, 0.0f);

    auto found = false;

    // Looks for one pixel exactly in the accent colour; bold text at height 30 should fully cover
    // some pixels.
    for (int y = 0; y < 40 && ! found; ++y)
        for (int x = 0; x < 100 && ! found; ++x)
            found = image.getPixelAt (x, y) == Palette::accent;

    EXPECT_TRUE (found);
}

//==============================================================================
TEST (Palette, HoldsTheFiveColoursAndTheirDerivedShades)
{
    // The base colours are pinned as exact ARGB values, so a change to any of them fails here
    // first.
    EXPECT_EQ (Palette::ink.getARGB(),    0xff263238u);
    EXPECT_EQ (Palette::sage.getARGB(),   0xff9db39cu);
    EXPECT_EQ (Palette::slate.getARGB(),  0xff44606bu);
    EXPECT_EQ (Palette::cream.getARGB(),  0xffefe9d4u);
    EXPECT_EQ (Palette::accent.getARGB(), 0xffe9806au);

    // Shades the controls and the editor rely on.
    EXPECT_EQ (Palette::slate.darker (0.18f).getARGB(), 0xff39515au);
    EXPECT_EQ (Palette::sage.brighter (0.2f).getARGB(), 0xffadbfacu);
    EXPECT_EQ (Palette::slate.darker (0.4f).getARGB(), 0xff30444cu);
    // Alpha factors round to the nearest byte: 0.5 × 255 = 127.5 gives 128, 0.9 × 255 = 229.5
    // gives 230, 0.45 × 255 = 114.75 gives 115.
    EXPECT_EQ (Palette::ink.withAlpha (0.5f).getAlpha(), 128);
    EXPECT_EQ (Palette::ink.withAlpha (0.9f).getAlpha(), 230);
    EXPECT_EQ (Palette::accent.withAlpha (0.45f).getAlpha(), 115);
}
} // namespace
