#pragma once

// Drives the controls the way a user does: each control sits in a real window on the
// (virtual) display, mouse events go through the window's peer and the desktop's mouse
// source, key presses go to the focused component, and posted messages are dispatched.

#include <juce_audio_processors/juce_audio_processors.h>

#include "common/MessagePump.h"
#include "editor/controls/InfoListener.h"

#include <gtest/gtest.h>

#include <vector>

namespace ControlTests
{
using KlammorTest::pumpMessages;

inline void pumpMessagesFor (int milliseconds)   { KlammorTest::pumpFor (milliseconds); }

//==============================================================================
/** Remembers every help-line call in order. */
struct RecordingInfoListener  : public Klammor::UI::InfoListener
{
    struct Call
    {
        bool cleared = false;
        juce::String title, value, help;
    };

    void showInfo (const juce::String& title, const juce::String& value, const juce::String& help) override
    {
        calls.push_back ({ false, title, value, help });
    }

    void clearInfo() override   { calls.push_back ({ true, {}, {}, {} }); }

    const Call& last() const
    {
        static const Call none { true, "<no call>", {}, {} };
        return calls.empty() ? none : calls.back();
    }

    /** The help line as the editor would show it now: empty texts after a clear. */
    bool showsDefault() const       { return calls.empty() || last().cleared; }

    std::vector<Call> calls;
};

//==============================================================================
/** Counts what the host hears from one parameter. */
struct HostSide  : private juce::AudioProcessorParameter::Listener
{
    explicit HostSide (juce::AudioProcessorParameter& p) : parameter (p)   { parameter.addListener (this); }
    ~HostSide() override                                                  { parameter.removeListener (this); }

    void reset()    { begins = ends = values = 0; }

    juce::AudioProcessorParameter& parameter;
    int begins = 0, ends = 0, values = 0;

private:
    void parameterValueChanged (int, float) override            { ++values; }
    void parameterGestureChanged (int, bool starting) override  { ++(starting ? begins : ends); }
};

//==============================================================================
/** A plain top-level window on the display that holds the controls under test. */
class TestWindow  : public juce::Component
{
public:
    TestWindow (int width, int height)
    {
        setOpaque (true);
        setBounds (40, 40, width, height);
        addToDesktop (0);
        setVisible (true);
        pumpMessages();
    }

    ~TestWindow() override
    {
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override    { g.fillAll (juce::Colours::grey); }

    // What reaches the window itself: a control that keeps an event never passes it up.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override  { ++wheelsReceived; }
    bool keyPressed (const juce::KeyPress&) override                                         { ++keysReceived; return false; }

    int wheelsReceived = 0;
    int keysReceived = 0;

    void add (juce::Component& c, juce::Rectangle<int> bounds)
    {
        c.setBounds (bounds);
        addAndMakeVisible (c);
    }
};

//==============================================================================
/** The user's mouse: events enter through the window's peer like the window system's,
    so the framework works out enter and exit, clicks and double-clicks, the event
    component, and calls the desktop's global mouse listeners. The display's pointer is
    moved along, so the framework's "is the mouse over it" questions see it too.
*/
class Mouse
{
public:
    static constexpr auto left   = juce::ModifierKeys::leftButtonModifier;
    static constexpr auto right  = juce::ModifierKeys::rightButtonModifier;
    static constexpr auto middle = juce::ModifierKeys::middleButtonModifier;
    static constexpr auto shift  = juce::ModifierKeys::shiftModifier;
    static constexpr auto ctrl   = juce::ModifierKeys::ctrlModifier;
    static constexpr auto alt    = juce::ModifierKeys::altModifier;

    explicit Mouse (TestWindow& w) : window (w)
    {
        // Far enough from any earlier test's presses that none counts as a double-click.
        clock = juce::jmax (clock + 5000, juce::Time::currentTimeMillis());
    }

    /** Moves with no button held (to a point in c's coordinates). */
    void moveTo (juce::Component& c, juce::Point<float> p, int keys = 0)     { send (c, p, keys & ~buttonMask); }
    void moveTo (juce::Component& c, float x, float y, int keys = 0)         { moveTo (c, { x, y }, keys); }

