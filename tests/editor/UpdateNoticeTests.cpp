// The UPDATE tag: what the editor shows for the version the update service remembers,
// and where a click on it leads.

#include "EditorFixture.h"
#include "common/RecordingBrowser.h"
#include "editor/VersionText.h"

#include <cstdlib>

// Xlib's error hook, declared here rather than through its header, whose macros clash
// with the framework's names.
extern "C" int (*XSetErrorHandler (int (*handler) (void*, void*))) (void*, void*);

namespace
{
using EditorTesting::EditorTest;
using EditorTesting::writeSettings;
using KlammorTest::RecordingBrowser;

// The download address the editor keeps as given: https on the web host under the product's path,
// built by joining literals around the macro.
const juce::String trustedAddress { "https://" KLAMMOR_WEB_HOST "/plugins/klammor/v4" };

// Version codes hold major × 10000 + minor × 100 + patch, so 21003 is 2, 10 and 3, giving
// "2.10.3", and 301 gives "0.3.1".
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
    // version is written to the settings as latestVersion. expectShown and expectValue are the
    // tag's visibility and value text once the editor opens.
    int version;
    bool expectShown;
    const char* expectValue;
};

class RememberedVersionTest : public EditorTest,
                              public ::testing::WithParamInterface<Remembered>
{
};

// The settings are written before open(), so the editor judges the remembered version as it is
// built. shownUpdateVersion stays 0 whenever the tag is hidden.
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
        // The help text names the installed v0.3.1. This matches code 301 leaving the tag hidden:
        // only codes above 301 count as newer.
        EXPECT_EQ (e.updateTag.help, "A newer version is on " KLAMMOR_MAKER_DOMAIN " (you have v0.3.1).");
        EXPECT_EQ (e.downloadUrl, trustedAddress);
        // The tag sits at the layout's updateTagBounds, scaled by the editor's scale and rounded
        // to whole pixels.
        EXPECT_EQ (e.updateTag.getBounds(), (e.geometry.updateTagBounds * e.scale).toNearestInt());
    }
}

// Codes 0 and 301, the installed version, keep the tag hidden. Codes 302, 400 and 21003 show it,
// with the code turned into text after a "v".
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
    // Writes a result straight into the editor's update service, taking the service's own lock so
    // the version and address change together for any reader holding it.
    void remember (int version, const juce::String& address)
    {
        auto& service = *editor->updateService;
        const juce::ScopedLock sl (service.lock);
        service.latestVersion = version;
        service.latestUrl = address;
    }

    // Calls the editor's timer callback through its juce::Timer base, so each test decides exactly
    // when the editor polls the service, without running a message loop.
    void tick()     { static_cast<juce::Timer&> (*editor).timerCallback(); }
};

// The tag follows every new result after one tick. A newer version shows with its text, and a
// later one replaces both text and address. Going back to 301 hides the tag and resets
// shownUpdateVersion to 0.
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

// The address is taken only along with a new version. With 400 already shown, a new address for
// 400 leaves downloadUrl as it was at open().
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

// The tag still shows, because 400 is newer; only downloadUrl falls back to the product page.
TEST_P (RefusedAddressTest, LeadsToTheProductPageInstead)
{
    writeSettings ({ { "latestVersion", "400" }, { "latestUrl", GetParam() } });
    auto& e = open();

    ASSERT_TRUE (e.updateTag.isVisible());
    EXPECT_EQ (e.downloadUrl, "https://" KLAMMOR_WEB_HOST "/plugins/klammor");
}

// Refused inputs: an empty address, the same path over plain http, another host, and a host that
// only begins with the maker's domain as a label.
INSTANTIATE_TEST_SUITE_P (Editor, RefusedAddressTest, ::testing::Values (
    "",
    "http://" KLAMMOR_WEB_HOST "/plugins/klammor/v4",
    "https://elsewhere.example/download",
    "https://" KLAMMOR_MAKER_DOMAIN ".evil.example/x"));

//==============================================================================
/** Puts the editor in a window of its own: a click counts only inside a component that is
    really on screen. Built as a plug-in, the framework leaves Xlib's default error
    handler in place, which ends the process on the harmless errors a test window's
    set-up may cause; a host installs its own handler, and so does this test.
*/
struct OnScreen
{
    explicit OnScreen (juce::Component& c) : component (c)
    {
        // The handler returns 0 for every Xlib error. It is set before addToDesktop, where the
        // window is made, so errors during set-up are ignored.
        XSetErrorHandler ([] (void*, void*) { return 0; });
        component.addToDesktop (0);
        component.setVisible (true);
    }

    // The window is taken down at the end of the test body, while the editor it shows still
    // exists.
    ~OnScreen()     { component.removeFromDesktop(); }

    juce::Component& component;
};

// Builds a one-click mouse-up at the centre of c, with c as both event and originating component
// and no modifier keys, for feeding straight to mouseUp.
juce::MouseEvent releaseInside (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    return { juce::Desktop::getInstance().getMainMouseSource(), centre, juce::ModifierKeys(),
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, juce::Time::getCurrentTime(),
             centre, juce::Time::getCurrentTime(), 1, false };
}

// showInfo first puts a report on the help line, so the last check can show the click cleared it.
// The RecordingBrowser, made before the click, records the address the editor launches.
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

