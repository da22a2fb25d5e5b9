/*
 * Checks the power button on the processor's "power" parameter: its hover title and help, that
 * each press flips the value as one complete host gesture, how host-side changes reach it, and the
 * colours it paints. The fixture places an 80 x 80 button in a test window with a recording info
 * listener and a host-side gesture counter. The paint tests build a lone button and sample two
 * pixels whose positions follow from the button's radius arithmetic.
 */
#include "ControlTestKit.h"

#include "editor/controls/Palette.h"
#include "editor/controls/PowerButton.h"
#include "engine/KlammorAudioProcessor.h"

namespace
{
using namespace ControlTests;
using Klammor::UI::Palette;
using Klammor::UI::PowerButton;

// The same help text serves on and off; only the title carries the state.
const juce::String powerHelp { "Effect on/off. Off = clean signal, no clicks.\nClick to toggle" };

class PowerButtonFixture  : public ::testing::Test
{
protected:
    PowerButtonFixture()
    {
        window.add (button, { 20, 20, 80, 80 });
        pumpMessages();
    }

    // getValue is normalised to 0..1, so anything above 0.5 reads as on.
    bool powerIsOn()   { return power.getValue() > 0.5f; }

    KlammorAudioProcessor processor;
    juce::RangedAudioParameter& power = *processor.parameters.getParameter ("power");
    TestWindow window { 200, 200 };
    RecordingInfoListener info;
    PowerButton button { power, info };
    HostSide host { power };
    Mouse mouse { window };
    // Centre of the 80 x 80 button in its own coordinates.
    const juce::Point<float> centre { 40.0f, 40.0f };
};

TEST_F (PowerButtonFixture, HoverShowsTheStateWithTwoSpacesAndNoValue)
{
    mouse.moveTo (button, centre);
    EXPECT_TRUE (button.hovered);
    EXPECT_EQ (info.last().title, "POWER  ON");
    EXPECT_EQ (info.last().value, "");
    EXPECT_EQ (info.last().help, powerHelp);

    mouse.leave();
    EXPECT_FALSE (button.hovered);
    EXPECT_TRUE (info.last().cleared);

    // Turns power off from the host side; the fresh hover then picks up the new title.
    setPlain (power, 0.0f);
    mouse.moveTo (button, centre);
    EXPECT_EQ (info.last().title, "POWER  OFF");
}

TEST_F (PowerButtonFixture, PressTogglesAsOneGestureAndRetitlesTheHelpAtOnce)
{
    mouse.moveTo (button, centre);
    mouse.press (button, centre);

    // Still pressed: the title already shows the new state.
    EXPECT_FALSE (powerIsOn());
    EXPECT_FALSE (button.isOn);
    EXPECT_EQ (host.begins, 1);
    EXPECT_EQ (host.values, 1);
    EXPECT_EQ (host.ends, 1);
    EXPECT_EQ (info.last().title, "POWER  OFF");
    EXPECT_EQ (info.last().help, powerHelp);
    // Pressing does not end the hover.
    EXPECT_TRUE (button.hovered);

    mouse.release (button, centre);
    // The click turns power back on and opens a second gesture.
    mouse.click (button, centre);
    EXPECT_TRUE (powerIsOn());
    EXPECT_EQ (info.last().title, "POWER  ON");
    EXPECT_EQ (host.begins, 2);
}

class PowerButtonPress  : public PowerButtonFixture, public ::testing::WithParamInterface<int> {};

TEST_P (PowerButtonPress, EveryButtonToggles)
{
    // Two clicks with the same flags: off, then back on, one full gesture each.
    mouse.click (button, centre, GetParam());
    EXPECT_FALSE (powerIsOn());
    mouse.click (button, centre, GetParam());
    EXPECT_TRUE (powerIsOn());
    EXPECT_EQ (host.begins, 2);
    EXPECT_EQ (host.ends, 2);
}

INSTANTIATE_TEST_SUITE_P (Buttons, PowerButtonPress,
    ::testing::Values ((int) Mouse::left, (int) Mouse::right, (int) Mouse::middle, (int) (Mouse::left | Mouse::ctrl)));

TEST_F (PowerButtonFixture, DoubleClickTogglesTwice)
{
    // Each of the two clicks toggles, so power ends where it started, after two complete gestures.
    mouse.doubleClick (button, centre);
    EXPECT_TRUE (powerIsOn());
    EXPECT_EQ (host.begins, 2);
    EXPECT_EQ (host.values, 2);
}

TEST_F (PowerButtonFixture, AutomationChangesTheButtonButNotTheHelpLine)
{
    mouse.moveTo (button, centre);
    const auto callsBefore = info.calls.size();

    setPlain (power, 0.0f);

    EXPECT_FALSE (button.isOn);
    EXPECT_EQ (info.calls.size(), callsBefore);
    // The help line keeps the title from the hover, now out of date, until the next hover rewrites
    // it.
    EXPECT_EQ (info.last().title, "POWER  ON");
}

//==============================================================================
struct LookCase
{
    const char* name;
    bool on;
    bool hovered;
    bool mini;
    juce::Colour symbol;   // on the symbol's bar
    juce::Colour glow;     // low inside the disc, clear of the symbol
};

class PowerButtonLook  : public ::testing::TestWithParam<LookCase> {};

TEST_P (PowerButtonLook, SymbolIsLitWhileOn)
{
    const auto& c = GetParam();
    KlammorAudioProcessor processor;
    auto& power = *processor.parameters.getParameter ("power");
    RecordingInfoListener info;
    setPlain (power, c.on ? 1.0f : 0.0f);

    PowerButton button (power, info);
    button.setBounds (0, 0, 100, 100);
    button.hovered = c.hovered;
    button.mini = c.mini;
    // With r = 50, R = 21 and the bar runs from 32.75 to 9.65 px above the centre, so the row 21
    // px above it lies on the bar; 30 px below the centre lies inside the 45 px glow disc.
    const auto image = paintToImage (button);

    // r = 50: the bar runs from 0.13 r + 1.25 R above the centre to 0.13 r + 0.15 R above
    // it (R = 0.42 r); the glow disc is 0.9 r and the ring sits at 0.88 r.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (50, 50 - 6 - 15), c.symbol));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (50, 50 + 30), c.glow));
}

// The mini layout's plate colour, shared by the mini cases.
const auto plate = Palette::cream.darker (0.12f);

// On lights the symbol in darkened accent with an accent glow, and off leaves ink at 0.6 alpha
// with no glow. Hover adds an ink wash only while off, and the mini cases put the plate under
// both.
INSTANTIATE_TEST_SUITE_P (States, PowerButtonLook,
    ::testing::Values (LookCase { "On", true, false, false, Palette::accent.darker (0.15f), Palette::accent.withAlpha (0.28f) },
                       LookCase { "OnHovered", true, true, false, Palette::accent.darker (0.15f), Palette::accent.withAlpha (0.28f) },
                       LookCase { "Off", false, false, false, Palette::ink.withAlpha (0.6f), juce::Colours::transparentBlack },
                       LookCase { "OffHovered", false, true, false,
                                  over (Palette::ink.withAlpha (0.12f), Palette::ink.withAlpha (0.6f)), Palette::ink.withAlpha (0.12f) },
                       LookCase { "MiniOn", true, false, true, Palette::accent.darker (0.15f), over (plate, Palette::accent.withAlpha (0.28f)) },
                       LookCase { "MiniOff", false, false, true, over (plate, Palette::ink.withAlpha (0.6f)), plate }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST (PowerButtonShape, NonSquareBoundsDrawCentredFromTheShorterSide)
{
    KlammorAudioProcessor processor;
    RecordingInfoListener info;
    PowerButton button (*processor.parameters.getParameter ("power"), info);
    button.setBounds (0, 0, 200, 100);
    const auto image = paintToImage (button);

    // A 200 x 100 box takes r = 50 from the shorter side and centres at (100, 50): the bar sample
    // sits 21 px above that centre, and 70 px left of it is beyond the 45 px glow disc, so nothing
    // is drawn there.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (100, 50 - 6 - 15), Palette::accent.darker (0.15f)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (100 - 70, 50), juce::Colours::transparentBlack));
}
} // namespace
