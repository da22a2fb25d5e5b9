/*
 * Exercises ImageKnob through real mouse, wheel and key events in a window. HostSide counts the
 * gesture begins, value changes and ends that a processor parameter sends to the host, and
 * RecordingInfoListener records the help line. Each fixture builds a processor, a window, a second
 * knob on "mix" and a text field; makeKnob then adds the knob under test and starts counting only
 * after it exists. Parameter tables pin drag and wheel steps, modifier resets, the context menu,
 * typed entry and its ways of closing, deletion mid-gesture, and the painted angle and ring. Tests
 * also read the knob's dragging, editing, hovered, normalisedValue, valueEditor and mini members
 * directly.
 */
#include "ControlTestKit.h"

#include "editor/controls/ImageKnob.h"
#include "editor/controls/Palette.h"
#include "engine/KlammorAudioProcessor.h"

#include <cmath>

namespace
{
using namespace ControlTests;
using Klammor::UI::ImageKnob;
using Klammor::UI::Palette;

// Appended on its own line after each parameter's help text; the help-line test compares the whole
// string exactly.
const juce::String knobHint { "Drag  |  Shift: fine  |  Wheel: nudge  |  Dbl-click: type  |  Alt-click: reset" };

/** One knob in a window, on a real processor's parameter; a second knob on "mix" and a
    plain text field stand by as "somewhere else" to press or to give the focus to.
*/
class KnobFixture  : public ::testing::Test
{
protected:
    // Menus are dismissed before the knob is deleted and messages pumped afterwards, so no modal
    // menu or posted callback outlives the fixture's window and processor.
    void TearDown() override
    {
        closeAllMenus();
        knob.reset();
        pumpMessages();
    }

    // Dereferenced without a check: the ids used here ("drive", "mix", "output") must exist among
    // the processor's parameters.
    juce::RangedAudioParameter& param (const char* id)   { return *processor.parameters.getParameter (id); }

    ImageKnob& makeKnob (const char* id, const juce::Image& picture = {})
    {
        // The title is the id in capitals and the help is "Help of " plus the id; later tests
        // compare against exactly these texts.
        knob = std::make_unique<ImageKnob> (param (id), picture, juce::String (id).toUpperCase(), "Help of " + juce::String (id), info);
        window.add (*knob, { 100, 100, 160, 160 });
        // Attached after the knob is built and added, so nothing sent during construction is
        // counted.
        host = std::make_unique<HostSide> (param (id));
        pumpMessages();
        return *knob;
    }

    /** Opens the typed entry the way a user does, and forgets what the opening sent. */
    void openEntry()
    {
        // Taken before the double-click, so watcherRegistered can tell the press watcher's one
        // extra listener from those already present.
        listenersWhenClosed = globalMouseListenerCount();
        mouse.doubleClick (*knob, centre);
        pumpMessages();
        ASSERT_TRUE (knob->editing);
        // Each press of the double-click opens and closes a gesture; clearing the counts leaves
        // only what the entry itself sends.
        host->reset();
    }

    // Declaration order matters: otherKnob needs the processor's "mix" parameter and mouse needs
    // the window. Members are destroyed in reverse, so host and knob go before the window and
    // processor.
    KlammorAudioProcessor processor;
    TestWindow window { 400, 400 };
    RecordingInfoListener info;
    ImageKnob otherKnob { *processor.parameters.getParameter ("mix"), {}, "MIX", "Mix help", info };
    juce::TextEditor otherField;
    Mouse mouse { window };

    std::unique_ptr<ImageKnob> knob;
    std::unique_ptr<HostSide> host;

    int listenersWhenClosed = 0;

    /** True while the knob's watcher for presses elsewhere is registered. */
    bool watcherRegistered() const   { return globalMouseListenerCount() == listenersWhenClosed + 1; }

