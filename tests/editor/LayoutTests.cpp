// Which layout a new window opens in, how big, and what it remembers.

#include "EditorFixture.h"

namespace
{
using EditorTesting::EditorTest;
using EditorTesting::settingOnDisk;
using EditorTesting::writeSettings;

// True when the running program's full path contains the searched-for host name in any letter
// case; the tests below split on this.
bool hostPathSaysAbleton()
{
    return juce::File::getSpecialLocation (juce::File::hostApplicationPath)
               .getFullPathName().containsIgnoreCase ("ableton");
}

//==============================================================================
struct LayoutChoice
{
    const char* stateLayout;     // nullptr: property absent
    const char* settingsLayout;  // nullptr: key absent
    bool expectMini;
};

class LayoutChoiceTest : public EditorTest,
                         public ::testing::WithParamInterface<LayoutChoice>
{
};

TEST_P (LayoutChoiceTest, StateDecidesBeforeTheSettingsFile)
{
    // These expectations assume an ordinary host, which opens full, and that does not hold under
    // such a path.
    if (hostPathSaysAbleton())
        GTEST_SKIP() << "expectations below are for a host path without Ableton";

    const auto& c = GetParam();

    // The settings file goes first, while no processor exists as writeSettings requires; state()
    // below creates the processor.
    if (c.settingsLayout != nullptr)
        writeSettings ({ { "layout", c.settingsLayout } });

    if (c.stateLayout != nullptr)
        state().setProperty ("layout", c.stateLayout, nullptr);

    // Only the exact lowercase property values decide; any other value falls through to the
    // settings key, which must also match exactly.
    auto& e = open();
    EXPECT_EQ (e.isMini, c.expectMini);
    EXPECT_EQ (e.getWidth(),  c.expectMini ? 480 : 800);
    EXPECT_EQ (e.getHeight(), c.expectMini ? 200 : 500);
}

// The first two rows show that the state overrides a conflicting settings key; the last shows the
// default when neither is present.
INSTANTIATE_TEST_SUITE_P (Editor, LayoutChoiceTest, ::testing::Values (
    LayoutChoice { "full", "mini", false },
    LayoutChoice { "mini", "full", true },
    LayoutChoice { "MINI", "mini", true },      // other case decides nothing; settings do
    LayoutChoice { " mini", "full", false },
    LayoutChoice { nullptr, "mini", true },
    LayoutChoice { "", "Mini", false },         // neither decides: an ordinary host opens full
    LayoutChoice { nullptr, nullptr, false }));

//==============================================================================
// The same program also runs through hard links whose paths contain "Ableton" in three
// letter cases (see suite.cmake); there a window with nothing remembered opens MINI.
TEST_F (EditorTest, HostPathWithAbletonOpensMiniWhenNothingIsRemembered)
{
    if (! hostPathSaysAbleton())
        GTEST_SKIP() << "runs through the links under hosts/ whose paths name Ableton";

    auto& e = open();
    EXPECT_TRUE (e.isMini);
    EXPECT_EQ (e.getWidth(), 480);
    EXPECT_EQ (e.getHeight(), 200);
}

TEST_F (EditorTest, HostPathWithAbletonStillFollowsARememberedLayout)
{
    if (! hostPathSaysAbleton())
        GTEST_SKIP() << "runs through the links under hosts/ whose paths name Ableton";

    // A remembered full in the settings file wins over that path's mini default.
    writeSettings ({ { "layout", "full" } });
    EXPECT_FALSE (open().isMini);
}

TEST_F (EditorTest, OtherHostsOpenFullAt800x500)
{
    if (hostPathSaysAbleton())
        GTEST_SKIP() << "this program runs from a path that names Ableton";

    auto& e = open();
    EXPECT_FALSE (e.isMini);
    EXPECT_EQ (e.getWidth(), 800);
    EXPECT_EQ (e.getHeight(), 500);
}

//==============================================================================
struct RememberedWidth
{
    const char* property;
    juce::var width;
    int expectWidth, expectHeight;
};

class RememberedWidthTest : public EditorTest,
                            public ::testing::WithParamInterface<RememberedWidth>
{
};

TEST_P (RememberedWidthTest, IsClampedToTheLayoutsLimits)
{
    const auto& c = GetParam();
    // The property name picks the layout, so each width is read under its own layout's limits.
    const bool mini = juce::String (c.property) == "uiWMini";
    state().setProperty ("layout", mini ? "mini" : "full", nullptr);
    state().setProperty (c.property, c.width, nullptr);

    auto& e = open();
    EXPECT_EQ (e.getWidth(), c.expectWidth);
    EXPECT_EQ (e.getHeight(), c.expectHeight);
}

// Full widths clamp to 640..1000 with height = width × 5 / 8, e.g. 2000 → 1000 × 625; mini widths
// clamp to 360..720 with height = width × 5 / 12, e.g. 2000 → 720 × 300 and 100 → 360 × 150.
INSTANTIATE_TEST_SUITE_P (Editor, RememberedWidthTest, ::testing::Values (
    RememberedWidth { "uiW", 2000, 1000, 625 },
    RememberedWidth { "uiW", 100, 640, 400 },
    RememberedWidth { "uiW", 900, 900, 562 },         // 562.5 rounds to even
    RememberedWidth { "uiW", "wide", 640, 400 },          // not a number: reads as 0
    RememberedWidth { "uiW", "1000", 1000, 625 },         // restored states hold texts
    RememberedWidth { "uiWMini", 2000, 720, 300 },
    RememberedWidth { "uiWMini", 100, 360, 150 }));

//==============================================================================
TEST_F (EditorTest, AUserResizeOutsideTheLimitsIsClampedAndKeepsTheAspectRatio)
{
    auto& e = open();

    // 500 is under 640, so the width becomes 640 and the height follows the 8:5 ratio to 400,
    // ignoring the requested 500; the stored uiW is the clamped width.
    e.setSize (500, 500);
    EXPECT_EQ (e.getBounds().getWidth(), 640);
    EXPECT_EQ (e.getBounds().getHeight(), 400);
    EXPECT_EQ ((int) state().getProperty ("uiW"), 640);

    // 1400 is over 1000 and 300 is below any allowed height; the result, 1000 × 625, follows from
    // the width.
    e.setSize (1400, 300);
    EXPECT_EQ (e.getWidth(), 1000);
    EXPECT_EQ (e.getHeight(), 625);
    EXPECT_EQ ((int) state().getProperty ("uiW"), 1000);
}

TEST_F (EditorTest, OpeningWritesNeitherLayoutNorWidthNorTheSettingsKey)
{
    auto& e = open();
    juce::ignoreUnused (e);

    // Nothing is remembered until the user acts, so a fresh window leaves both the state and the
    // settings file untouched.
    EXPECT_FALSE (state().hasProperty ("layout"));
    EXPECT_FALSE (state().hasProperty ("uiW"));
    EXPECT_FALSE (state().hasProperty ("uiWMini"));
    EXPECT_TRUE (settingOnDisk ("layout").isEmpty());
}

TEST_F (EditorTest, SwitchingRemembersTheLayoutAndRestoresEachLayoutsOwnWidth)
{
    auto& e = open();
    // A user-style resize, stored as uiW 960.
    e.setSize (960, 600);                                   // the user's full width

    e.layoutTag.onClick();                                  // to MINI
    EXPECT_TRUE (e.isMini);
    EXPECT_EQ (state().getProperty ("layout").toString(), "mini");
    EXPECT_EQ (settingOnDisk ("layout"), "mini");
    EXPECT_EQ (e.getWidth(), 480);
    EXPECT_EQ (e.getHeight(), 200);
    // The tag names the layout a click would switch to, not the current one.
    EXPECT_EQ (e.layoutTag.label, "FULL");

    // The switch's own resize remembers nothing; the user's next resize does.
    EXPECT_FALSE (state().hasProperty ("uiWMini"));
    e.setSize (600, 250);
    EXPECT_EQ ((int) state().getProperty ("uiWMini"), 600);
    // Each layout keeps its own width; the full width survives the mini resize.
    EXPECT_EQ ((int) state().getProperty ("uiW"), 960);

    e.layoutTag.onClick();                                  // back to full
    EXPECT_FALSE (e.isMini);
    EXPECT_EQ (state().getProperty ("layout").toString(), "full");
    EXPECT_EQ (settingOnDisk ("layout"), "full");
    // Restored to 960 × 600 from the remembered uiW, not the 800 default.
    EXPECT_EQ (e.getWidth(), 960);
    EXPECT_EQ (e.getHeight(), 600);
    EXPECT_EQ (e.layoutTag.label, "MINI");

    e.layoutTag.onClick();                                  // MINI again, at its own width
    EXPECT_EQ (e.getWidth(), 600);
    EXPECT_EQ (e.getHeight(), 250);
}

TEST_F (EditorTest, SwitchingKeepsOtherSettingsKeys)
{
    // Written before open; switching rewrites the file and must carry these keys over.
    writeSettings ({ { "latestVersion", "250" }, { "latestUrl", "https://www.veldorn.example/x" } });
    open().layoutTag.onClick();

    EXPECT_EQ (settingOnDisk ("layout"), "mini");
    EXPECT_EQ (settingOnDisk ("latestVersion"), "250");
    EXPECT_EQ (settingOnDisk ("latestUrl"), "https://www.veldorn.example/x");
}

TEST_F (EditorTest, SwitchingClearsTheHelpLine)
{
    auto& e = open();
    e.showInfo ("DRIVE", "45 %", "How hard");
    // The layout change puts the help line back to its default title, dropping the DRIVE text
    // shown above.
    e.applyLayout (true, true);
    EXPECT_EQ (e.titleText(), "KLAMMOR");
}

TEST_F (EditorTest, ApplyingALayoutAtTheSameSizeStillLaysOutTheChildren)
{
    // setSize to the current size would not call resized; applyLayout must lay out anyway.
    auto& e = open();
    // Moves the knob out of place so that only a fresh layout pass can restore it.
    e.driveKnob.setBounds (0, 0, 1, 1);
    e.applyLayout (false, false);
    // The drive knob's position at the default 800 × 500 size.
    EXPECT_EQ (e.driveKnob.getBounds(), juce::Rectangle<int> (445, 295, 92, 92));
}

//==============================================================================
TEST_F (EditorTest, FullLayoutAtWidth1000PlacesEveryChildFromTheDesign)
{
    // Set before open, so the window is built 1000 wide.
    state().setProperty ("uiW", 1000, nullptr);
    auto& e = open();

    // Each rectangle is a design one times the scale: the knob's 115 is 184 × 0.625, the same 184
    // that gives 92 at the default 800 width.
    EXPECT_FLOAT_EQ (e.scale, 0.625f);
    EXPECT_EQ (e.driveKnob.getBounds(), juce::Rectangle<int> (556, 369, 115, 115));
    EXPECT_EQ (e.modeButtons[0]->getBounds(), juce::Rectangle<int> (564, 299, 78, 49));
    EXPECT_EQ (e.powerButton.getBounds(), juce::Rectangle<int> (842, 176, 78, 78));
    EXPECT_EQ (e.aboutButton.getBounds(), juce::Rectangle<int> (21, 21, 35, 35));
    EXPECT_EQ (e.layoutTag.getBounds(), juce::Rectangle<int> (62, 28, 65, 22));
    EXPECT_EQ (e.updateTag.getBounds(), juce::Rectangle<int> (134, 28, 94, 22));
    EXPECT_EQ (e.aboutOverlay.getBounds(), juce::Rectangle<int> (0, 0, 1000, 625));
}

TEST_F (EditorTest, MiniLayoutPlacesTheVoiceButtonsInAGrid)
{
    state().setProperty ("layout", "mini", nullptr);
    auto& e = open();

    EXPECT_FLOAT_EQ (e.scale, 0.5f);
    // A 2 × 2 grid: columns 62 apart and rows 33 apart, that is 56 × 27 buttons with 6 px gaps.
    EXPECT_EQ (e.modeButtons[0]->getBounds(), juce::Rectangle<int> (95, 64, 56, 27));
    EXPECT_EQ (e.modeButtons[1]->getBounds(), juce::Rectangle<int> (157, 64, 56, 27));
    EXPECT_EQ (e.modeButtons[2]->getBounds(), juce::Rectangle<int> (95, 97, 56, 27));
    EXPECT_EQ (e.modeButtons[3]->getBounds(), juce::Rectangle<int> (157, 97, 56, 27));
    EXPECT_EQ (e.driveKnob.getBounds(), juce::Rectangle<int> (240, 68, 65, 65));
}

TEST_F (EditorTest, ChildrenStackInTheirOrderWithTheAboutCardOnTop)
{
    auto& e = open();

    // The voice buttons are the first children, below the knob, and the tags sit below the about
    // card.
    EXPECT_EQ (e.getIndexOfChildComponent (e.modeButtons[0].get()), 0);
    EXPECT_LT (e.getIndexOfChildComponent (e.modeButtons[3].get()), e.getIndexOfChildComponent (&e.driveKnob));
    EXPECT_LT (e.getIndexOfChildComponent (&e.layoutTag), e.getIndexOfChildComponent (&e.updateTag));
    EXPECT_LT (e.getIndexOfChildComponent (&e.updateTag), e.getIndexOfChildComponent (&e.aboutOverlay));
    // The card and the update tag start hidden, while the layout tag is shown.
    EXPECT_FALSE (e.aboutOverlay.isVisible());
    EXPECT_FALSE (e.updateTag.isVisible());
    EXPECT_TRUE (e.layoutTag.isVisible());
}

TEST_F (EditorTest, TheAboutButtonShowsTheCardInFrontAndClearsTheHelpLine)
{
    auto& e = open();
    e.showInfo ("ABOUT", {}, "About KLAMMOR");
    // Calls the click handler directly, with no mouse.
    e.aboutButton.onClick();

    EXPECT_TRUE (e.aboutOverlay.isVisible());
    EXPECT_EQ (e.titleText(), "KLAMMOR");

    // Only the framework's resize corner may stay above the card.
    for (int i = e.getIndexOfChildComponent (&e.aboutOverlay) + 1; i < e.getNumChildComponents(); ++i)
        EXPECT_TRUE (e.getChildComponent (i)->isAlwaysOnTop());
}

TEST_F (EditorTest, TwoWindowsShareOneUpdateService)
{
    auto& first = open();
    KlammorAudioProcessor otherProcessor;
    // A second editor on a separate processor, alive at the same time as the first.
    KlammorAudioProcessorEditor second (otherProcessor);

    // Equal pointers: both windows use one update service instance.
    EXPECT_EQ (first.updateService, second.updateService);
}
} // namespace
