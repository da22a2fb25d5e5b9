/*
 * Tests the about overlay's card: the CardLayout that computeLayout derives from the overlay's
 * size, the painted result, its buttons' texts and colours, and how the card behaves once shown
 * over a window. Layout tests size a bare overlay and compare its rectangles with fractions of the
 * window or of the card's height, switching to a compact card below 320 px. The AboutCardShown
 * fixture fills a window with a focused overlay and drives keys and clicks into it. Launch tests
 * click the link and the support button while RecordingBrowser records each launch, so its
 * arguments and process state can be checked.
 */
#include "ControlTestKit.h"
#include "common/RecordingBrowser.h"

#include "editor/controls/AboutOverlay.h"
#include "editor/controls/Palette.h"

namespace
{
using namespace ControlTests;
using Klammor::UI::AboutOverlay;
using Klammor::UI::Palette;
using KlammorTest::RecordingBrowser;

using Layout = AboutOverlay::CardLayout;

// Gathers every rectangle of a layout, the fixed ones and each tip, so the size checks cover them
// all in one loop.
std::vector<juce::Rectangle<float>> allRectangles (const Layout& l)
{
    std::vector<juce::Rectangle<float>> r { l.card, l.tileStrip, l.title, l.version, l.tagline, l.tipsHeading,
                                            l.madeBy, l.credit, l.siteLink, l.supportButton, l.closeButton };
    r.insert (r.end(), l.tips.begin(), l.tips.end());
    return r;
}

// Builds a throwaway overlay only to size it and compute its layout; the layout is returned by
// value, so it outlives the overlay.
Layout layoutAt (int width, int height)
{
    AboutOverlay overlay;
    overlay.setSize (width, height);
    return overlay.computeLayout();
}

TEST (AboutCardLayout, CompactBelow320PixelsHighNormalFrom320)
{
    // 319 and 320 px high straddle the switch from the compact to the normal card.
    const auto compact = layoutAt (500, 319);
    const auto normal = layoutAt (500, 320);

    EXPECT_TRUE (compact.compact);
    EXPECT_FALSE (normal.compact);

    // Compact: no tips, no heading, no credit.
    EXPECT_TRUE (compact.tipsHeading.isEmpty());
    EXPECT_TRUE (compact.credit.isEmpty());

    for (auto& tip : compact.tips)
        EXPECT_TRUE (tip.isEmpty());

    EXPECT_FALSE (normal.tipsHeading.isEmpty());
    EXPECT_FALSE (normal.credit.isEmpty());

    for (auto& tip : normal.tips)
        EXPECT_FALSE (tip.isEmpty());

    // Normal: 74 % x 82 % centred; compact: 3 % and 5 % margins.
    EXPECT_NEAR (normal.card.getX(), 65.0f, 1.0e-4f);
    EXPECT_NEAR (normal.card.getY(), 28.8f, 1.0e-4f);
    EXPECT_NEAR (normal.card.getWidth(), 370.0f, 1.0e-3f);
    EXPECT_NEAR (normal.card.getHeight(), 262.4f, 1.0e-3f);
    // Compact at 500 x 319: a margin of 0.03 x 500 = 15 leaves 470 wide; a margin of 0.05 x 319 =
    // 15.95 leaves 319 - 31.9 = 287.1 high.
    EXPECT_NEAR (compact.card.getX(), 15.0f, 1.0e-4f);
    EXPECT_NEAR (compact.card.getY(), 15.95f, 1.0e-4f);
    EXPECT_NEAR (compact.card.getWidth(), 470.0f, 1.0e-3f);
    EXPECT_NEAR (compact.card.getHeight(), 287.1f, 1.0e-3f);
    // The scale is the card's height over 430, here 262.4 / 430, about 0.61.
    EXPECT_FLOAT_EQ (normal.scale, 262.4f / 430.0f);
}

TEST (AboutCardLayout, RowsSplitAsTheCardPrescribes)
{
    // 500 px high gives the normal card, so e = 0.82 x 500 = 410: a tile strip 14.35 px high and a
    // title 53.3 px high.
    const auto l = layoutAt (800, 500);
    const auto e = l.card.getHeight();

    EXPECT_FLOAT_EQ (l.tileStrip.getHeight(), 0.035f * e);
    EXPECT_FLOAT_EQ (l.title.getHeight(), 0.13f * e);
    // The version takes a quarter of the title row, and the site link 45 % of the made-by row.
    EXPECT_NEAR (l.version.getWidth(), 0.25f * (l.title.getWidth() + l.version.getWidth()), 1.0e-3f);
    EXPECT_NEAR (l.siteLink.getWidth(), 0.45f * (l.madeBy.getWidth() + l.siteLink.getWidth()), 1.0e-3f);
    EXPECT_LT (l.supportButton.getRight(), l.closeButton.getX());
    EXPECT_FLOAT_EQ (l.closeButton.getRight(), l.siteLink.getRight());
    // The credit starts right under the support button, and each tip right under the one before,
    // with no gaps.
    EXPECT_FLOAT_EQ (l.credit.getY(), l.supportButton.getBottom());

    for (size_t i = 1; i < l.tips.size(); ++i)
        EXPECT_FLOAT_EQ (l.tips[i].getY(), l.tips[i - 1].getBottom());
}

class AboutCardSizes  : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P (AboutCardSizes, NoRectangleEverGetsANegativeSize)
{
    // Degenerate sizes may collapse rectangles to nothing, but none may ever turn negative.
    const auto [w, h] = GetParam();
    AboutOverlay overlay;
    overlay.setSize (w, h);

