#include "common/ProcessStatus.h"
#include "common/RecordingBrowser.h"
#include "editor/controls/BrowserOpener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>

namespace
{
using Klammor::UI::BrowserOpener;
using KlammorTest::ProcessStatus;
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

TEST (BrowserOpener, SaysSoAndStartsNothingWhenNoLauncherOnPathCanRun)
{
    RecordingBrowser browser;
    const auto pathWithStandIn = juce::SystemStats::getEnvironmentVariable ("PATH", {});

    // Inside the stand-in's folder, which goes with it, but not on PATH themselves.
    const auto empty = browser.launcherFolder().getChildFile ("empty");
    const auto notExecutable = browser.launcherFolder().getChildFile ("not-executable");
    const auto folderOfThatName = browser.launcherFolder().getChildFile ("folder-of-that-name");
    ASSERT_TRUE (empty.createDirectory());
    ASSERT_TRUE (notExecutable.createDirectory());
    ASSERT_TRUE (notExecutable.getChildFile ("xdg-open").replaceWithText ("#!/bin/sh\n"));
    ASSERT_TRUE (folderOfThatName.getChildFile ("xdg-open").createDirectory());

    // Run from the stand-in's folder: a search of the working folder would find it there.
    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE (browser.launcherFolder().setAsCurrentWorkingDirectory());

    const struct { const char* what; juce::String path; } cases[] =
    {
        { "no launcher in the folder",             empty.getFullPathName() },
        { "a launcher that may not be run",        notExecutable.getFullPathName() },
        { "a folder of the launcher's name",       folderOfThatName.getFullPathName() },
        { "the working folder, as \".\"",          "." },
        { "the working folder, as an empty PATH",  "" },
        { "the working folder, as a relative path", "../" + browser.launcherFolder().getFileName() },
    };

    for (const auto& c : cases)
    {
        setenv ("PATH", c.path.toRawUTF8(), 1);
        EXPECT_FALSE (BrowserOpener::open (page)) << c.what;
    }

    setenv ("PATH", pathWithStandIn.toRawUTF8(), 1);
    workingFolder.setAsCurrentWorkingDirectory();

    // Started after the others, so by the time it is recorded anything they had started
    // would have been recorded too.
    ASSERT_TRUE (BrowserOpener::open (page));
    const auto calls = browser.waitForCalls();
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_EQ (calls.front().arguments.joinIntoString ("|"), page);
    EXPECT_TRUE (RecordingBrowser::leftNothingToCollect (calls.front().pid));
}

//==============================================================================
/** Every descriptor a process holds open, each with what it leads to. */
std::map<int, std::string> openDescriptorsOf (int pid)
{
    std::map<int, std::string> result;
    std::error_code error;

    for (const auto& entry : std::filesystem::directory_iterator ("/proc/" + std::to_string (pid) + "/fd", error))
        result[std::stoi (entry.path().filename().string())] = std::filesystem::read_symlink (entry.path(), error).string();

    return result;
}

/** The children of this process that have ended and that nobody has collected. */
std::vector<int> zombieChildren()
{
    std::vector<int> result;

    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto pid = entry.getFileName().getIntValue();
        const auto status = ProcessStatus::of (pid);

        if (pid > 0 && status.has_value() && status->parentPid == (int) getpid() && status->state == 'Z')
            result.push_back (pid);
    }

    return result;
}

/** The signals a process ignores, as the kernel lists them in /proc/<pid>/status. */
std::string ignoredSignalsOf (int pid)
{
    juce::StringArray lines;
    lines.addLines (juce::File ("/proc/" + juce::String (pid) + "/status").loadFileAsString());

    for (const auto& line : lines)
        if (line.startsWith ("SigIgn:"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().toStdString();

    return "<missing>";
}

/** A browser that stays open, as the launcher does for as long as the browser it became
    runs. It is started while this process holds what every program it starts would take
    over unless the opener prevents it, as a host does: a descriptor open (a host holds its
    audio devices and sockets) and a signal ignored (a host that writes to sockets ignores
    broken pipes).
*/
class OpenBrowser  : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (pipe (hostDescriptors), 0);
        ASSERT_EQ (fcntl (hostDescriptors[0], F_GETFD) & FD_CLOEXEC, 0) << "the descriptor would not be handed on anyway";

        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ASSERT_EQ (sigaction (SIGPIPE, &ignore, &hostBrokenPipeAction), 0);
        brokenPipeChanged = true;

        ASSERT_TRUE (BrowserOpener::open (page));
        const auto calls = browser.waitForCalls();
        ASSERT_EQ (calls.size(), 1u);

        launcher = calls.front().pid;
        ASSERT_TRUE (RecordingBrowser::isStayingOpen (launcher));
    }

    void TearDown() override
    {
        // Nothing ever ends it otherwise. Once it is no child of this process any more, its
        // parent collects it.
        if (launcher > 0)
            kill (launcher, SIGKILL);

        for (auto descriptor : hostDescriptors)
            if (descriptor >= 0)
                close (descriptor);

        if (brokenPipeChanged)
            sigaction (SIGPIPE, &hostBrokenPipeAction, nullptr);
    }

    RecordingBrowser browser { RecordingBrowser::Afterwards::staysOpen };
    int hostDescriptors[2] = { -1, -1 };
    struct sigaction hostBrokenPipeAction {};
    bool brokenPipeChanged = false;
    int launcher = 0;
};

TEST_F (OpenBrowser, LauncherRunsInASessionOfItsOwnAndIsNoChildOfTheHost)
{
    const auto status = ProcessStatus::of (launcher);
    ASSERT_TRUE (status.has_value());

    EXPECT_NE (status->parentPid, (int) getpid()) << "the host would have to collect the launcher";
    EXPECT_NE (status->session, (int) getsid (0)) << "the launcher is in the host's session";
    EXPECT_NE (status->processGroup, (int) getpgrp()) << "the launcher is in the host's process group";
}

TEST_F (OpenBrowser, LauncherHoldsNothingButTheNullDeviceOnItsThreeStandardStreams)
{
    const std::map<int, std::string> expected { { 0, "/dev/null" }, { 1, "/dev/null" }, { 2, "/dev/null" } };
    EXPECT_EQ (openDescriptorsOf (launcher), expected);
}

TEST_F (OpenBrowser, LauncherIgnoresNoSignal)
{
    // A blocked signal is not checked here: the shell of a launcher script unblocks all
    // of them itself, while one ignored when it starts stays ignored for good.
    EXPECT_EQ (ignoredSignalsOf (launcher), "0000000000000000");
}

TEST_F (OpenBrowser, UnloadingWhileTheBrowserRunsLeavesNoZombieInTheHost)
{
    // The host unloads the plug-in, and the framework shuts down with it, while the
    // browser still runs; the browser is closed only afterwards.
    juce::shutdownJuce_GUI();
    kill (launcher, SIGKILL);

    // As the host loading a plug-in again; the tests after this one need the framework.
    juce::initialiseJuce_GUI();

    ASSERT_TRUE (KlammorTest::pumpUntil ([this]
                                         {
                                             const auto status = ProcessStatus::of (launcher);
                                             return ! status.has_value() || status->state == 'Z';
                                         },
                                         5000)) << "the launcher did not end";

    EXPECT_EQ (zombieChildren(), std::vector<int> {}) << "ended children of the host that nobody collects";
}
} // namespace
