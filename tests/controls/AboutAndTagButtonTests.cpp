/*
 * Exercises the about button and the tag button: what each reports to the info listener on hover,
 * when a click fires its action, and how each paints. The ClickButtons fixture puts both in a test
 * window with click counters. Mouse drives moves, presses, drags and releases through that window,
 * and RecordingInfoListener keeps every info call, so a test reads the last one or counts them.
 * The look tests paint lone buttons with paintToImage and compare pixels with Palette colours. Two
 * suites repeat a test over button-and-modifier combinations and over the about button's idle and
 * hovered states.
 */
#include "ControlTestKit.h"

#include "editor/controls/AboutButton.h"
#include "editor/controls/Palette.h"
#include "editor/controls/TagButton.h"

namespace
{
using namespace ControlTests;
using Klammor::UI::AboutButton;
using Klammor::UI::Palette;
using Klammor::UI::TagButton;

/** An about button and a tag side by side, each counting its clicks. */
class ClickButtons  : public ::testing::Test
{
protected:
    // Texts and actions are set before messages are pumped, so pending messages have run before
    // any test begins.
    ClickButtons()
    {
        // Mouse positions in the tests are local to a button: (20, 20) is the middle of the 40 x
        // 40 about button and (60, 18) the middle of the 120 x 36 tag.
        window.add (about, { 20, 20, 40, 40 });
        window.add (tag, { 100, 20, 120, 36 });

        about.onClick = [this] { ++aboutClicks; };
        tag.onClick = [this] { ++tagClicks; };
        // The title and value, not the label, are what a hover reports, as the hover test below
        // checks.
        tag.label = "LAYOUT";
        tag.title = "LAYOUT";
        tag.value = "FULL";
        tag.help = "Switch between the full and the compact layout.";
        pumpMessages();
    }

