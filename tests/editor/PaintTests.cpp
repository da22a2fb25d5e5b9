// The help line's texts and what the editor paints under its children.

#include "EditorFixture.h"
#include "editor/controls/Palette.h"

namespace
{
using EditorTesting::EditorTest;
using Klammor::UI::Palette;

// The second help line whenever no report is shown; the first table row and every clearInfo check
// expect it, so a new default hint must be copied here.
const juce::String defaultSecond { "Double-click a knob to type a value  |  Alt-click resets  |  Drag the corner to resize" };

// One table row: the three strings given to showInfo, and the title and two help lines the editor
// must then show.
struct HelpCase
{
    const char* title;
    const char* value;
    const char* help;
    const char* expectTitle;
    const char* expectFirst;
    const char* expectSecond;
};

class HelpLineTest : public EditorTest,
                     public ::testing::WithParamInterface<HelpCase>
{
};

TEST_P (HelpLineTest, ShowsTheReportOrTheDefaults)
{
    const auto& c = GetParam();
    auto& e = open();
    e.showInfo (c.title, c.value, c.help);

    EXPECT_EQ (e.titleText(), c.expectTitle);
    EXPECT_EQ (e.firstHelpLine(), c.expectFirst);
    EXPECT_EQ (e.secondHelpLine(), c.expectSecond);

    e.clearInfo();
    EXPECT_EQ (e.titleText(), "KLAMMOR");
    EXPECT_EQ (e.firstHelpLine(), "Hover any control to see what it does");
    EXPECT_EQ (e.secondHelpLine(), defaultSecond);
}

// The rows trace the rules. An empty title falls back to "KLAMMOR" even when a value is given.
// Title and value are joined by three spaces only when both are set. Help splits at its first
// newline only, so "one\ntwo\nthree" leaves "two\nthree" as the second line. A leading newline
// gives an empty first line, and help without a newline empties the second.
INSTANTIATE_TEST_SUITE_P (Editor, HelpLineTest, ::testing::Values (
    HelpCase { "", "", "", "KLAMMOR", "Hover any control to see what it does",
               "Double-click a knob to type a value  |  Alt-click resets  |  Drag the corner to resize" },
    HelpCase { "DRIVE", "45 %", "Push\nDrag", "DRIVE   45 %", "Push", "Drag" },
    HelpCase { "DRIVE", "", "One line only", "DRIVE", "One line only", "" },
    HelpCase { "", "45 %", "Help\nHint", "KLAMMOR", "Help", "Hint" },
    HelpCase { "UPDATE", "v0.3.2", "\nClick", "UPDATE   v0.3.2", "", "Click" },
    HelpCase { "A", "", "one\ntwo\nthree", "A", "one", "two\nthree" }));

//==============================================================================
// Pixels of the editor's own layer, children left out.

bool closeTo (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    // Only red, green and blue are compared, so alpha is ignored; a tolerance of 0 asks for an
    // exact match.
    return std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

// Counts the pixels of area that test accepts; area must lie inside the image.
int countPixels (const juce::Image& image, juce::Rectangle<int> area, std::function<bool (juce::Colour)> test)
{
    int n = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += test (image.getPixelAt (x, y)) ? 1 : 0;

    return n;
}

// With the picture cleared, resized must leave no scaled picture, and paint fills with slate,
// checked exactly at two distant points.
TEST_F (EditorTest, FullLayoutWithoutItsPictureFallsBackToSlate)
{
    auto& e = open();
    e.background = {};
    e.resized();
    EXPECT_FALSE (e.scaledBackground.isValid());

    const auto image = paintEditor (e);
    EXPECT_TRUE (closeTo (image.getPixelAt (5, 5), Palette::slate, 0));
    EXPECT_TRUE (closeTo (image.getPixelAt (300, 450), Palette::slate, 0));

    // The help box and the captions are still painted over it.
    const auto help = (e.geometry.helpBounds * e.scale).toNearestInt();
    // The help box is a translucent dark fill over slate, so the expected colour is slate overlaid
    // with it, sampled 4 pixels inside the box's left edge.
    EXPECT_TRUE (closeTo (image.getPixelAt (help.getX() + 4, help.getCentreY()), Palette::slate.overlaidWith (juce::Colour (0xe6232f35))));
    const auto creamish = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 200; };
    // Captions are counted rather than matched: more than 20 light pixels, with red and green
    // above 200, in this strip show text was drawn.
    EXPECT_GT (countPixels (image, { 440, 390, 100, 22 }, creamish), 20);
}

TEST_F (EditorTest, FullLayoutDrawsItsPictureAtTheWindowsSize)
{
    auto& e = open();
    ASSERT_TRUE (e.background.isValid());
    EXPECT_EQ (e.background.getWidth(), 1600);
    EXPECT_EQ (e.background.getHeight(), 1000);
    EXPECT_EQ (e.scaledBackground.getBounds(), e.getLocalBounds());

    const auto image = paintEditor (e);
    EXPECT_EQ (image.getPixelAt (10, 200), e.scaledBackground.getPixelAt (10, 200));
}

TEST_F (EditorTest, FullHelpBoxShowsTheSecondLineOnlyWhenThereIsOne)
{
    auto& e = open();
    const auto help = (e.geometry.helpBounds * e.scale).toNearestInt();
    // The half of the box below its middle, plus 2 pixels, inset by 10 and 2, holds only the
    // second line. It has sage text with the default hint and none after a one-line help.
    const auto lowerHalf = help.withTrimmedTop (help.getHeight() / 2 + 2).reduced (10, 2);
    // Sage text means green above 120 and at least 9 above red.
    const auto sageText = [] (juce::Colour c) { return c.getGreen() > 120 && c.getGreen() > c.getRed() + 8; };

    EXPECT_GT (countPixels (paintEditor (e), lowerHalf, sageText), 30);

    e.showInfo ("DRIVE", "45 %", "No hint here");
    EXPECT_EQ (countPixels (paintEditor (e), lowerHalf, sageText), 0);
}

// Unlike the full layout, the count covers the whole help box and must be zero, so the sage second
// line appears nowhere in it.
TEST_F (EditorTest, MiniHelpBoxShowsOnlyTheFirstLine)
{
    state().setProperty ("layout", "mini", nullptr);
    auto& e = open();
    e.showInfo ("X", "", "first\nsecond line that must not be drawn");

    const auto help = (e.geometry.helpBounds * e.scale).toNearestInt();
    const auto sageText = [] (juce::Colour c) { return c.getGreen() > 120 && c.getGreen() > c.getRed() + 8; };
    EXPECT_EQ (countPixels (paintEditor (e), help, sageText), 0);
}

TEST_F (EditorTest, MiniLayoutPaintsTheTileFrameAndTheTitlePlate)
{
    state().setProperty ("layout", "mini", nullptr);
    auto& e = open();
    const auto image = paintEditor (e);

    // 44 columns of tiles at the default width: the first sage, the next blue.
    const auto tile = 480.0f / 44.0f;
    // At the default mini width of 480, each tile is 480 / 44 ≈ 10.9 pixels, so x = 5 and x = 16
    // sample the centres of the first two tiles of the top row.
    EXPECT_TRUE (closeTo (image.getPixelAt (juce::roundToInt (tile * 0.5f), 5), Palette::sage));
    EXPECT_TRUE (closeTo (image.getPixelAt (juce::roundToInt (tile * 1.5f), 5), juce::Colour (0xff58788c)));
    // Inside the frame the background is slate darkened by 0.18, checked exactly; (35, 30) falls
    // on the cream title plate.
    EXPECT_TRUE (closeTo (image.getPixelAt (20, 100), Palette::slate.darker (0.18f), 0));
    EXPECT_TRUE (closeTo (image.getPixelAt (35, 30), Palette::cream));
}

struct OutlineCase { int width; float expectCoverageOfSecondColumn; };

class MiniOutlineTest : public EditorTest,
                        public ::testing::WithParamInterface<OutlineCase>
{
};

TEST_P (MiniOutlineTest, OuterOutlineIsTwiceTheScaleButAtLeastOnePixel)
{
    // At width 360 (scale 0.375) the outline is 1 pixel: the second column shows the bare
    // tile. At 720 (scale 0.75) it is 1.5 pixels: the second column is half covered.
    const auto& c = GetParam();
    state().setProperty ("layout", "mini", nullptr);
    // The width is set before open(), and the assert confirms the editor took it, since each
    // coverage figure holds only at its width.
    state().setProperty ("uiWMini", c.width, nullptr);
    auto& e = open();
    ASSERT_EQ (e.getWidth(), c.width);

    const auto image = paintEditor (e);
    const auto y = e.getHeight() / 2;
    const auto ink = Palette::ink.withAlpha (0.8f);
    const auto tileUnderOutline = image.getPixelAt (4, y);   // inside the first tile, clear of both outlines
    // Column 0 lies wholly under the outline, so it is the tile overlaid with ink at its full 0.8
    // alpha. Column 1 gets that ink scaled by the expected coverage, and at width 360 that is the
    // bare tile.
    const auto expectedFirst = tileUnderOutline.overlaidWith (ink);
    const auto expectedSecond = tileUnderOutline.overlaidWith (ink.withMultipliedAlpha (c.expectCoverageOfSecondColumn));

    EXPECT_TRUE (closeTo (image.getPixelAt (0, y), expectedFirst, 4));
    EXPECT_TRUE (closeTo (image.getPixelAt (1, y), expectedSecond, 8))
        << image.getPixelAt (1, y).toDisplayString (false) << " vs " << expectedSecond.toDisplayString (false);
}

// The scale is the width over 960, so 360 gives 0.375 and 720 gives 0.75.
INSTANTIATE_TEST_SUITE_P (Editor, MiniOutlineTest, ::testing::Values (OutlineCase { 360, 0.0f },
                                                                      OutlineCase { 720, 0.5f }));
} // namespace