    /** Moves there, then presses the buttons in `flags` (with any keys in `flags`). */
    void press (juce::Component& c, juce::Point<float> p, int flags = left)
    {
        held = flags & buttonMask;
        send (c, p, flags & ~buttonMask);
        send (c, p, flags);
    }

    /** Moves with the pressed buttons held. */
    void dragTo (juce::Component& c, juce::Point<float> p, int keys = 0)    { send (c, p, (keys & ~buttonMask) | held); }

    /** Releases every button. */
    void release (juce::Component& c, juce::Point<float> p, int keys = 0)   { held = 0; send (c, p, keys & ~buttonMask); }

    void click (juce::Component& c, juce::Point<float> p, int flags = left)
    {
        press (c, p, flags);
        release (c, p, flags);
    }

    void doubleClick (juce::Component& c, juce::Point<float> p, int flags = left)
    {
        click (c, p, flags);
        click (c, p, flags);
    }

    /** Moves away from every control, onto the bare window. */
    void leave()   { send (window, { 1.0f, 1.0f }, 0); }

    /** Turns the wheel where the pointer is (buttons stay as they are). */
    void wheel (juce::Component& c, juce::Point<float> p, float deltaY, bool reversed = false, int keys = 0)
    {
        juce::Desktop::setMousePosition (c.localPointToGlobal (p).roundToInt());
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = reversed;
        details.isSmooth = false;
        details.isInertial = false;
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys ((keys & ~buttonMask) | held);
        peer().handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, peerPoint (c, p), tick(), details);
    }

private:
    static constexpr int buttonMask = juce::ModifierKeys::allMouseButtonModifiers;

    juce::ComponentPeer& peer()
    {
        auto* p = window.getPeer();
        jassert (p != nullptr);
        return *p;
    }

    juce::Point<float> peerPoint (juce::Component& c, juce::Point<float> p)
    {
        return window.getLocalPoint (&c, p);
    }

    juce::int64 tick()   { return clock += 10; }

    void send (juce::Component& c, juce::Point<float> p, int flags)
    {
        const auto screen = c.localPointToGlobal (p);
        juce::Desktop::setMousePosition (screen.roundToInt());

        const juce::ModifierKeys mods (flags);
        juce::ModifierKeys::currentModifiers = mods;
        peer().handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peerPoint (c, p), mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 tick());
    }

    TestWindow& window;
    int held = 0;
    static inline juce::int64 clock = 0;
};

//==============================================================================
/** Types into whatever holds the keyboard focus, through the window's peer; true when
    some component used the key.
*/
inline bool typeKey (juce::Component& window, const juce::KeyPress& key)
{
    if (auto* p = window.getPeer())
        return p->handleKeyPress (key);

    return false;
}

inline void typeText (juce::Component& window, const juce::String& text)
{
    for (auto c : text)
        typeKey (window, juce::KeyPress ((int) c, 0, c));
}

//==============================================================================
/** Paints a component on its own, as it paints itself in the window. */
inline juce::Image paintToImage (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, c.getWidth()), juce::jmax (1, c.getHeight()), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

/** The colour that results from drawing `top` over `bottom`, as the renderer blends. */
inline juce::Colour over (juce::Colour bottom, juce::Colour top)
{
    return bottom.overlaidWith (top);
}

/** True while a pop-up menu is open: menus run modally. */
inline bool menuIsOpen()
{
    return juce::Component::getCurrentlyModalComponent() != nullptr;
}

inline void closeAllMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
}

/** True when two colours differ by at most `tolerance` in every channel. */
inline ::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 4)
{
    const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

    if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
        && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true)
                                         << " is not " << expected.toDisplayString (true);
}

//==============================================================================
/** Sets a parameter to a plain value the way host automation arrives on the message thread. */
inline void setPlain (juce::RangedAudioParameter& p, float plain)
{
    p.setValueNotifyingHost (p.convertTo0to1 (plain));
}

inline float plainValue (juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}

/** The number of global mouse listeners registered with the desktop (every text field
    keeps one of its own for its whole life, so tests compare counts).
*/
int globalMouseListenerCount();

} // namespace ControlTests