    TestWindow window { 300, 120 };
    // info must stay declared before about and tag: members are built in declaration order, and
    // each button is handed info when it is built.
    RecordingInfoListener info;
    AboutButton about { info };
    TagButton tag { info };
    Mouse mouse { window };
    int aboutClicks = 0, tagClicks = 0;
};

TEST_F (ClickButtons, AboutHoverShowsItsFixedHelp)
{
    // Entering the about button reports fixed texts, whatever is set on it: title ABOUT, no value,
    // and its help followed by the click hint.
    mouse.moveTo (about, 20.0f, 20.0f);
    EXPECT_TRUE (about.hovered);
    EXPECT_EQ (info.last().title, "ABOUT");
    EXPECT_EQ (info.last().value, "");
    EXPECT_EQ (info.last().help, "About KLAMMOR, quick tips and support links.\nClick to open");

    // Leaving clears the help line rather than keeping the last texts.
    mouse.leave();
    EXPECT_FALSE (about.hovered);
    EXPECT_TRUE (info.last().cleared);
}

TEST_F (ClickButtons, TagHoverShowsTheOwnersTextsInTwoLines)
{
    mouse.moveTo (tag, 60.0f, 18.0f);
    EXPECT_EQ (info.last().title, "LAYOUT");
    EXPECT_EQ (info.last().value, "FULL");
    EXPECT_EQ (info.last().help, "Switch between the full and the compact layout.\nClick to switch");

    // Texts are read on entering: a later change shows at the next entry.
    tag.help = {};
    tag.hint = "Click to open the download page";
    // Still the texts read on entry: changing help and hint while hovered sends nothing new.
    EXPECT_EQ (info.last().help, "Switch between the full and the compact layout.\nClick to switch");

    mouse.leave();
    mouse.moveTo (tag, 60.0f, 18.0f);
    // Help and hint are joined by a newline even when help is empty, so the line starts with it.
    EXPECT_EQ (info.last().help, "\nClick to open the download page");
}

struct ClickCase
{
    // name becomes the suffix of the test's name; buttons holds Mouse flags, possibly combined
    // with a modifier.
    const char* name;
    int buttons;
};

class ButtonClicks  : public ClickButtons, public ::testing::WithParamInterface<ClickCase> {};

TEST_P (ButtonClicks, ReleaseInsideClicksReleaseOutsideDoesNot)
{
    const auto flags = GetParam().buttons;

    mouse.click (about, { 20.0f, 20.0f }, flags);
    mouse.click (tag, { 60.0f, 18.0f }, flags);
    EXPECT_EQ (aboutClicks, 1);
    EXPECT_EQ (tagClicks, 1);

    // Dragged to x 70, past the 40-pixel width, so the release lands outside and must not count.
    mouse.press (about, { 20.0f, 20.0f }, flags);
    mouse.dragTo (about, { 70.0f, 20.0f });
    mouse.release (about, { 70.0f, 20.0f });

    mouse.press (tag, { 60.0f, 18.0f }, flags);
    // y 80 lies below the tag's 36-pixel height.
    mouse.dragTo (tag, { 60.0f, 80.0f });
    mouse.release (tag, { 60.0f, 80.0f });

    EXPECT_EQ (aboutClicks, 1);
    EXPECT_EQ (tagClicks, 1);

    // Leaving and coming back before the release still clicks.
    mouse.press (tag, { 60.0f, 18.0f }, flags);
    mouse.dragTo (tag, { 60.0f, 80.0f });
    // Back at (30, 18), inside again before the release.
    mouse.dragTo (tag, { 30.0f, 18.0f });
    mouse.release (tag, { 30.0f, 18.0f });
    EXPECT_EQ (tagClicks, 2);

    // A press alone does nothing.
    mouse.press (about, { 20.0f, 20.0f }, flags);
    // Only the release fires the action: the count moves from 1 to 2 after it.
    EXPECT_EQ (aboutClicks, 1);
    mouse.release (about, { 20.0f, 20.0f });
    EXPECT_EQ (aboutClicks, 2);
}

// Four cases, one of them a shifted left press; the lambda names each instance after its case,
// such as Left.
INSTANTIATE_TEST_SUITE_P (Buttons, ButtonClicks,
    ::testing::Values (ClickCase { "Left", Mouse::left }, ClickCase { "Right", Mouse::right },
                       ClickCase { "Middle", Mouse::middle }, ClickCase { "ShiftLeft", Mouse::left | Mouse::shift }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (ClickButtons, TagClearsTheHelpLineBeforeItsAction)
{
    auto clearedFirst = false;
    // Records whether the info line was already cleared when the action ran, which shows the order
    // of the two steps.
    tag.onClick = [this, &clearedFirst] { clearedFirst = info.last().cleared; ++tagClicks; };

    mouse.moveTo (tag, 60.0f, 18.0f);
    // The hover must have filled the line first, or a cleared flag left over from earlier would
    // prove nothing.
    ASSERT_FALSE (info.last().cleared);
    mouse.click (tag, { 60.0f, 18.0f });

    EXPECT_EQ (tagClicks, 1);
    EXPECT_TRUE (clearedFirst);
}

TEST_F (ClickButtons, AboutLeavesTheHelpLineToItsAction)
{
    mouse.moveTo (about, 20.0f, 20.0f);
    mouse.click (about, { 20.0f, 20.0f });

    EXPECT_EQ (aboutClicks, 1);
    // The hover texts are still the last call: the about button clears nothing when clicked.
    EXPECT_EQ (info.last().title, "ABOUT");
}

TEST_F (ClickButtons, EmptyActionsDoNothingOnRelease)
{
    about.onClick = nullptr;
    tag.onClick = nullptr;

    mouse.moveTo (tag, 60.0f, 18.0f);
    // With no action, the tag's click adds no info call at all, so it does not clear the line
    // either.
    const auto callsBefore = info.calls.size();
    mouse.click (tag, { 60.0f, 18.0f });
    EXPECT_EQ (info.calls.size(), callsBefore);

    mouse.moveTo (about, 20.0f, 20.0f);
    mouse.click (about, { 20.0f, 20.0f });
    EXPECT_EQ (info.last().title, "ABOUT");
}

//==============================================================================
TEST (TagButtonLook, HighlightedLooksExactlyLikeHovered)
{
    RecordingInfoListener info;
    // Three tags alike but for their state, so any pixel difference comes from highlighted versus
    // hovered.
    TagButton hovered (info), highlighted (info), idle (info);

    for (auto* t : { &hovered, &highlighted, &idle })
    {
        t->label = "UPDATE";
        t->setBounds (0, 0, 120, 36);
    }

    hovered.hovered = true;
    highlighted.highlighted = true;

    const auto lit = paintToImage (highlighted);
    const auto reference = paintToImage (hovered);

    // ASSERT stops at the first differing pixel and prints its position instead of one failure per
    // pixel.
    for (int y = 0; y < lit.getHeight(); ++y)
        for (int x = 0; x < lit.getWidth(); ++x)
            ASSERT_EQ (lit.getPixelAt (x, y), reference.getPixelAt (x, y)) << x << ", " << y;

    // Left of the caption, inside the pill.
    EXPECT_TRUE (coloursMatch (lit.getPixelAt (8, 18), Palette::accent));
    // (8, 18) lies at mid height near the left edge: accent when lit, ink at 82 % alpha when idle.
    EXPECT_TRUE (coloursMatch (paintToImage (idle).getPixelAt (8, 18), Palette::ink.withAlpha (0.82f)));
}

struct AboutLookCase
{
    const char* name;
    bool hovered;
    juce::Colour fill;
};

class AboutButtonLook  : public ::testing::TestWithParam<AboutLookCase> {};

TEST_P (AboutButtonLook, DiscRingAndLetter)
{
    RecordingInfoListener info;
    AboutButton button (info);
    button.setBounds (0, 0, 40, 40);
    button.hovered = GetParam().hovered;
    const auto image = paintToImage (button);

    // Disc 36 wide from (2, 2); its ring is 0.06 x 36 thick, inset by as much.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (10, 20), GetParam().fill));
    // (20, 4) is at the top of the ring, about 2 px thick; the looser match of 40 allows for its
    // smoothed edges.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (20, 4), Palette::cream, 40));
    // The corner lies outside the disc, so painting leaves it transparent rather than filling the
    // bounds.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (0, 0), juce::Colours::transparentBlack));
}

INSTANTIATE_TEST_SUITE_P (States, AboutButtonLook,
    ::testing::Values (AboutLookCase { "Idle", false, Palette::ink.withAlpha (0.82f) },
                       AboutLookCase { "Hovered", true, Palette::accent }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (AboutButtonLook, RingStaysVisibleAtTinySizes)
{
    RecordingInfoListener info;
    AboutButton button (info);

    // 12 px: t = 0.48, so the ring is drawn 1 px thick rather than vanishing.
    button.setBounds (0, 0, 12, 12);
    const auto image = paintToImage (button);
    auto creamish = 0;

    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            creamish += image.getPixelAt (x, y).getRed() > 150 ? 1 : 0;

    EXPECT_GT (creamish, 8);

    // Smaller than the 2 px margins: nothing breaks, nothing is drawn outside.
    for (auto size : { 0, 1, 3, 4 })
    {
        button.setBounds (0, 0, size, size);
        // The image is discarded: this loop passes as long as painting at these sizes completes.
        paintToImage (button);
    }
}
} // namespace
