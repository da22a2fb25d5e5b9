/*
 * Drives the four voice buttons on the processor's real "mode" parameter through a test window, a
 * simulated mouse and a host-side recorder. The tests check selection, hover text, host gestures,
 * repaints and painted colours. The VoiceButtons fixture builds one button per voice index, gives
 * each a RepaintCounter as its cached image, and pumps messages once before any test runs. A test
 * that hovers first calls forgetRepaints so the hover is not counted, then compares repaints()
 * button by button. The paint tests build a lone button outside any window and read single pixels
 * from paintToImage.
 */
#include "ControlTestKit.h"

#include "editor/controls/ModeButton.h"
#include "editor/controls/Palette.h"
#include "engine/KlammorAudioProcessor.h"

#include <array>

namespace
{
using namespace ControlTests;
using Klammor::UI::ModeButton;
using Klammor::UI::Palette;

/** Counts the repaint requests of the component it is attached to. A component hands
    every repaint() to its cached image first, so this sees each one as it is made,
    independent of when the window system gets round to painting.
*/
struct RepaintCounter  : public juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // Both invalidate paths add one and report success, so a whole-component repaint and a partial
    // one each count as one request.
    bool invalidateAll() override                           { ++requests; return true; }
    bool invalidate (const juce::Rectangle<int>&) override  { ++requests; return true; }
    void releaseResources() override {}

    // Set back to zero by forgetRepaints and read only through repaints().
    int requests = 0;
};

/** The four voice buttons in a row, with gaps, on the real "mode" parameter. */
class VoiceButtons  : public ::testing::Test
{
protected:
    VoiceButtons()
    {
        // Button i spans x = 10 + 110 i to 110 + 110 i, with 10 px gaps, so the fourth ends at 440
        // inside the 460-wide window and a move to one button never lands on its neighbour.
        for (int i = 0; i < 4; ++i)
        {
            buttons[(size_t) i] = std::make_unique<ModeButton> (mode, i, info);
            window.add (*buttons[(size_t) i], { 10 + i * 110, 20, 100, 40 });

            // The raw pointer is taken with get() before release() hands ownership to the button,
            // so counts stay readable afterwards.
            auto counter = std::make_unique<RepaintCounter>();
            counters[(size_t) i] = counter.get();
            buttons[(size_t) i]->setCachedComponentImage (counter.release());
        }

        // Handles the messages queued by adding the buttons before any test starts.
        pumpMessages();
    }

    ModeButton& button (int i)   { return *buttons[(size_t) i]; }

    void forgetRepaints()
    {
        for (auto* c : counters)
            c->requests = 0;
    }

    std::array<int, 4> repaints() const
    {
        return { counters[0]->requests, counters[1]->requests, counters[2]->requests, counters[3]->requests };
    }

    // Counts buttons whose selected flag is set; every test that changes the voice expects exactly
    // one.
    int selectedCount() const
    {
        auto n = 0;

        for (auto& b : buttons)
            n += b->selected ? 1 : 0;

        return n;
    }

    KlammorAudioProcessor processor;
    // Members are built in declaration order, so processor exists before this lookup; the buttons
    // are made in the constructor body, after every member including host and mouse.
    juce::RangedAudioParameter& mode = *processor.parameters.getParameter ("mode");
    TestWindow window { 460, 80 };
    RecordingInfoListener info;
    std::array<std::unique_ptr<ModeButton>, 4> buttons;
    std::array<RepaintCounter*, 4> counters {};
    // Records the begin, value and end calls the host receives for mode.
    HostSide host { mode };
    Mouse mouse { window };
    // Centre of a 100 x 40 button in the button's own coordinates.
    const juce::Point<float> middle { 50.0f, 20.0f };
};

TEST_F (VoiceButtons, StartWithTheCurrentVoiceSelected)
{
    // The processor's starting mode value selects voice 0.
    EXPECT_TRUE (button (0).selected);
    EXPECT_EQ (selectedCount(), 1);

    // Destroys the fixture's buttons first, so the check concerns only a button built after the
    // value already reads 2; selection must come from the value at construction, not only from
    // later changes.
    buttons = {};
    setPlain (mode, 2.0f);

    ModeButton third (mode, 2, info);
    EXPECT_TRUE (third.selected);
}

