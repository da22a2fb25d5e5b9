#pragma once

#include "update/LocalHttpServer.h"
#include "update/UpdateService.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace Klammor
{

/** Lets the tests make every checker of this program trust their own certificate
    authority in place of the system's store, so the local servers can speak https.
*/
class UpdateCheckerProbe
{
public:
    static void trustOnly (const juce::File& certificates)
    {
        UpdateChecker::certificateFileOverride() = certificates.getFullPathName();
    }
};

/** Lets the tests read and move the service's private check state, under its lock. */
class UpdateServiceProbe
{
public:
    static juce::int64 lastCheckAttempt (UpdateService& service)
    {
        const juce::ScopedLock sl (service.lock);
        return service.lastCheckAttempt;
    }

    static void setLastCheckAttempt (UpdateService& service, juce::int64 time)
    {
        const juce::ScopedLock sl (service.lock);
        service.lastCheckAttempt = time;
    }

    static juce::int64 lastUpdateCheck (UpdateService& service)
    {
        const juce::ScopedLock sl (service.lock);
        return service.lastUpdateCheck;
    }

    /** Starts the service's own checker on the given addresses, its results handled as
        those of a check the service started itself.
    */
    static void startCheckOn (UpdateService& service, std::vector<juce::URL> addresses)
    {
        service.checker.start (std::move (addresses), [&service] (const UpdateInfo& result) { service.onCheckResult (result); });
    }

    /** Waits for a running pass to end; true when none runs afterwards. */
    static bool waitForCheckToEnd (UpdateService& service, int timeoutMs = 10000)
    {
        return service.checker.waitForThreadToExit (timeoutMs);
    }
};

} // namespace Klammor

namespace KlammorTest
{

/** Collects the results a checker reports, and on which thread they arrived. */
class ResultCollector
{
public:
    Klammor::UpdateChecker::ResultCallback callback (juce::Thread* expectedThread = nullptr);

    bool waitForResults (int count, int timeoutMs);
    std::vector<Klammor::UpdateInfo> getResults();

    /** True when every result arrived on the thread given to callback(). */
    bool allOnExpectedThread();

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Klammor::UpdateInfo> results;
    bool onExpectedThread = true;
};

/** Points HOME at a fresh temporary folder for the life of the object, so the service's
    settings file lands in ~/.config/VELDORN below it.
*/
class ScopedTemporaryHome
{
public:
    ScopedTemporaryHome();
    ~ScopedTemporaryHome();

    juce::File getHome() const      { return home; }
    juce::File getSettingsFolder() const;
    juce::File getSettingsFile() const;

    /** Writes the settings file as another writer would, creating its folder. */
    void writeSettingsFile (const juce::String& content) const;

private:
    juce::String previousHome;
    juce::File home;
};

/** Sends the HTTPS requests of this program (the service's addresses on the maker's web
    host) through a proxy on 127.0.0.1 for the life of the object. Without it they go to
    a local port that refuses them, so no test ever reaches the internet.
*/
class ScopedHttpsProxy
{
public:
    explicit ScopedHttpsProxy (int proxyPort);
    ~ScopedHttpsProxy();
};

/** The stand-in name server preloaded into this program (tests/common/StalledLookups.cpp),
    which stalls every lookup of a name ending in ".stall".
*/
struct StalledLookups
{
    /** False when the program runs without the stand-in, so a stalled lookup would fail
        at once and prove nothing.
    */
    static bool loaded();

    /** Lookups of ".stall" names begun so far, and those still stalled. */
    static int started();
    static int pending();
};

/** The settings file's values as another reader sees them (a fresh PropertiesFile). */
juce::String readSetting (const juce::String& key);

} // namespace KlammorTest
