#include "common/RecordingBrowser.h"
#include "editor/controls/BrowserOpener.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using Klammor::UI::BrowserOpener;
using KlammorTest::RecordingBrowser;

const juce::String page { "https://" KLAMMOR_WEB_HOST "/plugins/klammor" };

TEST (BrowserOpener, RefusesAnythingButAnHttpsAddressAndStartsNothingForIt)
{
    RecordingBrowser browser;

    // Empty, other schemes, and texts the launcher would read as options.
    const char* const refused[] = { "", "http://" KLAMMOR_WEB_HOST "/", "HTTPS://" KLAMMOR_WEB_HOST "/",
                                    " https://" KLAMMOR_WEB_HOST "/", "file:///etc/passwd", "-h", "--version",
                                    "--manual" };

    for (const auto* address : refused)
        EXPECT_FALSE (BrowserOpener::open (address)) << "\"" << address << "\"";

    // Started after the refused ones, so by the time it is recorded anything they had
    // started would have been recorded too.
    ASSERT_TRUE (BrowserOpener::open (page));
    const auto calls = browser.waitForCalls();

    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls.front().arguments.joinIntoString ("|"), page);
    EXPECT_TRUE (RecordingBrowser::leftNothingToCollect (calls.front().pid));
}

TEST (BrowserOpener, CollectsEveryLauncherAlsoAfterAQuietSpell)
{
    RecordingBrowser browser;

    for (const auto* path : { "/a", "/b", "/c" })
        ASSERT_TRUE (BrowserOpener::open (page + path));

    auto calls = browser.waitForCalls (3);
    ASSERT_EQ (calls.size(), 3u);

    for (const auto& call : calls)
        EXPECT_TRUE (RecordingBrowser::leftNothingToCollect (call.pid)) << call.arguments.joinIntoString ("|");

    // Nothing is left to collect now; a later launch must be collected all the same.
    KlammorTest::pumpFor (1200);
    ASSERT_TRUE (BrowserOpener::open (page + "/d"));
    calls = browser.waitForCalls (4);
    ASSERT_EQ (calls.size(), 4u);

    const auto last = std::find_if (calls.begin(), calls.end(),
                                    [] (const auto& call) { return call.arguments[0] == page + "/d"; });
    ASSERT_NE (last, calls.end());
    EXPECT_TRUE (RecordingBrowser::leftNothingToCollect (last->pid));
}
} // namespace
