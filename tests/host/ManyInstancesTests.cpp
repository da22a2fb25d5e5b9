// A big project: 64 instances of the built module in one host process, played in parallel
// on several audio threads with different voices, while instances are removed and added in
// random order. All of them share one update service while any of them lives; once the
// last is gone, the next instance makes a fresh one.
//
// The module keeps its update service to itself, so the test watches what the service
// does outside: every service, when made without a valid answer on record, starts exactly
// one check, and one service never starts a second within the hour. Its HTTPS requests go
// through a proxy on 127.0.0.1 that refuses them (nothing is stored, nothing leaves the
// machine) and counts them: two requests (primary and fallback address) per check, so
// the count tells how many services were made.
//
// The module stays loaded in this process from one case to the next, and the cases share
// the process's environment, so the test brings its own: a home without a settings file
// and its own proxy, both put back afterwards.

#include "host/HostedPlugin.h"
#include "host/ScopedEnvironment.h"
#include "update/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <mutex>
#include <numeric>
#include <random>
#include <thread>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

/** The module's plug-in class, scanned once. Scanning makes and drops a temporary
    instance of its own.
*/
struct Module
{
    Module()
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, KlammorHost::defaultBundle().getFullPathName());

        if (! found.isEmpty())
            description = *found.getFirst();
    }

    /** A new instance made straight from the class, as a host adds one to a project. */
    std::unique_ptr<juce::AudioPluginInstance> makeInstance (int voice)
    {
        juce::String error;
        auto plugin = format.createInstanceFromDescription (description, kRate, kBlock, error);
        EXPECT_NE (plugin, nullptr) << error;

        if (plugin != nullptr)
        {
            setPlain (*plugin, "Mode", (float) voice / 3.0f);
            setPlain (*plugin, "Drive", 0.2f + 0.2f * (float) voice);
            plugin->setPlayConfigDetails (2, 2, kRate, kBlock);
            plugin->prepareToPlay (kRate, kBlock);
        }

        return plugin;
    }

    static void setPlain (juce::AudioPluginInstance& plugin, const juce::String& name, float normalised)
    {
        for (auto* p : plugin.getParameters())
            if (p->getName (100) == name)
                p->setValueNotifyingHost (normalised);
    }

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
};

/** One slot of the project: an instance, or none, and the lock a host's audio thread
    holds while it processes the instance (the host never removes one mid-block).
*/
struct Slot
{
    std::mutex inUse;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    int voice = 0;
};

TEST (ManyInstances, SixtyFourInstancesPlayInParallelAndComeAndGoInRandomOrder)
{
    constexpr int numInstances = 64;
    constexpr int numAudioThreads = 8;
    constexpr int replacements = 32;
    constexpr int blocksPerThread = 400;

    KlammorHostTest::ScopedTemporaryHome home;

    // Answers every request with 502 and counts them.
    KlammorTest::LocalHttpServer proxy (KlammorTest::LocalHttpServer::Reply { 502, {}, {}, false, false, {}, {} });
    const KlammorHostTest::ScopedEnvironmentVariable httpsProxy ("https_proxy", "http://127.0.0.1:" + juce::String (proxy.getPort()));
    const KlammorHostTest::ScopedEnvironmentVariable noProxy ("no_proxy", "127.0.0.1,localhost");

    // The scan's temporary instance finds a fresh answer on record, so its service asks
    // nothing; the record goes before the project is made. Should that service outlive
    // its instance, the project would share it and never check.
    ASSERT_TRUE (home.writeSetting ("lastUpdateCheck", juce::String (juce::Time::currentTimeMillis())));
    Module module;
    ASSERT_TRUE (module.description.name == "KLAMMOR");
    ASSERT_TRUE (home.settingsFile().deleteFile());
    const auto before = proxy.getNumRequests();
    EXPECT_EQ (before, 0);

    std::mt19937 random (20240612);
    std::array<Slot, numInstances> slots;

    // Created in random order, each with its own voice.
    std::vector<int> order (numInstances);
    std::iota (order.begin(), order.end(), 0);
    std::shuffle (order.begin(), order.end(), random);

    for (auto index : order)
    {
        slots[(size_t) index].voice = index % 4;
        slots[(size_t) index].plugin = module.makeInstance (index % 4);
        ASSERT_NE (slots[(size_t) index].plugin, nullptr);
    }

    // The first instance's service started the one check all of them share.
    ASSERT_TRUE (proxy.waitForRequests (before + 2, 20000));

    std::atomic<int> blocksProcessed { 0 }, nonFiniteBlocks { 0 };

    auto audioThread = [&] (int threadIndex)
    {
        juce::AudioBuffer<float> block (2, kBlock);
        juce::MidiBuffer midi;
        juce::Random noise (threadIndex);

        for (int n = 0; n < blocksPerThread; ++n)
        {
            // Each thread plays its own eighth of the project.
            auto& slot = slots[(size_t) (threadIndex + numAudioThreads * (n % (numInstances / numAudioThreads)))];
            const std::lock_guard<std::mutex> playing (slot.inUse);

            if (slot.plugin == nullptr)   // being replaced just now
                continue;

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    block.setSample (ch, i, noise.nextFloat() * 0.8f - 0.4f);

            slot.plugin->processBlock (block, midi);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < kBlock; ++i)
                    if (! std::isfinite (block.getSample (ch, i)))
                    {
                        ++nonFiniteBlocks;
                        ch = 2;
                        break;
                    }

            ++blocksProcessed;
        }
    };

    std::vector<std::thread> audio;

    for (int t = 0; t < numAudioThreads; ++t)
        audio.emplace_back (audioThread, t);

    // Meanwhile the user removes instances and adds new ones, in random order.
    for (int r = 0; r < replacements; ++r)
    {
        auto& slot = slots[random() % numInstances];
        std::unique_ptr<juce::AudioPluginInstance> removed;

        {
            const std::lock_guard<std::mutex> stopped (slot.inUse);
            removed = std::move (slot.plugin);
        }

        removed.reset();
        auto added = module.makeInstance ((slot.voice + 1) % 4);
        ASSERT_NE (added, nullptr);

        const std::lock_guard<std::mutex> starting (slot.inUse);
        slot.voice = (slot.voice + 1) % 4;
        slot.plugin = std::move (added);
    }

    for (auto& t : audio)
        t.join();

    EXPECT_GT (blocksProcessed.load(), numAudioThreads * blocksPerThread / 2);
    EXPECT_EQ (nonFiniteBlocks.load(), 0);

    // One service all along: no instance made or removed started another check.
    EXPECT_EQ (proxy.getNumRequests(), before + 2);

    // All removed, in random order: the service goes with the last of them.
    std::shuffle (order.begin(), order.end(), random);

    for (auto index : order)
        slots[(size_t) index].plugin.reset();

    // The next instance gets a fresh service, which checks again.
    auto next = module.makeInstance (0);
    ASSERT_NE (next, nullptr);
    EXPECT_TRUE (proxy.waitForRequests (before + 4, 20000));
    next.reset();

    EXPECT_EQ (proxy.getNumRequests(), before + 4);
}
} // namespace