// The settings name another host, so the click hands the browser the product page instead of the
// remembered address.
TEST_F (EditorTest, ClickingTheTagWithARefusedAddressOpensTheProductPage)
{
    writeSettings ({ { "latestVersion", "400" }, { "latestUrl", "https://elsewhere.example/x" } });
    auto& e = open();

    OnScreen window (e);
    RecordingBrowser browser;
    e.updateTag.mouseUp (releaseInside (e.updateTag));

    EXPECT_EQ (browser.receivedAddress(), "https://" KLAMMOR_WEB_HOST "/plugins/klammor");
}
//==============================================================================
// Addresses that a shell would read as commands. "MARKER" stands for a file that the
// command in the address would create; "$IFS" gives the command its space, which no
// address may hold.
struct HostileAddress
{
    // name labels the case, through PrintTo and the suite's name generator.
    const char* name;
    const char* address;
    bool trusted;           // opened as it is; otherwise the product page opens instead
};

// The first three rows reach the launcher unchanged. Rows with a backtick or a double quote must
// open the product page instead, whichever source supplies them.
const HostileAddress hostileAddresses[] =
{
    { "CommandSubstitution", "https://" KLAMMOR_WEB_HOST "/dl/$(touch$IFS" "MARKER)",        true },
    { "Semicolons",          "https://" KLAMMOR_WEB_HOST "/dl/x;touch$IFS" "MARKER;y",       true },
    { "SingleQuotes",        "https://" KLAMMOR_WEB_HOST "/dl/'$(touch$IFS" "MARKER)'",      true },
    { "Backticks",           "https://" KLAMMOR_WEB_HOST "/dl/`touch$IFS" "MARKER`",         false },
    { "DoubleQuote",         "https://" KLAMMOR_WEB_HOST "/dl/\";touch$IFS" "MARKER;\"",     false },
    { "DoubleQuoteInQuery",  "https://" KLAMMOR_WEB_HOST "/dl?v=\"$(touch$IFS" "MARKER)\"",  false },
};

// Lets gtest print a row by its name instead of its raw bytes.
void PrintTo (const HostileAddress& row, std::ostream* os)    { *os << row.name; }

// settingsFile writes the address before open(). updateAnswer puts it into the running service and
// lets one tick deliver it.
enum class AddressSource { settingsFile, updateAnswer };

void PrintTo (AddressSource source, std::ostream* os)
{
    *os << (source == AddressSource::settingsFile ? "settings file" : "update answer");
}

// Built on LiveServiceTest so the updateAnswer source can use remember and tick.
class HostileAddressTest : public LiveServiceTest,
                           public ::testing::WithParamInterface<std::tuple<AddressSource, HostileAddress>>
{
};

TEST_P (HostileAddressTest, ReachesTheLauncherAsOneUnchangedArgumentAndRunsNothing)
{
    const auto [source, row] = GetParam();

    RecordingBrowser browser;
    // The placeholder becomes the full path of the browser's marker file. If a shell ran the
    // address, that file would exist afterwards.
    const auto address = juce::String (row.address).replace ("MARKER", browser.marker().getFullPathName());

    if (source == AddressSource::settingsFile)
        writeSettings ({ { "latestVersion", "400" }, { "latestUrl", address } });

    auto& e = open();

    if (source == AddressSource::updateAnswer)
    {
        remember (400, address);
        tick();
    }

    ASSERT_TRUE (e.updateTag.isVisible());

    OnScreen window (e);
    e.updateTag.mouseUp (releaseInside (e.updateTag));

    // The launch runs outside this process, so the test waits for the recorded calls and expects
    // exactly one.
    const auto calls = browser.waitForCalls();
    ASSERT_EQ (calls.size(), 1u);

    const auto& call = calls.front();
    // The whole address must arrive as a single argument. Splitting at $IFS or at a semicolon
    // would give more, and the joined list is printed on failure.
    EXPECT_EQ (call.arguments.size(), 1) << call.arguments.joinIntoString ("|");
    EXPECT_EQ (call.arguments[0], row.trusted ? address : KlammorAudioProcessorEditor::productPage());
    // The recorded parent pid and session must both differ from this process's.
    // leftNothingToCollect then checks that the launcher's pid left no unreaped child.
    EXPECT_NE (call.parentPid, (int) getpid()) << "the launcher is a child of the host";
    EXPECT_NE (call.session, (int) getsid (0)) << "the launcher is in the host's session";
    EXPECT_FALSE (browser.marker().exists()) << "the address ran a command";
    EXPECT_TRUE (RecordingBrowser::leftNothingToCollect (call.pid)) << "the launcher was left behind as a zombie";
}

INSTANTIATE_TEST_SUITE_P (Editor, HostileAddressTest,
    ::testing::Combine (::testing::Values (AddressSource::settingsFile, AddressSource::updateAnswer),
                        ::testing::ValuesIn (hostileAddresses)),
    [] (const auto& test)
    {
        // Names each case by its source and row, such as "SettingsFile_Semicolons", using only
        // letters and underscores as gtest requires.
        return std::string (std::get<0> (test.param) == AddressSource::settingsFile ? "SettingsFile_" : "UpdateAnswer_")
             + std::get<1> (test.param).name;
    });
} // namespace
