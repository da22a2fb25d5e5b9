// The UPDATE tag: what the editor shows for the version the update service remembers,
// and where a click on it leads.

#include "EditorFixture.h"
#include "editor/VersionText.h"

#include <cstdlib>

// Xlib's error hook, declared here rather than through its header, whose macros clash
// with the framework's names.
extern "C" int (*XSetErrorHandler (int (*handler) (void*, void*))) (void*, void*);

namespace
{
using EditorTesting::EditorTest;
using EditorTesting::writeSettings;

const juce::String trustedAddress { "https://" KLAMMOR_WEB_HOST "/plugins/klammor/v4" };

TEST (VersionText, SplitsTheCodeIntoItsThreeParts)
{
    const std::pair<int, const char*> cases[] = { { 301, "0.3.1" }, { 302, "0.3.2" }, { 10200, "1.2.0" },
                                                  { 21003, "2.10.3" }, { 999999, "99.99.99" } };

    for (const auto& [code, text] : cases)
        EXPECT_EQ (Klammor::versionToText (code), text) << code;
}

//==============================================================================
struct Remembered
{
    int version;
    bool expectShown;
    const char* expectValue;
};

class RememberedVersionTest : public EditorTest,
                              public ::testing::WithParamInterface<Remembered>
{
};

TEST_P (RememberedVersionTest, DecidesTheTagWhenTheWindowOpens)
{
    const auto& c = GetParam();
    writeSettings ({ { "latestVersion", juce::String (c.version) }, { "latestUrl", trustedAddress } });

    auto& e = open();
    EXPECT_EQ (e.updateTag.isVisible(), c.expectShown);
    EXPECT_EQ (e.updateTag.value, c.expectValue);
    EXPECT_EQ (e.shownUpdateVersion, c.expectShown ? c.version : 0);
    EXPECT_EQ (e.updateTag.label, "UPDATE");

    if (c.expectShown)
    {
        EXPECT_EQ (e.updateTag.help, "A newer version is on " KLAMMOR_MAKER_DOMAIN " (you have v0.3.1).");
        EXPECT_EQ (e.downloadUrl, trustedAddress);
        EXPECT_EQ (e.updateTag.getBounds(), (e.geometry.updateTagBounds * e.scale).toNearestInt());
    }
}

INSTANTIATE_TEST_SUITE_P (Editor, RememberedVersionTest, ::testing::Values (
    Remembered { 0, false, "" },
    Remembered { 301, false, "" },
    Remembered { 302, true, "v0.3.2" },
    Remembered { 400, true, "v0.4.0" },
    Remembered { 21003, true, "v2.10.3" }));

//==============================================================================
class LiveServiceTest : public EditorTest
{
protected:
    void remember (int version, const juce::String& address)
    {
        auto& service = *editor->updateService;
        const juce::ScopedLock sl (service.lock);
        service.latestVersion = version;
        service.latestUrl = address;
    }