struct HoverCase
{
    int index;
    const char* name;
    const char* description;
};

class VoiceButtonHover  : public VoiceButtons, public ::testing::WithParamInterface<HoverCase> {};

TEST_P (VoiceButtonHover, ShowsTheVoiceAndHowToSwitch)
{
    // Hover sets the voice name as title, an empty value and the description plus a fixed switch
    // hint; leaving clears the line.
    const auto& c = GetParam();

    mouse.moveTo (button (c.index), middle);
    EXPECT_TRUE (button (c.index).hovered);
    EXPECT_EQ (info.last().title, c.name);
    EXPECT_EQ (info.last().value, "");
    EXPECT_EQ (info.last().help, juce::String (c.description) + "\nClick to switch voice (it glides, no clicks)");

    mouse.leave();
    EXPECT_FALSE (button (c.index).hovered);
    EXPECT_TRUE (info.last().cleared);
    // Hovering and leaving send the host nothing.
    EXPECT_EQ (host.values, 0);
}

// The name generator reports each instance under its voice name.
INSTANTIATE_TEST_SUITE_P (Voices, VoiceButtonHover,
    ::testing::Values (HoverCase { 0, "CLASSIC", "Standard bullhorn. Tight mids, gritty horn resonance." },
                       HoverCase { 1, "POLICE", "Narrow and metallic, with a short horn echo." },
                       HoverCase { 2, "STADIUM", "Wider and softer, with slap echo and room." },
                       HoverCase { 3, "CRUSHED", "Broken lo-fi horn: bit and sample-rate crushing." }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (VoiceButtons, PressSelectsAsOneGestureAndRepaintsOnlyTheTwoThatChange)
{
    // Hovering before forgetRepaints keeps button 2's hover repaint out of the later count.
    mouse.moveTo (button (2), middle);
    forgetRepaints();
    // Stored so the test can show the press adds no help-line calls.
    const auto callsBefore = info.calls.size();

    mouse.press (button (2), middle);

    // A single press sets the value and both opens and closes a gesture, before any release.
    EXPECT_FLOAT_EQ (plainValue (mode), 2.0f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.values, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_TRUE (button (2).selected);
    EXPECT_FALSE (button (0).selected);
    EXPECT_EQ (selectedCount(), 1);
    EXPECT_EQ (info.calls.size(), callsBefore);

    // Only the old selection (button 0) and the new one (button 2) repaint, once each; 1 and 3
    // stay at zero.
    EXPECT_EQ (repaints(), (std::array<int, 4> { 1, 0, 1, 0 }));

    mouse.release (button (2), middle);
}

TEST_F (VoiceButtons, PressOnTheSelectedVoiceSendsAndRepaintsNothing)
{
    mouse.moveTo (button (0), middle);
    forgetRepaints();

    // A full press and release on the voice already chosen.
    mouse.click (button (0), middle);

    EXPECT_EQ (host.begins + host.values + host.ends, 0);
    EXPECT_EQ (repaints(), (std::array<int, 4> { 0, 0, 0, 0 }));
}

class VoiceButtonPress  : public VoiceButtons, public ::testing::WithParamInterface<int> {};

TEST_P (VoiceButtonPress, AnyButtonWithAnyModifierSelects)
{
    // GetParam is a mask of mouse-button and modifier flags.
    mouse.press (button (3), middle, GetParam());
    EXPECT_FLOAT_EQ (plainValue (mode), 3.0f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.ends, 1);
    mouse.release (button (3), middle);
}

// Each mouse button alone, plus two combinations mixing buttons with modifiers.
INSTANTIATE_TEST_SUITE_P (Buttons, VoiceButtonPress,
    ::testing::Values ((int) Mouse::left, (int) Mouse::right, (int) Mouse::middle,
                       (int) (Mouse::left | Mouse::ctrl | Mouse::alt), (int) (Mouse::right | Mouse::shift)));

TEST_F (VoiceButtons, DoubleClickSelectsOnce)
{
    // The second click lands on a button that is already selected, which sends nothing, so exactly
    // one gesture results.
    mouse.doubleClick (button (1), middle);
    EXPECT_FLOAT_EQ (plainValue (mode), 1.0f);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.values, 1);
}

TEST_F (VoiceButtons, AutomationMovesTheSelectionWithoutTouchingTheHelpLine)
{
    mouse.moveTo (button (1), middle);
    forgetRepaints();
    const auto callsBefore = info.calls.size();

    // Changes the value from the host side, with no mouse involved.
    setPlain (mode, 3.0f);

    EXPECT_TRUE (button (3).selected);
    EXPECT_EQ (selectedCount(), 1);
    EXPECT_EQ (info.calls.size(), callsBefore);

    // Only the old selection 0 and the new 3 repaint; button 1, though hovered, repaints nothing,
    // and the help line is left as it was.
    EXPECT_EQ (repaints(), (std::array<int, 4> { 1, 0, 0, 1 }));
}

//==============================================================================
struct FillCase
{
    const char* name;
    bool selected;
    bool hovered;
    bool mini;
    juce::Colour expected;
};

class VoiceButtonFill  : public ::testing::TestWithParam<FillCase> {};

TEST_P (VoiceButtonFill, PaintsThePlateTheSelectionAndTheHoverWash)
{
    const auto& c = GetParam();
    KlammorAudioProcessor processor;
    auto& mode = *processor.parameters.getParameter ("mode");
    RecordingInfoListener info;

    setPlain (mode, c.selected ? 1.0f : 0.0f);
    // Voice 1 is selected when mode is 1 and not when it is 0; hovered and mini are set directly,
    // with no mouse.
    ModeButton button (mode, 1, info);
    button.setBounds (0, 0, 120, 40);
    button.hovered = c.hovered;
    button.mini = c.mini;

    // Inside the box, clear of the outline and of the centred name.
    const auto image = paintToImage (button);
    EXPECT_TRUE (coloursMatch (image.getPixelAt (8, 20), c.expected));
}

// A full-size idle button has no plate, so the sample is transparent; a mini button shows a cream
// plate under the hover wash; a selected button shows accent whether hovered or not.
INSTANTIATE_TEST_SUITE_P (States, VoiceButtonFill,
    ::testing::Values (FillCase { "Idle", false, false, false, juce::Colours::transparentBlack },
                       FillCase { "Hovered", false, true, false, Palette::ink.withAlpha (0.12f) },
                       FillCase { "Selected", true, false, false, Palette::accent },
                       FillCase { "SelectedAndHovered", true, true, false, Palette::accent },
                       FillCase { "MiniIdle", false, false, true, Palette::cream },
                       FillCase { "MiniHovered", false, true, true, over (Palette::cream, Palette::ink.withAlpha (0.12f)) },
                       FillCase { "MiniSelected", true, false, true, Palette::accent }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (VoiceButtonText, SelectedNameIsInkAndTheOthersDarkenedSlate)
{
    KlammorAudioProcessor processor;
    auto& mode = *processor.parameters.getParameter ("mode");
    RecordingInfoListener info;
    ModeButton selected (mode, 0, info), unselected (mode, 1, info);
    selected.setBounds (0, 0, 120, 40);
    unselected.setBounds (0, 0, 120, 40);

    // Uses exact pixel equality, not coloursMatch, so at least one text pixel must carry the
    // colour unblended.
    const auto containsColour = [] (const juce::Image& image, juce::Colour colour)
    {
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == colour)
                    return true;

        return false;
    };

    const auto darkSlate = juce::Colour (48, 68, 76);
    EXPECT_TRUE (containsColour (paintToImage (selected), Palette::ink));
    EXPECT_TRUE (containsColour (paintToImage (unselected), darkSlate));
    // Ink must appear at no pixel of an unselected button.
    EXPECT_FALSE (containsColour (paintToImage (unselected), Palette::ink));
}
} // namespace
