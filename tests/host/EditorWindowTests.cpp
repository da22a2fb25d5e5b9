// The editor window as a host opens it: through the built module's VST3 view, embedded
// in a window of this program.

#include "host/HostedPlugin.h"
#include "host/ScopedEnvironment.h"

#include <gtest/gtest.h>

// Xlib's error hook, declared here rather than through its header, whose macros clash
// with the framework's names.
extern "C" int (*XSetErrorHandler (int (*handler) (void*, void*))) (void*, void*);

namespace juce
{
// The framework's own step of its message loop (what runDispatchLoopUntil repeats, which
// is compiled only with modal loops enabled).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
using KlammorHost::HostedPlugin;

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

    static void pump (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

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