    void tick()     { static_cast<juce::Timer&> (*editor).timerCallback(); }
};

TEST_F (LiveServiceTest, FollowsANewResultWithinOneTick)
{
    open();
    EXPECT_FALSE (editor->updateTag.isVisible());

    remember (500, trustedAddress);
    tick();
    EXPECT_TRUE (editor->updateTag.isVisible());
    EXPECT_EQ (editor->updateTag.value, "v0.5.0");

    remember (21003, trustedAddress + "/b");
    tick();
    EXPECT_EQ (editor->updateTag.value, "v2.10.3");
    EXPECT_EQ (editor->downloadUrl, trustedAddress + "/b");

    remember (301, trustedAddress);
    tick();
    EXPECT_FALSE (editor->updateTag.isVisible());
    EXPECT_EQ (editor->shownUpdateVersion, 0);
}

TEST_F (LiveServiceTest, ANewAddressWithTheSameVersionDoesNotReachTheTag)
{
    writeSettings ({ { "latestVersion", "400" }, { "latestUrl", trustedAddress } });
    open();
    ASSERT_EQ (editor->downloadUrl, trustedAddress);

    remember (400, trustedAddress + "/other");
    tick();
    EXPECT_EQ (editor->downloadUrl, trustedAddress);
}

class RefusedAddressTest : public EditorTest,
                           public ::testing::WithParamInterface<const char*>
{
};

TEST_P (RefusedAddressTest, LeadsToTheProductPageInstead)
{
    writeSettings ({ { "latestVersion", "400" }, { "latestUrl", GetParam() } });
    auto& e = open();

    ASSERT_TRUE (e.updateTag.isVisible());
    EXPECT_EQ (e.downloadUrl, "https://" KLAMMOR_WEB_HOST "/plugins/klammor");
}

INSTANTIATE_TEST_SUITE_P (Editor, RefusedAddressTest, ::testing::Values (
    "",
    "http://" KLAMMOR_WEB_HOST "/plugins/klammor/v4",
    "https://elsewhere.example/download",
    "https://" KLAMMOR_MAKER_DOMAIN ".evil.example/x"));

//==============================================================================
/** Puts a recording xdg-open first on PATH for the test's life. */
class RecordingBrowser
{
public:
    RecordingBrowser()
    {
        const auto script = folder.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\nprintf '%s' \"$1\" > \"" + log.getFullPathName() + ".tmp\"\n"
                                "mv \"" + log.getFullPathName() + ".tmp\" \"" + log.getFullPathName() + "\"\n",
                                false, false, "\n");
        script.setExecutePermission (true);

        oldPath = juce::String (getenv ("PATH"));
        setenv ("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~RecordingBrowser()
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    /** The address the browser was asked to open, waiting up to 5 s for it to arrive. */
    juce::String receivedAddress()
    {
        for (int waited = 0; waited < 5000 && ! log.existsAsFile(); waited += 20)
            juce::Thread::sleep (20);

        return log.loadFileAsString();
    }

private:
    juce::File folder { juce::File::createTempFile ("browser") };
    juce::File log { folder.getChildFile ("opened.txt") };
    juce::String oldPath;
    const bool made = folder.createDirectory().wasOk();
};

/** Puts the editor in a window of its own: a click counts only inside a component that is
    really on screen. Built as a plug-in, the framework leaves Xlib's default error
    handler in place, which ends the process on the harmless errors a test window's
    set-up may cause; a host installs its own handler, and so does this test.
*/
struct OnScreen
{
    explicit OnScreen (juce::Component& c) : component (c)
    {
        XSetErrorHandler ([] (void*, void*) { return 0; });
        component.addToDesktop (0);
        component.setVisible (true);
    }

    ~OnScreen()     { component.removeFromDesktop(); }

    juce::Component& component;
};

juce::MouseEvent releaseInside (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, juce::Time::getCurrentTime(),
             centre, juce::Time::getCurrentTime(), 1, false };
}

TEST_F (EditorTest, ClickingTheTagOpensTheDownloadAddressInTheBrowser)
{
    writeSettings ({ { "latestVersion", "400" }, { "latestUrl", trustedAddress } });
    auto& e = open();
    ASSERT_TRUE (e.updateTag.isVisible());

    OnScreen window (e);
    RecordingBrowser browser;
    e.showInfo ("UPDATE", "v0.4.0", "x");
    e.updateTag.mouseUp (releaseInside (e.updateTag));

    EXPECT_EQ (browser.receivedAddress(), trustedAddress);
    EXPECT_EQ (e.titleText(), "KLAMMOR");      // the tag clears the help line first
}

TEST_F (EditorTest, ClickingTheTagWithARefusedAddressOpensTheProductPage)
{
    writeSettings ({ { "latestVersion", "400" }, { "latestUrl", "https://elsewhere.example/x" } });
    auto& e = open();

    OnScreen window (e);
    RecordingBrowser browser;
    e.updateTag.mouseUp (releaseInside (e.updateTag));

    EXPECT_EQ (browser.receivedAddress(), "https://" KLAMMOR_WEB_HOST "/plugins/klammor");
}
} // namespace
