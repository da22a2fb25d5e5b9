/*
 * Shared scaffolding for the update tests. A global gtest environment sends every libcurl request
 * except loopback ones to a local port that refuses them, and makes checkers trust the test
 * authority. Helpers collect checker callbacks under a mutex, swap HOME for a temporary folder,
 * and point https_proxy at a chosen local port for one scope. Others query counters exported by a
 * preloaded library through dlsym, and read settings through a fresh PropertiesFile.
 * ScopedHttpsProxy puts the refusing proxy address back when it ends, so it needs the
 * environment's SetUp to have run first.
 */
#include "update/TestSupport.h"

#include "update/TestCertificates.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <dlfcn.h>

namespace KlammorTest
{

namespace
{
    // Lives from the environment's SetUp to its TearDown. refusingProxyAddress and
    // ~ScopedHttpsProxy dereference it, so both need SetUp to have run.
    std::unique_ptr<RefusingPort> refusingProxy;

    juce::String refusingProxyAddress()
    {
        return "http://127.0.0.1:" + juce::String (refusingProxy->getPort());
    }

    /** libcurl takes proxies from the environment. Requests to 127.0.0.1 always go
        direct, and every other request goes to a local port that refuses it. Checkers
        trust the local servers' certificate.
    */
    class LoopbackOnlyNetwork  : public ::testing::Environment
    {
    public:
        void SetUp() override
        {
            // The port is made before https_proxy is set, because its number goes into that
            // address.
            refusingProxy = std::make_unique<RefusingPort>();

            // Clears the other proxy variables libcurl reads, so only https_proxy and no_proxy,
            // set below, decide where a request goes.
            for (auto* name : { "http_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" })
                unsetenv (name);

            // Names under ".stall" go direct too, so their lookups reach the stand-in name
            // server rather than a proxy.
            setenv ("no_proxy", "127.0.0.1,localhost,stall", 1);
            setenv ("NO_PROXY", "127.0.0.1,localhost,stall", 1);
            setenv ("https_proxy", refusingProxyAddress().toRawUTF8(), 1);

            // Every checker made afterwards trusts the test authority's file instead of the system
            // store.
            Klammor::UpdateCheckerProbe::trustOnly (TestCertificates::authorityFile());
        }

        void TearDown() override
        {
            refusingProxy.reset();
        }
    };

    // gtest takes ownership of the environment and runs its SetUp before any test. The pointer is
    // kept only so that registration happens during static initialisation.
    [[maybe_unused]] const auto* const loopbackOnlyNetwork = ::testing::AddGlobalTestEnvironment (new LoopbackOnlyNetwork);
}

//==============================================================================
Klammor::UpdateChecker::ResultCallback ResultCollector::callback (juce::Thread* expectedThread)
{
    // The lambda captures this, so the collector must outlive whatever calls the callback. A
    // result from any thread other than expectedThread clears the flag for good; with nullptr no
    // thread is checked.
    return [this, expectedThread] (const Klammor::UpdateInfo& result)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        results.push_back (result);

        if (expectedThread != nullptr && juce::Thread::getCurrentThread() != expectedThread)
            onExpectedThread = false;

        changed.notify_all();
    };
}

bool ResultCollector::waitForResults (int count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock (mutex);
    // The predicate covers spurious wake-ups and results that arrived before the wait. Returns
    // false when fewer than count results exist after timeoutMs.
    return changed.wait_for (lock, std::chrono::milliseconds (timeoutMs),
                             [&] { return (int) results.size() >= count; });
}

std::vector<Klammor::UpdateInfo> ResultCollector::getResults()
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Returns a copy, so callers can read it while callbacks keep appending.
    return results;
}

bool ResultCollector::allOnExpectedThread()
{
    const std::lock_guard<std::mutex> lock (mutex);
    return onExpectedThread;
}

//==============================================================================
ScopedTemporaryHome::ScopedTemporaryHome()
    : previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {})),
      home (juce::File::createTempFile ("klammor-home"))
{
    // createTempFile only picks a fresh name in the temp folder; the folder itself is made here.
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

ScopedTemporaryHome::~ScopedTemporaryHome()
{
    // Undo any permission change a test made, so the folder can go.
    if (getSettingsFolder().isDirectory())
        getSettingsFolder().setReadOnly (false, true);

    // If HOME was unset, previousHome is empty and HOME is set to the empty text rather than
    // removed.
    setenv ("HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();
}

juce::File ScopedTemporaryHome::getSettingsFolder() const
{
    // The tests expect the service to keep its settings in ~/.config/VELDORN below HOME.
    return home.getChildFile (".config").getChildFile ("VELDORN");
}

juce::File ScopedTemporaryHome::getSettingsFile() const
{
    return getSettingsFolder().getChildFile ("KLAMMOR.settings");
}

void ScopedTemporaryHome::writeSettingsFile (const juce::String& content) const
{
    getSettingsFolder().createDirectory();
    getSettingsFile().replaceWithText (content);
}

//==============================================================================
ScopedHttpsProxy::ScopedHttpsProxy (int proxyPort)
{
    // Overwrites the refusing address set by the environment. The destructor restores that
    // refusing address rather than any earlier value, so when two of these nest, the inner one's
    // end already restores the refusing address.
    setenv ("https_proxy", ("http://127.0.0.1:" + juce::String (proxyPort)).toRawUTF8(), 1);
}

ScopedHttpsProxy::~ScopedHttpsProxy()
{
    setenv ("https_proxy", refusingProxyAddress().toRawUTF8(), 1);
}

//==============================================================================
namespace
{
    int callCounter (const char* name)
    {
        using Counter = int (*)();
        // Searches every loaded object of the process, so it finds functions exported by a
        // preloaded library. -1 means the symbol is absent.
        const auto counter = reinterpret_cast<Counter> (dlsym (RTLD_DEFAULT, name));
        return counter != nullptr ? counter() : -1;
    }
}

// Only the existence of the started counter is checked.
bool StalledLookups::loaded()   { return dlsym (RTLD_DEFAULT, "klammorStalledLookupsStarted") != nullptr; }
int StalledLookups::started()   { return callCounter ("klammorStalledLookupsStarted"); }
int StalledLookups::pending()   { return callCounter ("klammorStalledLookupsPending"); }

//==============================================================================
juce::String readSetting (const juce::String& key)
{
    juce::PropertiesFile file (Klammor::UpdateService::getSettingsFile(), Klammor::UpdateService::getSettingsOptions());
    // A fresh PropertiesFile reads the disk now, apart from any copy the service holds in memory.
    // A missing key comes back as "<missing>".
    return file.getValue (key, "<missing>");
}

} // namespace KlammorTest