    for (const auto& r : allRectangles (overlay.computeLayout()))
    {
        EXPECT_GE (r.getWidth(), 0.0f) << r.toString();
        EXPECT_GE (r.getHeight(), 0.0f) << r.toString();
    }

    // The child buttons are placed from the layout, so their bounds are checked as well.
    for (auto* child : { (juce::Component*) &overlay.supportButton, (juce::Component*) &overlay.closeButton, (juce::Component*) &overlay.siteLink })
    {
        EXPECT_GE (child->getWidth(), 0);
        EXPECT_GE (child->getHeight(), 0);
    }

    // Painting the smallest cards must work too.
    paintToImage (overlay);
}

// Runs from zero and one pixel through extreme aspect ratios and a size just below the compact
// threshold up to a large window.
INSTANTIATE_TEST_SUITE_P (Sizes, AboutCardSizes,
    ::testing::Values (std::make_pair (0, 0), std::make_pair (1, 1), std::make_pair (12, 7), std::make_pair (60, 30),
                       std::make_pair (900, 40), std::make_pair (40, 900), std::make_pair (480, 319), std::make_pair (1600, 1000)));

TEST (AboutCardLook, DimsTheEditorAndAlternatesTheTiles)
{
    AboutOverlay overlay;
    overlay.setSize (800, 500);
    const auto l = overlay.computeLayout();
    const auto image = paintToImage (overlay);
    const auto s = l.tileStrip.getHeight();
    // Tiles are squares as wide as the strip is high, so tile i centres at x + (i + 0.5) s; the
    // row is sampled three quarters of the way down the strip.
    const auto tileCentreY = juce::roundToInt (l.tileStrip.getY() + 0.75f * s);
    const auto tileX = [&l, s] (int i) { return juce::roundToInt (l.tileStrip.getX() + ((float) i + 0.5f) * s); };

    // At 800 x 500 the card starts at x = 0.13 x 800 = 104, so (5, 5) shows the backdrop laid over
    // the editor.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (5, 5), juce::Colour (0xd0101619)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (tileX (0), tileCentreY), Palette::slate));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (tileX (1), tileCentreY), Palette::sage));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (tileX (2), tileCentreY), Palette::slate));

    // Between the tagline and the tips heading: the bare card.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (juce::roundToInt (l.card.getCentreX()),
                                                 juce::roundToInt (l.tagline.getBottom() + 0.01f * l.card.getHeight())),
                               Palette::cream));

    // Outside the card's rounded top-left corner, the backdrop shows.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (juce::roundToInt (l.card.getX()) + 1, juce::roundToInt (l.card.getY()) + 1),
                               juce::Colour (0xd0101619)));
}

TEST (AboutCardLook, ButtonsAndLinkCarryTheirTextsAndColours)
{
    AboutOverlay overlay;
    // No size is set: texts and colours are already in place right after construction.
    EXPECT_EQ (overlay.supportButton.getButtonText(), KLAMMOR_DONATION_SERVICE);
    EXPECT_EQ (overlay.closeButton.getButtonText(), "Close");
    // The link's caption is only the home page's domain, while its target and tooltip are the full
    // address.
    EXPECT_EQ (overlay.siteLink.getButtonText(), juce::URL (KLAMMOR_HOME_PAGE).getDomain());
    EXPECT_EQ (overlay.siteLink.getURL().toString (false), KLAMMOR_HOME_PAGE);
    EXPECT_EQ (overlay.siteLink.getTooltip(), KLAMMOR_HOME_PAGE);
    EXPECT_EQ (overlay.supportButton.findColour (juce::TextButton::buttonColourId), Palette::accent);
    EXPECT_EQ (overlay.closeButton.findColour (juce::TextButton::buttonColourId), Palette::sage);
    EXPECT_EQ (overlay.siteLink.findColour (juce::HyperlinkButton::textColourId), Palette::slate.darker (0.2f));
    // A shown card can take keys only because it wants focus, as the key test below needs.
    EXPECT_TRUE (overlay.getWantsKeyboardFocus());
}

//==============================================================================
/** The card laid over a whole window, shown the way the editor shows it. */
class AboutCardShown  : public ::testing::Test
{
protected:
    AboutCardShown()
    {
        // Covers the whole 600 x 400 window, so the card is 0.74 x 600 = 444 by 0.82 x 400 = 328,
        // at (78, 36).
        window.add (overlay, { 0, 0, 600, 400 });
        overlay.toFront (true);
        // The key test asserts that the overlay holds focus before it types anything.
        overlay.grabKeyboardFocus();
        pumpMessages();
    }

