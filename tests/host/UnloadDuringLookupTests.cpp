// A machine whose name server receives queries and never answers: the module's update
// check sits in a name lookup when the host, having scanned or closed the project, drops
// the instance and unloads the module. The host must get its thread back at once, and
// the lookup, which the system's resolver only gives up much later, must end without
// taking the process with it: no code of the unloaded module, or of a library unloaded
// with it, may still run then.
//
// The stand-in name server preloaded into this program (tests/common/StalledLookups.cpp)
// stalls every name ending in ".stall". The module's requests go through a proxy of such
// a name, so its own libcurl waits for that lookup exactly as it would for a silent name
// server. The module is driven through its raw entry points, as a host does.

#include "host/HostedPlugin.h"
#include "host/ScopedEnvironment.h"

#include <pluginterfaces/base/ipluginbase.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
using namespace Steinberg;

using Counter = int (*)();

Counter stalledLookupCounter (const char* name)
{
    return reinterpret_cast<Counter> (dlsym (RTLD_DEFAULT, name));
}

/** Waits up to `timeoutMs` for the condition, checking every 10 ms. */
bool waitFor (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        juce::Thread::sleep (10);
    }

    return true;
}

// How long the stand-in keeps a lookup waiting here: far longer than releasing and
// unloading take, well short of the test's time.
constexpr int stallMs = 4000;

// Behaviour bound, not a speed figure: releasing must not wait for the lookup.
constexpr double releaseBoundMs = 1500.0;

TEST (UnloadDuringLookup, ReleaseReturnsAtOnceAndTheProcessOutlivesTheLookup)
{
    const auto started = stalledLookupCounter ("klammorStalledLookupsStarted");
    const auto pending = stalledLookupCounter ("klammorStalledLookupsPending");
    ASSERT_TRUE (started != nullptr && pending != nullptr) << "the stand-in name server is not preloaded";

    const KlammorHostTest::ScopedTemporaryHome home;
    const KlammorHostTest::ScopedEnvironmentVariable proxy ("https_proxy", "http://klammor-proxy.stall:3128");
    const KlammorHostTest::ScopedEnvironmentVariable noProxy ("no_proxy", "127.0.0.1");
    const KlammorHostTest::ScopedEnvironmentVariable noProxyUpper ("NO_PROXY", "127.0.0.1");
    const KlammorHostTest::ScopedEnvironmentVariable stall ("KLAMMOR_STALLED_LOOKUP_MS", juce::String (stallMs));

    const auto binary = KlammorHost::defaultBundle().getChildFile ("Contents/x86_64-linux/KLAMMOR.so");
    auto* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    using EntryFn = bool (*) (void*);
    using ExitFn = bool (*)();
    using FactoryFn = IPluginFactory* (*)();
    const auto moduleEntry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry"));
    const auto moduleExit = reinterpret_cast<ExitFn> (dlsym (handle, "ModuleExit"));
    const auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory"));
    ASSERT_TRUE (moduleEntry != nullptr && moduleExit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (moduleEntry (handle));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);

    PClassInfo processorClass {};
    ASSERT_EQ (factory->getClassInfo (0, &processorClass), kResultOk);
    ASSERT_STREQ (processorClass.category, "Audio Module Class");

    const auto lookupsBefore = started();

    // Making the processor starts the update check, whose first step is the lookup.
    const TUID componentIid = INLINE_UID (0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);   // IComponent
    FUnknown* component = nullptr;
    ASSERT_EQ (factory->createInstance (processorClass.cid, componentIid, reinterpret_cast<void**> (&component)), kResultOk);
    ASSERT_NE (component, nullptr);

    ASSERT_TRUE (waitFor ([&] { return started() > lookupsBefore; }, 5000)) << "the update check never looked the proxy up";
    ASSERT_GT (pending(), 0);

    const auto beforeRelease = juce::Time::getMillisecondCounterHiRes();
    component->release();
    const auto releaseMs = juce::Time::getMillisecondCounterHiRes() - beforeRelease;
    std::cout << "instance released in " << juce::String (releaseMs, 1) << " ms with its lookup pending" << std::endl;
    EXPECT_LT (releaseMs, releaseBoundMs);

    factory->release();
    EXPECT_TRUE (moduleExit());
    EXPECT_EQ (dlclose (handle), 0);

   #if ! (KLAMMOR_SANITIZE_ADDRESS || KLAMMOR_SANITIZE_THREAD)
    // (The sanitizer builds keep the module loaded; see the top-level CMakeLists.txt.)
    EXPECT_EQ (dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD), nullptr)
        << "the module is still loaded, so this case proves less than it should";
   #endif

    // The lookup is still waiting; once the stand-in lets it go, libcurl's resolver
    // thread finishes and cleans up. Reaching the end of the test alive is the check.
    EXPECT_GT (pending(), 0);
    ASSERT_TRUE (waitFor ([&] { return pending() == 0; }, stallMs + 10000));
    juce::Thread::sleep (500);
}
} // namespace
