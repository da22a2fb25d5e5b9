// The editor window as a host opens it: through the built module's VST3 view, embedded
// in a window of this program.

#include "common/MessagePump.h"
#include "host/HostedPlugin.h"
#include "host/ScopedEnvironment.h"

#include <gtest/gtest.h>

// Xlib's error hook and the XTest calls that play the user's mouse, declared here rather
// than through their headers, whose macros clash with the framework's names.
extern "C"
{
int (*XSetErrorHandler (int (*handler) (void*, void*))) (void*, void*);
void* XOpenDisplay (const char* name);
int XCloseDisplay (void* display);
int XFlush (void* display);
int XTestFakeMotionEvent (void* display, int screen, int x, int y, unsigned long delay);
int XTestFakeButtonEvent (void* display, unsigned int button, int isPress, unsigned long delay);
unsigned long XDefaultRootWindow (void* display);
int XQueryPointer (void* display, unsigned long window, unsigned long* rootReturn, unsigned long* childReturn,
                   int* rootX, int* rootY, int* windowX, int* windowY, unsigned int* buttons);
}

namespace
{
using KlammorHost::HostedPlugin;
using KlammorTest::pumpUntil;

class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without an application object the framework leaves Xlib's default error handler
        // in place, which ends the process on the harmless errors that creating a window
        // on a bare X server causes; a host installs its own handler, so does this test.
        XSetErrorHandler ([] (void*, void*) { return 0; });

        // A fresh remembered answer, so opening never starts a network check. It lives in
        // a home of this test's own: left behind, it would keep every later case of the
        // program from checking for an hour.
        ASSERT_TRUE (home.writeSetting ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis())));

        juce::String error;
        plugin = HostedPlugin::load (KlammorHost::defaultBundle(), 48000.0, 512, error);
        ASSERT_NE (plugin, nullptr) << error;
    }

    static void pump (int milliseconds)       { KlammorTest::pumpFor (milliseconds); }

    /** Opens the editor in a window on the desktop, lets it paint, closes it; returns the
        size the module's view asked for.
    */
    juce::Rectangle<int> openAndClose (int showMilliseconds)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->instance().createEditor());

        if (editor == nullptr)
            return {};

        const auto size = editor->getLocalBounds();

        {
            juce::Component window;
            window.setSize (size.getWidth(), size.getHeight());
            window.addAndMakeVisible (*editor);
            window.addToDesktop (0);
            window.setVisible (true);
            pump (showMilliseconds);
            window.removeChildComponent (editor.get());
        }

        editor.reset();
        return size;
    }

    void setLayoutInSavedState (const juce::String& layout)
    {
        auto state = plugin->savedState();
        ASSERT_NE (state, nullptr);
        ASSERT_EQ (state->getTagName(), "STATE");
        state->setAttribute ("layout", layout);
        ASSERT_TRUE (plugin->restoreState (*state));
    }

    static juce::int64 residentBytes()
    {
        const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);
        return fields[1].getLargeIntValue() * (juce::int64) getpagesize();
    }

    // Declared first, so the plug-in and its update service are gone before HOME returns.
    KlammorHostTest::ScopedTemporaryHome home;
    std::unique_ptr<HostedPlugin> plugin;
};

//==============================================================================
/** The user's mouse, as the X server sees it: the plug-in's view lives in the module with
    its own copy of the framework and its own X connection, so only real X input reaches it.
*/
class XMouse
{
public:
    XMouse() : display (XOpenDisplay (nullptr)) {}

    ~XMouse()
    {
        if (display == nullptr)
            return;

        if (held)
            release();

        XCloseDisplay (display);
    }

    bool isOpen() const     { return display != nullptr; }

    /** How many mapped windows lie nested under the pointer, counted from the screen's root:
        the test's own window is 1, the host side's embedding window 2, and the module's
        view, which the module maps in its own time, 3.
    */
    int windowDepthUnderPointer() const
    {
        int depth = 0;

        for (auto window = XDefaultRootWindow (display);;)
        {
            unsigned long root = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int buttons = 0;

            if (! XQueryPointer (display, window, &root, &child, &rootX, &rootY, &x, &y, &buttons) || child == 0)
                return depth;

            window = child;
            ++depth;
        }
    }

    void moveTo (juce::Point<int> screen)   { XTestFakeMotionEvent (display, -1, screen.x, screen.y, 0); XFlush (display); }
    void press()                            { held = true;  XTestFakeButtonEvent (display, 1, 1, 0); XFlush (display); }
    void release()                          { held = false; XTestFakeButtonEvent (display, 1, 0, 0); XFlush (display); }

private:
    void* display;
    bool held = false;
};