    TestWindow window { 600, 400 };
    AboutOverlay overlay;
    Mouse mouse { window };
};

TEST_F (AboutCardShown, PlainEscapeHidesAndEveryKeyIsConsumed)
{
    ASSERT_TRUE (overlay.hasKeyboardFocus (false));

    // Escape with any modifier is consumed but leaves the card shown.
    for (auto mods : { juce::ModifierKeys::shiftModifier, juce::ModifierKeys::ctrlModifier, juce::ModifierKeys::altModifier })
    {
        EXPECT_TRUE (typeKey (window, juce::KeyPress (juce::KeyPress::escapeKey, mods, 0)));
        EXPECT_TRUE (overlay.isVisible());
    }

    EXPECT_TRUE (typeKey (window, juce::KeyPress ('a', 0, 'a')));
    EXPECT_TRUE (typeKey (window, juce::KeyPress (juce::KeyPress::spaceKey)));
    EXPECT_TRUE (overlay.isVisible());
    // No key reached the window itself: the overlay consumes all of them.
    EXPECT_EQ (window.keysReceived, 0);

    // Only a plain escape hides the card.
    EXPECT_TRUE (typeKey (window, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (AboutCardShown, BackdropClickHidesClickOnTheCardDoesNot)
{
    const auto l = overlay.computeLayout();

    // On the card, in the gap between the two buttons.
    const juce::Point<float> between { (l.supportButton.getRight() + l.closeButton.getX()) / 2.0f, l.closeButton.getCentreY() };
    // Both clicks land on the card, the first in the gap where no button is, so neither hides it.
    mouse.click (overlay, between);
    mouse.click (overlay, l.tagline.getCentre());
    EXPECT_TRUE (overlay.isVisible());

    // (5, 5) lies outside the card at (78, 36), on the backdrop.
    mouse.click (overlay, { 5.0f, 5.0f });
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (AboutCardShown, CloseButtonHides)
{
    // Clicked at the button's own centre, in its local coordinates.
    mouse.click (overlay.closeButton, overlay.closeButton.getLocalBounds().getCentre().toFloat());
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (AboutCardShown, LinkFontFollowsTheMadeByLine)
{
    const auto check = [this] (int height, float k)
    {
        overlay.setSize (600, height);
        const auto l = overlay.computeLayout();
        const auto e = l.card.getHeight();
        // The link's bounds must equal its layout rectangle rounded to whole pixels.
        EXPECT_EQ (overlay.siteLink.getBounds(), l.siteLink.toNearestInt());

        // Drawn right-aligned at 0.05 x the card's height (x 1.7 compact): measure
        // its text's right edge against the link's.
        const auto image = paintToImage (overlay.siteLink);
        auto rightmost = -1;

        // Scans columns from the right and stops at the first one holding any painted pixel.
        for (int x = image.getWidth(); --x >= 0 && rightmost < 0;)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    rightmost = x;
                    break;
                }

        // Right-aligned text must reach within 8 px of the link's right edge.
        EXPECT_GT (rightmost, image.getWidth() - 8) << "k " << k << ", height " << 0.05f * e * k;
    };

    // At 400 high e = 328, so the font is 0.05 x 328 = 16.4; 300 high is compact, e = 300 - 2 x 15
    // = 270, so the font is 0.05 x 270 x 1.7 = 22.95.
    check (400, 1.0f);
    check (300, 1.7f);
}
TEST_F (AboutCardShown, LinkAndSupportButtonHandTheirExactAddressesToTheLauncher)
{
    const struct { juce::Button* button; const char* address; } cases[] =
    {
        { &overlay.siteLink,      KLAMMOR_HOME_PAGE },
        { &overlay.supportButton, KLAMMOR_DONATION_PAGE },
    };

    for (const auto& c : cases)
    {
        // A fresh recorder for each case, so each sees only the launch its own click starts.
        RecordingBrowser browser;
        mouse.click (*c.button, c.button->getLocalBounds().getCentre().toFloat());

        const auto calls = browser.waitForCalls();
        // Exactly one launch per click, with the exact address as its only argument.
        ASSERT_EQ (calls.size(), 1u) << c.address;

        const auto& call = calls.front();
        EXPECT_EQ (call.arguments.size(), 1) << call.arguments.joinIntoString ("|");
        EXPECT_EQ (call.arguments[0], c.address);
        EXPECT_NE (call.parentPid, (int) getpid()) << c.address << ": the launcher is a child of the host";
        EXPECT_NE (call.session, (int) getsid (0)) << c.address << ": the launcher is in the host's session";
        EXPECT_TRUE (RecordingBrowser::leftNothingToCollect (call.pid)) << c.address << ": the launcher was left behind as a zombie";
        // Launching an address leaves the card shown.
        EXPECT_TRUE (overlay.isVisible());
    }
}
} // namespace