    // In knob coordinates for makeKnob's 160×160 bounds. centre lies inside the open entry field,
    // as PressesInsideTheFieldKeepItOpen shows; faceAboveField is on the knob above that field.
    const juce::Point<float> centre { 80.0f, 80.0f };
    const juce::Point<float> faceAboveField { 80.0f, 30.0f };

public:
    KnobFixture()
    {
        window.add (otherKnob, { 300, 300, 90, 90 });
        window.add (otherField, { 10, 350, 80, 24 });
    }
};

//==============================================================================
struct DragCase
{
    const char* name;
    int button;
    float dy;
    int keys;
    float expected;
};

class KnobDrag  : public KnobFixture, public ::testing::WithParamInterface<DragCase> {};

TEST_P (KnobDrag, TenPixelsMoveByAFixedFractionInOneGesture)
{
    const auto& c = GetParam();
    makeKnob ("drive");

    mouse.press (*knob, centre, c.button | c.keys);
    // The gesture begins on the press itself, before any movement.
    EXPECT_EQ (host->begins, 1);
    EXPECT_TRUE (knob->dragging);

    mouse.dragTo (*knob, centre.translated (0.0f, c.dy), c.keys);
    EXPECT_NEAR (plainValue (param ("drive")), c.expected, 1.0e-6f);
    EXPECT_EQ (host->values, 1);
    EXPECT_EQ (host->ends, 0);

    mouse.release (*knob, centre.translated (0.0f, c.dy));
    EXPECT_EQ (host->begins, 1);
    EXPECT_EQ (host->ends, 1);
    EXPECT_FALSE (knob->dragging);
}

// Ten pixels move drive by 0.05, or by 0.004 with shift. From the 0.45 default, up gives 0.5, down
// 0.4, fine up 0.454 and fine down 0.446. The middle button drags like the left.
INSTANTIATE_TEST_SUITE_P (Steps, KnobDrag,
    ::testing::Values (DragCase { "Up", Mouse::left, -10.0f, 0, 0.5f },
                       DragCase { "Down", Mouse::left, 10.0f, 0, 0.4f },
                       DragCase { "FineUp", Mouse::left, -10.0f, Mouse::shift, 0.454f },
                       DragCase { "FineDown", Mouse::left, 10.0f, Mouse::shift, 0.446f },
                       DragCase { "MiddleButtonUp", Mouse::middle, -10.0f, 0, 0.5f },
                       DragCase { "MiddleButtonFineDown", Mouse::middle, 10.0f, Mouse::shift, 0.446f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (KnobFixture, DragHoldsAtTheEndsAndMovingBackMovesAtOnce)
{
    makeKnob ("drive");
    // Each call drags to centre plus dy within the same press and returns drive's plain value.
    const auto to = [this] (float dy) { mouse.dragTo (*knob, centre.translated (0.0f, dy)); return plainValue (param ("drive")); };

    mouse.press (*knob, centre);
    // At 0.005 per pixel, 130 px up would reach 0.45 + 0.65 = 1.1, held at 1.0, and 140 px changes
    // nothing. Coming back to -130 gives 0.95 at once, so overshoot past an end is not stored.
    // From there 260 px down lands at 0, and 10 px back up gives 0.05.
    EXPECT_FLOAT_EQ (to (-130.0f), 1.0f);
    EXPECT_FLOAT_EQ (to (-140.0f), 1.0f);
    EXPECT_NEAR (to (-130.0f), 0.95f, 1.0e-6f);
    EXPECT_FLOAT_EQ (to (130.0f), 0.0f);
    EXPECT_NEAR (to (120.0f), 0.05f, 1.0e-6f);
    mouse.release (*knob, centre);

    EXPECT_EQ (host->begins, 1);
    EXPECT_EQ (host->ends, 1);
}

TEST_F (KnobFixture, FineStepsOnOutputAddUpUntilTheyReachHalfAnInterval)
{
    makeKnob ("output");
    // The knob's own position, which can move while the stored parameter value does not, as the
    // steps below show.
    const auto start = knob->normalisedValue;

    mouse.press (*knob, centre, Mouse::left | Mouse::shift);

    // Each shifted pixel adds 0.0004 to the knob's position. With a 36 dB range, 3 px is only
    // 0.0432 dB, under half the 0.1 dB interval, so the parameter stays at 0.0 and the host hears
    // no value.
    for (int px = 1; px <= 3; ++px)
    {
        mouse.dragTo (*knob, centre.translated (0.0f, (float) -px), Mouse::shift);
        EXPECT_FLOAT_EQ (plainValue (param ("output")), 0.0f) << px << " px";
        EXPECT_NEAR (knob->normalisedValue, start + 0.0004 * px, 1.0e-6) << px << " px";
    }

    EXPECT_EQ (host->values, 0);

    // 4 x 0.0004 x 36 dB = 0.0576 dB: past half of the 0.1 dB interval.
    mouse.dragTo (*knob, centre.translated (0.0f, -4.0f), Mouse::shift);
    EXPECT_NEAR (plainValue (param ("output")), 0.1f, 1.0e-5f);
    EXPECT_EQ (host->values, 1);
    // Once the parameter moves, the knob's position snaps to the stored 0.1 dB instead of keeping
    // its fractional sum.
    EXPECT_NEAR (knob->normalisedValue, param ("output").convertTo0to1 (0.1f), 1.0e-6);

    mouse.release (*knob, centre);
    EXPECT_EQ (host->ends, 1);
}

//==============================================================================
struct WheelCase
{
    const char* name;
    float deltaY;
    bool reversed;
    int keys;
    float expected;
};

class KnobWheel  : public KnobFixture, public ::testing::WithParamInterface<WheelCase> {};

TEST_P (KnobWheel, EachEventIsOneCompleteGestureAndStaysWithTheKnob)
{
    const auto& c = GetParam();
    makeKnob ("drive");
    // Only the Zero case expects the default 0.45 and so no gesture; every other case must send
    // exactly one begin and one end.
    const auto moves = ! juce::approximatelyEqual (c.expected, 0.45f);

    mouse.wheel (*knob, centre, c.deltaY, c.reversed, c.keys);

    EXPECT_NEAR (plainValue (param ("drive")), c.expected, 1.0e-6f);
    EXPECT_EQ (host->begins, moves ? 1 : 0);
    EXPECT_EQ (host->ends, moves ? 1 : 0);
    // The window's counter stays at 0 because the knob keeps the wheel event and does not pass it
    // to its parent.
    EXPECT_EQ (window.wheelsReceived, 0);
}

// One notch moves drive by 0.15, to 0.6 up or 0.3 down. A reversed wheel flips the sign, and shift
// moves a fifth as far, 0.03, to 0.48.
INSTANTIATE_TEST_SUITE_P (Steps, KnobWheel,
    ::testing::Values (WheelCase { "Up", 1.0f, false, 0, 0.6f },
                       WheelCase { "Down", -1.0f, false, 0, 0.3f },
                       WheelCase { "Reversed", 1.0f, true, 0, 0.3f },
                       WheelCase { "Fine", 1.0f, false, Mouse::shift, 0.48f },
                       WheelCase { "Zero", 0.0f, false, 0, 0.45f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (KnobFixture, WheelDoesNothingDuringADragOrATypedEntry)
{
    makeKnob ("drive");

    mouse.press (*knob, centre);
    // With the button held, the wheel must not move the value.
    mouse.wheel (*knob, centre, 1.0f);
    EXPECT_FLOAT_EQ (plainValue (param ("drive")), 0.45f);
    mouse.release (*knob, centre);

    openEntry();
    // With the entry open, a wheel over the face still stays with the knob: the value stays put
    // and nothing reaches the window.
    mouse.wheel (*knob, faceAboveField, 1.0f);
    EXPECT_FLOAT_EQ (plainValue (param ("drive")), 0.45f);
    EXPECT_EQ (host->values, 0);
    EXPECT_EQ (window.wheelsReceived, 0);
}

//==============================================================================
struct ResetCase
{
    const char* name;
    const char* id;
    int keys;
    float moved;
    float expectedDefault;
};

class KnobReset  : public KnobFixture, public ::testing::WithParamInterface<ResetCase> {};

TEST_P (KnobReset, ModifierClickSetsTheDefaultAsOneGesture)
{
    const auto& c = GetParam();
    makeKnob (c.id);
    // setPlain sends a value change; the reset keeps it out of the counts checked below.
    setPlain (param (c.id), c.moved);
    host->reset();

    mouse.click (*knob, centre, Mouse::left | c.keys);

    EXPECT_NEAR (plainValue (param (c.id)), c.expectedDefault, 1.0e-5f);
    EXPECT_EQ (host->begins, 1);
    EXPECT_EQ (host->values, 1);
    EXPECT_EQ (host->ends, 1);
    EXPECT_FALSE (knob->dragging);
    // Compared in normalised terms with the parameter's own default, so the knob's drawn position
    // agrees with the value it sent.
    EXPECT_NEAR (knob->normalisedValue, param (c.id).getDefaultValue(), 1.0e-6);

    // Already at the default: the host hears nothing.
    host->reset();
    mouse.click (*knob, centre, Mouse::left | c.keys);
    EXPECT_EQ (host->begins + host->values + host->ends, 0);
}

// ctrl, alt and ctrl+shift all reset. The defaults are 0.45 for drive, 1.0 for mix and 0 dB for
// output.
INSTANTIATE_TEST_SUITE_P (Defaults, KnobReset,
    ::testing::Values (ResetCase { "DriveCtrl", "drive", Mouse::ctrl, 0.8f, 0.45f },
                       ResetCase { "DriveAlt", "drive", Mouse::alt, 0.1f, 0.45f },
                       ResetCase { "MixCtrlShift", "mix", Mouse::ctrl | Mouse::shift, 0.3f, 1.0f },
                       ResetCase { "OutputAlt", "output", Mouse::alt, -6.0f, 0.0f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
class KnobMenu  : public KnobFixture, public ::testing::WithParamInterface<int> {};

TEST_P (KnobMenu, RightPressOpensTheMenuWhateverTheModifiers)
{
    makeKnob ("drive");
    setPlain (param ("drive"), 0.7f);
    host->reset();

    // A right press opens the menu even with modifiers that reset on a left click, and it must
    // start no gesture or drag.
    mouse.press (*knob, centre, Mouse::right | GetParam());
    EXPECT_TRUE (menuIsOpen());
    EXPECT_FALSE (knob->dragging);
    EXPECT_FLOAT_EQ (plainValue (param ("drive")), 0.7f);
    EXPECT_EQ (host->begins, 0);

    mouse.release (*knob, centre);
}

INSTANTIATE_TEST_SUITE_P (Modifiers, KnobMenu,
    ::testing::Values (0, (int) Mouse::ctrl, (int) Mouse::alt, (int) (Mouse::ctrl | Mouse::alt), (int) Mouse::shift));

TEST_F (KnobFixture, MenuResetsOpensTheEntryOrDoesNothing)
{
    makeKnob ("drive");

    // The menu opens under the pointer, which may already highlight its first item. Going
    // up from either state lands on the last item, so the number of ups picks the item:
    // 1 for "Type a value...", 2 for "Reset to default"; none dismisses the menu.
    const auto choose = [this] (int ups)
    {
        mouse.click (*knob, centre, Mouse::right);
        ASSERT_TRUE (menuIsOpen());

        for (int i = 0; i < ups; ++i)
            typeKey (window, juce::KeyPress (juce::KeyPress::upKey));

        // Return picks the highlighted item; with no ups, escape closes the menu without a choice.
        typeKey (window, juce::KeyPress (ups > 0 ? juce::KeyPress::returnKey : juce::KeyPress::escapeKey));
        pumpMessages();
        EXPECT_FALSE (menuIsOpen());
    };

    setPlain (param ("drive"), 0.7f);
    host->reset();
    // Dismissed without a choice: value, host counts and entry all stay unchanged.
    choose (0);
    EXPECT_FLOAT_EQ (plainValue (param ("drive")), 0.7f);
    EXPECT_EQ (host->begins + host->values + host->ends, 0);
    EXPECT_FALSE (knob->editing);

    // Two ups pick the reset, which sends one full gesture back to 0.45.
    choose (2);
    EXPECT_FLOAT_EQ (plainValue (param ("drive")), 0.45f);
    EXPECT_EQ (host->begins, 1);
    EXPECT_EQ (host->values, 1);
    EXPECT_EQ (host->ends, 1);

    choose (1);
    EXPECT_TRUE (knob->editing);
    EXPECT_TRUE (knob->valueEditor.isVisible());
    // The entry opened from the menu shows the current value, 45, without its unit.
    EXPECT_EQ (knob->valueEditor.getText(), "45");
}

TEST_F (KnobFixture, MenuAnswerAfterTheKnobIsGoneDoesNothing)
{
    makeKnob ("drive");
    mouse.click (*knob, centre, Mouse::right);
    ASSERT_TRUE (menuIsOpen());

    // Deleting the knob closes its menu, so the keys that follow choose nothing and drive stays at
    // the default.
    knob.reset();
    typeKey (window, juce::KeyPress (juce::KeyPress::upKey));
    typeKey (window, juce::KeyPress (juce::KeyPress::upKey));
    typeKey (window, juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();

    EXPECT_FALSE (menuIsOpen());
    EXPECT_FLOAT_EQ (plainValue (param ("drive")), 0.45f);
}

//==============================================================================
struct OpenCase
{
    const char* name;
    const char* id;
    float value;
    const char* text;
};

class KnobEntryOpens  : public KnobFixture, public ::testing::WithParamInterface<OpenCase> {};

TEST_P (KnobEntryOpens, LeftDoubleClickShowsTheValueWithoutItsUnitAllSelected)
{
    const auto& c = GetParam();
    makeKnob (c.id);
    setPlain (param (c.id), c.value);
    host->reset();

    listenersWhenClosed = globalMouseListenerCount();
    mouse.doubleClick (*knob, centre);

    EXPECT_TRUE (knob->editing);
    EXPECT_TRUE (knob->valueEditor.isVisible());
    EXPECT_TRUE (knob->valueEditor.hasKeyboardFocus (false));
    EXPECT_EQ (knob->valueEditor.getText(), c.text);
    // The whole text is selected, so the first typed key replaces it.
    EXPECT_EQ (knob->valueEditor.getHighlightedRegion(), juce::Range<int> (0, (int) strlen (c.text)));
    // While the entry is open, the knob keeps one extra global mouse listener to notice presses
    // elsewhere.
    EXPECT_TRUE (watcherRegistered());

    // Both presses opened and closed a drag that moved nothing.
    EXPECT_EQ (host->begins, 2);
    EXPECT_EQ (host->ends, 2);
    EXPECT_EQ (host->values, 0);
}

// drive and mix show whole numbers and output one decimal, all without their unit.
INSTANTIATE_TEST_SUITE_P (Texts, KnobEntryOpens,
    ::testing::Values (OpenCase { "Drive", "drive", 0.45f, "45" },
                       OpenCase { "MixFull", "mix", 1.0f, "100" },
                       OpenCase { "OutputNegative", "output", -3.0f, "-3.0" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (KnobFixture, RightDoubleClickDoesNotOpenTheEntry)
{
    makeKnob ("drive");
    // Both right clicks open menus; neither may open the typed entry.
    mouse.doubleClick (*knob, centre, Mouse::right);
    closeAllMenus();

    EXPECT_FALSE (knob->editing);
    EXPECT_FALSE (knob->valueEditor.isVisible());
}

struct CommitCase
{
    const char* name;
    const char* id;
    const char* typed;
    float expected;
    const char* shown;
};

class KnobEntryCommits  : public KnobFixture, public ::testing::WithParamInterface<CommitCase> {};

TEST_P (KnobEntryCommits, ReturnSetsTheTypedValueAsOneGesture)
{
    const auto& c = GetParam();
    makeKnob (c.id);
    openEntry();

    // Keys go through the window's peer to the focused value editor.
    typeText (window, c.typed);
    typeKey (window, juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages();

    EXPECT_NEAR (plainValue (param (c.id)), c.expected, 1.0e-5f);
    EXPECT_EQ (host->begins, 1);
    EXPECT_EQ (host->values, 1);
    EXPECT_EQ (host->ends, 1);

    EXPECT_FALSE (knob->editing);
    EXPECT_FALSE (knob->valueEditor.isVisible());
    // Closing removes the press watcher, so the count returns to the one taken before the entry
    // opened.
    EXPECT_EQ (globalMouseListenerCount(), listenersWhenClosed);

    // The pointer still rests on the knob: the help line shows the new value.
    EXPECT_FALSE (info.last().cleared);
    EXPECT_EQ (info.last().value, c.shown);
}

// drive is typed in percent, so 12 becomes 0.12. Values are clamped to the range: 250 gives 1.0,
// shown "100 %", and -30 on output gives -24.0 dB. A sign and unit, as in "+3.5 dB", are accepted.
INSTANTIATE_TEST_SUITE_P (Texts, KnobEntryCommits,
    ::testing::Values (CommitCase { "Twelve", "drive", "12", 0.12f, "12 %" },
                       CommitCase { "BeyondTheEnd", "drive", "250", 1.0f, "100 %" },
                       CommitCase { "BelowTheStart", "output", "-30", -24.0f, "-24.0 dB" },
                       CommitCase { "WithUnit", "output", "+3.5 dB", 3.5f, "3.5 dB" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
enum class Cancel { lettersAndReturn, escape, pressOnTheFace, pressOnAnotherControl, pressOnTheWindow, focusTakenAway };

class KnobEntryCancels  : public KnobFixture, public ::testing::WithParamInterface<Cancel> {};

TEST_P (KnobEntryCancels, ClosesWithoutChangingTheParameter)
{
    makeKnob ("drive");
    openEntry();
    auto pointerOnKnob = true;

    // Each case ends the entry a different way: unreadable text committed, escape, a press on the
    // knob outside the field, a press on another control or the bare window, or focus moved to the
    // other field.
    switch (GetParam())
    {
        case Cancel::lettersAndReturn:
            typeText (window, "abc");
            typeKey (window, juce::KeyPress (juce::KeyPress::returnKey));
            break;

        case Cancel::escape:
            typeKey (window, juce::KeyPress (juce::KeyPress::escapeKey));
            break;

        case Cancel::pressOnTheFace:
            mouse.click (*knob, faceAboveField);
            break;

        case Cancel::pressOnAnotherControl:
            mouse.click (otherKnob, { 45.0f, 45.0f });
            pointerOnKnob = false;
            break;

        case Cancel::pressOnTheWindow:
            mouse.click (window, { 20.0f, 20.0f });
            pointerOnKnob = false;
            break;

        case Cancel::focusTakenAway:
            otherField.grabKeyboardFocus();
            // Also moves the pointer off the knob, so the help line is expected back at its
            // default.
            mouse.leave();
            pointerOnKnob = false;
            break;
    }

    pumpMessages();

    EXPECT_FALSE (knob->editing);
    EXPECT_FALSE (knob->valueEditor.isVisible());
    EXPECT_EQ (globalMouseListenerCount(), listenersWhenClosed);
    EXPECT_FLOAT_EQ (plainValue (param ("drive")), 0.45f);
    EXPECT_EQ (host->begins + host->values + host->ends, 0);

    // With the pointer still on the knob its title stays up; otherwise the help line must have
    // been cleared.
    if (pointerOnKnob)
        EXPECT_EQ (info.last().title, "DRIVE");
    else
        EXPECT_TRUE (info.showsDefault());
}

INSTANTIATE_TEST_SUITE_P (Ways, KnobEntryCancels,
    ::testing::Values (Cancel::lettersAndReturn, Cancel::escape, Cancel::pressOnTheFace,
                       Cancel::pressOnAnotherControl, Cancel::pressOnTheWindow, Cancel::focusTakenAway));

TEST_F (KnobFixture, PressesInsideTheFieldKeepItOpen)
{
    makeKnob ("drive");
    openEntry();

    // Clicks inside the open field, at the centre and 20 px right of it, must neither close it nor
    // start a drag.
    mouse.click (*knob, centre);
    mouse.click (*knob, centre.translated (20.0f, 0.0f));
    pumpMessages();

    EXPECT_TRUE (knob->editing);
    EXPECT_TRUE (knob->valueEditor.isVisible());
    EXPECT_TRUE (watcherRegistered());
    EXPECT_EQ (host->begins, 0);
}

TEST_F (KnobFixture, DeletingTheKnobWithTheEntryOpenLeavesNoGlobalListener)
{
    makeKnob ("drive");
    openEntry();
    ASSERT_TRUE (watcherRegistered());

    // The knob's text field takes its own listener along; the watcher must go too.
    knob.reset();
    // One below the count taken before opening: both the watcher and the knob's own text-field
    // listener leave with the knob.
    EXPECT_EQ (globalMouseListenerCount(), listenersWhenClosed - 1);

    // A press anywhere afterwards must not reach the deleted knob.
    mouse.click (window, { 20.0f, 20.0f });
    pumpMessages();
}

//==============================================================================
// A knob can be deleted at any moment: the host closes the window or removes the plug-in
// while the user still holds the mouse button on it.

bool unboundedMovementOn()
{
    // Turned on while a button is held on a knob, so its state shows whether a deleted knob let go
    // of the pointer.
    return juce::Desktop::getInstance().getMainMouseSource().isUnboundedMouseMovementEnabled();
}

enum class BeforeDeletion { hovered, pressed, dragged, middleButtonDragged, dragFinished };

struct DeletionCase
{
    const char* name;
    BeforeDeletion before;
    int gestures;
    int values;
};

class KnobDeleted  : public KnobFixture, public ::testing::WithParamInterface<DeletionCase> {};

TEST_P (KnobDeleted, EndsTheGestureItOpenedOnceAndLetsGoOfTheMouse)
{
    const auto& c = GetParam();
    makeKnob ("drive");
    // 10 px up from the centre, a real move of 0.05.
    const auto up = centre.translated (0.0f, -10.0f);

    switch (c.before)
    {
        case BeforeDeletion::hovered:               mouse.moveTo (*knob, centre); break;
        case BeforeDeletion::pressed:               mouse.press (*knob, centre); break;
        case BeforeDeletion::dragged:               mouse.press (*knob, centre); mouse.dragTo (*knob, up); break;
        case BeforeDeletion::middleButtonDragged:   mouse.press (*knob, centre, Mouse::middle); mouse.dragTo (*knob, up); break;
        case BeforeDeletion::dragFinished:          mouse.press (*knob, centre); mouse.dragTo (*knob, up); mouse.release (*knob, up); break;
    }

    // Unbounded movement should be on before deletion only while a button is still held.
    const auto buttonHeld = c.before != BeforeDeletion::hovered && c.before != BeforeDeletion::dragFinished;
    ASSERT_EQ (unboundedMovementOn(), buttonHeld);

    knob.reset();

    // A knob deleted with a gesture open must end it exactly once. A hover opens none, and a
    // finished drag has already ended its own, so begins and ends match in every case.
    EXPECT_EQ (host->begins, c.gestures);
    EXPECT_EQ (host->ends, c.gestures);
    EXPECT_EQ (host->values, c.values);
    EXPECT_FALSE (unboundedMovementOn());

    // The release that finally comes finds no knob and ends nothing a second time.
    mouse.release (window, { 150.0f, 150.0f });
    pumpMessages();
    EXPECT_EQ (host->begins, c.gestures);
    EXPECT_EQ (host->ends, c.gestures);
}

// A press alone is one gesture with no value; a drag with either button, finished or not, is one
// gesture with one value.
INSTANTIATE_TEST_SUITE_P (States, KnobDeleted,
    ::testing::Values (DeletionCase { "Hovered", BeforeDeletion::hovered, 0, 0 },
                       DeletionCase { "Pressed", BeforeDeletion::pressed, 1, 0 },
                       DeletionCase { "Dragged", BeforeDeletion::dragged, 1, 1 },
                       DeletionCase { "MiddleButtonDragged", BeforeDeletion::middleButtonDragged, 1, 1 },
                       DeletionCase { "DragFinished", BeforeDeletion::dragFinished, 1, 1 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (KnobFixture, DeletingAnIdleKnobLeavesAnotherKnobsDragAlone)
{
    makeKnob ("drive");
    // Counts the other knob's parameter separately from the knob under test.
    HostSide mixHost (param ("mix"));

    mouse.press (otherKnob, { 45.0f, 45.0f });
    mouse.dragTo (otherKnob, { 45.0f, 35.0f });
    ASSERT_TRUE (unboundedMovementOn());

    knob.reset();
    // Deleting a knob that holds no drag must leave the other knob's unbounded movement and open
    // gesture running.
    EXPECT_TRUE (unboundedMovementOn());
    EXPECT_EQ (host->begins + host->ends, 0);
    EXPECT_EQ (mixHost.ends, 0);

    mouse.release (otherKnob, { 45.0f, 35.0f });
    EXPECT_FALSE (unboundedMovementOn());
    EXPECT_EQ (mixHost.begins, 1);
    EXPECT_EQ (mixHost.ends, 1);
}

TEST_F (KnobFixture, AMenuLeftOpenClosesWithTheKnob)
{
    makeKnob ("drive");
    mouse.click (*knob, centre, Mouse::right);
    ASSERT_TRUE (menuIsOpen());

    knob.reset();
    // Deleting the knob dismisses its open menu at once; after pumping, no late answer has changed
    // drive.
    EXPECT_FALSE (menuIsOpen());

    pumpMessages();
    EXPECT_FLOAT_EQ (plainValue (param ("drive")), 0.45f);
}

TEST_F (KnobFixture, AKnobWhoseMenuHasAnsweredLeavesAnotherMenuOpen)
{
    makeKnob ("drive");
    mouse.click (*knob, centre, Mouse::right);
    ASSERT_TRUE (menuIsOpen());
    // The first menu is answered and closed before the other knob opens its own.
    typeKey (window, juce::KeyPress (juce::KeyPress::escapeKey));
    pumpMessages();
    ASSERT_FALSE (menuIsOpen());

    mouse.click (otherKnob, { 45.0f, 45.0f }, Mouse::right);
    ASSERT_TRUE (menuIsOpen());

    knob.reset();
    // The deleted knob's menu was already answered, so the other knob's menu must survive the
    // deletion.
    EXPECT_TRUE (menuIsOpen());
}

//==============================================================================
TEST_F (KnobFixture, HelpLineFollowsThePointerAndTheDrag)
{
    makeKnob ("drive");

    // Hovering shows the title, the value with its unit, and the help text followed by the hint.
    mouse.moveTo (*knob, centre);
    ASSERT_FALSE (info.calls.empty());
    EXPECT_EQ (info.last().title, "DRIVE");
    EXPECT_EQ (info.last().value, "45 %");
    EXPECT_EQ (info.last().help, "Help of drive\n" + knobHint);
    EXPECT_TRUE (knob->hovered);

    mouse.press (*knob, centre);
    mouse.dragTo (*knob, centre.translated (0.0f, -10.0f));
    // 10 px up during the drag, and the value text follows to 50 %.
    EXPECT_EQ (info.last().value, "50 %");

    // Leaving while dragging keeps the knob's texts up; the release away clears them.
    mouse.dragTo (*knob, { -40.0f, 70.0f });
    EXPECT_FALSE (info.last().cleared);

    mouse.release (*knob, { -40.0f, 70.0f });
    EXPECT_FALSE (knob->hovered);
    EXPECT_TRUE (info.showsDefault());

    // Automation moves the drawn knob but leaves the help line alone.
    const auto callsBefore = info.calls.size();
    setPlain (param ("drive"), 0.9f);
    // Automation moves normalisedValue to 0.9 without any help-line call.
    EXPECT_NEAR (knob->normalisedValue, 0.9, 1.0e-6);
    EXPECT_EQ (info.calls.size(), callsBefore);
}

//==============================================================================
/** A test picture: a blue face with a red pointer straight up. */
juce::Image pointerPicture()
{
    // A 64×64 transparent image with a blue disc filling it and a red bar 12 px wide from the top
    // edge to the middle.
    juce::Image image (juce::Image::ARGB, 64, 64, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::blue);
    g.fillEllipse (0.0f, 0.0f, 64.0f, 64.0f);
    g.setColour (juce::Colours::red);
    g.fillRect (26, 0, 12, 32);
    return image;
}

struct AngleCase
{
    const char* name;
    float value;
    float degrees;
};

class KnobPicture  : public KnobFixture, public ::testing::WithParamInterface<AngleCase> {};

TEST_P (KnobPicture, TurnsClockwiseThrough270Degrees)
{
    const auto& c = GetParam();
    makeKnob ("drive", pointerPicture());
    // Enlarged to 200×200, so the centre is at (100, 100) in knob coordinates.
    knob->setBounds (100, 100, 200, 200);
    setPlain (param ("drive"), c.value);

    const auto image = paintToImage (*knob);
    // Samples at an angle measured clockwise from straight up, 0.35 × 0.83 × 200 = 58.1 px from
    // the centre.
    const auto at = [&image] (float degrees)
    {
        const auto a = juce::degreesToRadians (degrees);
        const auto r = 0.35f * 0.83f * 200.0f;
        return image.getPixelAt (juce::roundToInt (100.0f + r * std::sin (a)), juce::roundToInt (100.0f - r * std::cos (a)));
    };

    // Red must lie at the expected angle and blue a quarter turn to either side; a tolerance of 40
    // absorbs scaling and antialiasing.
    EXPECT_TRUE (coloursMatch (at (c.degrees), juce::Colours::red, 40));
    EXPECT_TRUE (coloursMatch (at (c.degrees + 90.0f), juce::Colours::blue, 40));
    EXPECT_TRUE (coloursMatch (at (c.degrees - 90.0f), juce::Colours::blue, 40));
}

// The angle is -135 + 270 × value: 0 gives -135 degrees, 0.5 straight up, 1.0 gives 135.
INSTANTIATE_TEST_SUITE_P (Angles, KnobPicture,
    ::testing::Values (AngleCase { "Bottom", 0.0f, -135.0f },
                       AngleCase { "Middle", 0.5f, 0.0f },
                       AngleCase { "Top", 1.0f, 135.0f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (KnobFixture, RingShowsWhileHoveredAndStrongerWhileDragged)
{
    makeKnob ("drive");
    knob->setBounds (100, 100, 200, 200);

    // On the ring, straight above the centre: 0.415 W + t from it, t = 0.022 W.
    const auto x = 100, y = juce::roundToInt (100.0f - (0.415f * 200.0f + 4.4f) - 0.5f);
    // y works out to round(100 − 87.4 − 0.5) = 12. The unhovered pixel is the reference: hovering
    // should lay the accent at alpha 0.5 over it, and pressing at 0.85.
    const auto bare = paintToImage (*knob).getPixelAt (x, y);

    mouse.moveTo (*knob, { 100.0f, 100.0f });
    EXPECT_TRUE (coloursMatch (paintToImage (*knob).getPixelAt (x, y), over (bare, Palette::accent.withAlpha (0.5f)), 3));

    mouse.press (*knob, { 100.0f, 100.0f });
    EXPECT_TRUE (coloursMatch (paintToImage (*knob).getPixelAt (x, y), over (bare, Palette::accent.withAlpha (0.85f)), 3));
    mouse.release (*knob, { 100.0f, 100.0f });
}

TEST_F (KnobFixture, MiniLayoutDrawsTheDiscUnderTheShadow)
{
    makeKnob ("drive");
    knob->setBounds (100, 100, 200, 200);

    // Left of the centre, 0.47 W out: inside the disc and on its light ring.
    const auto x = 100 - 94, y = 100;
    // Pixel (6, 100), 94 px left of centre. It is painted before mini is set, so it holds only
    // what the normal layout draws there.
    const auto shadowOnly = paintToImage (*knob).getPixelAt (x, y);

    knob->mini = true;
    // The expected disc is cream at 0.92 over ink at 0.55 over nothing; the normal layout's pixel
    // is expected drawn on top of it.
    const auto disc = over (over (juce::Colours::transparentBlack, Palette::ink.withAlpha (0.55f)),
                            Palette::cream.withAlpha (0.92f));

    EXPECT_TRUE (coloursMatch (paintToImage (*knob).getPixelAt (x, y), over (disc, shadowOnly), 3));
}
} // namespace