/** Counts the gestures the host hears of one of the module's parameters. */
struct GestureCounter  : private juce::AudioProcessorParameter::Listener
{
    explicit GestureCounter (juce::AudioProcessorParameter& p) : parameter (p)   { parameter.addListener (this); }
    ~GestureCounter() override                                                  { parameter.removeListener (this); }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0;

private:
    void parameterValueChanged (int, float) override            {}
    void parameterGestureChanged (int, bool starting) override  { ++(starting ? begins : ends); }
};

struct CloseDuringDragCase
{
    const char* name;
    bool releasedBeforeClosing;
};

class EditorClosedDuringADrag : public EditorWindowTest,
                                public ::testing::WithParamInterface<CloseDuringDragCase>
{
};

TEST_P (EditorClosedDuringADrag, HostHearsEveryGestureEndExactlyOnce)
{
    auto* drive = plugin->parameter ("Drive");
    ASSERT_NE (drive, nullptr);
    GestureCounter gestures (*drive);
    const auto valueBefore = drive->getValue();

    XMouse mouse;
    ASSERT_TRUE (mouse.isOpen());

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->instance().createEditor());
    ASSERT_NE (editor, nullptr);
    ASSERT_EQ (editor->getWidth(), 800);

    {
        juce::Component window;
        window.setBounds (editor->getLocalBounds().withPosition (40, 40));
        window.addAndMakeVisible (*editor);
        window.addToDesktop (0);
        window.setVisible (true);
        pump (400);

        // The drive knob's centre in the full layout at half its design size.
        const auto knob = window.getScreenPosition() + juce::Point<int> (491, 341);

        // The module maps its view in its own time, and a press that lands before the view
        // is there reaches no knob: the press waits until the view is under the pointer.
        mouse.moveTo (knob);
        ASSERT_TRUE (pumpUntil ([&] { return mouse.windowDepthUnderPointer() >= 3; }, 5000))
            << "the module's view never appeared under the pointer";
        pump (100);
        mouse.press();
        pumpUntil ([&] { return gestures.begins > 0; }, 5000);

        mouse.moveTo (knob.translated (0, -20));
        pumpUntil ([&] { return drive->getValue() > valueBefore; }, 3000);

        EXPECT_EQ (gestures.begins, 1);
        EXPECT_EQ (gestures.ends, 0);
        EXPECT_GT (drive->getValue(), valueBefore) << "the drag did not reach the knob";

        if (GetParam().releasedBeforeClosing)
        {
            mouse.release();
            pump (100);
        }

        window.removeChildComponent (editor.get());
    }

    editor.reset();
    pump (100);

    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);

    // The button that finally comes up finds no window and ends nothing again.
    mouse.release();
    pump (100);
    EXPECT_EQ (gestures.begins, 1);
    EXPECT_EQ (gestures.ends, 1);
}

INSTANTIATE_TEST_SUITE_P (Editor, EditorClosedDuringADrag,
    ::testing::Values (CloseDuringDragCase { "ButtonStillDown", false },
                       CloseDuringDragCase { "ButtonReleasedFirst", true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST_F (EditorWindowTest, OpensFullAt800x500InAnOrdinaryHost)
{
    EXPECT_EQ (openAndClose (100), juce::Rectangle<int> (0, 0, 800, 500));
}

TEST_F (EditorWindowTest, ASavedStateWithTheMiniLayoutOpensTheNextEditorInMini)
{
    setLayoutInSavedState ("mini");
    EXPECT_EQ (openAndClose (100), juce::Rectangle<int> (0, 0, 480, 200));

    setLayoutInSavedState ("full");
    EXPECT_EQ (openAndClose (50), juce::Rectangle<int> (0, 0, 800, 500));
}

TEST_F (EditorWindowTest, OpensAndClosesFiftyTimesWithoutGrowing)
{
    // Warm up: fonts, the image cache and the X connection settle in the first rounds.
    for (int i = 0; i < 5; ++i)
        ASSERT_FALSE (openAndClose (20).isEmpty());

    const auto before = residentBytes();

    for (int i = 0; i < 50; ++i)
        ASSERT_FALSE (openAndClose (20).isEmpty()) << "round " << i;

    // One leaked window would keep at least its rescaled background (800 x 500 x 4
    // bytes); fifty of them would add some 80 MB. Under AddressSanitizer freed memory
    // waits in a quarantine, so the resident size says nothing there; its leak check at
    // the program's end finds a kept window instead.
   #if ! defined (KLAMMOR_SANITIZE_ADDRESS)
    const auto grown = residentBytes() - before;
    EXPECT_LT (grown, 24 * 1024 * 1024) << "resident memory grew by " << grown << " bytes";
   #else
    juce::ignoreUnused (before);
   #endif
}
} // namespace
