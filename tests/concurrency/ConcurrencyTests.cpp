// The plug-in as a busy host drives it: an audio thread processing without pause, a
// thread saving and restoring the state, a thread automating every parameter, the
// message thread opening, resizing and closing the editor, and further instances coming
// and going. Run in the ThreadSanitizer build, this is the test that proves the threads
// share nothing they should not. Every loop is bounded, so the test ends in the same
// number of steps whatever the scheduler does.

#include "editor/KlammorAudioProcessorEditor.h"
#include "engine/KlammorAudioProcessor.h"
#include "update/LocalHttpServer.h"
#include "update/UpdateService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <cmath>
#include <map>
#include <random>
#include <thread>
#include <vector>

// Xlib's error hook, declared here rather than through its header, whose macros clash
// with the framework's names.
extern "C" int (*XSetErrorHandler (int (*handler) (void*, void*))) (void*, void*);

namespace juce
{
// One step of the framework's message loop (what runDispatchLoopUntil repeats; that one
// needs modal loops, which plug-ins are built without).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
/** Runs the message thread's queue for about this long, as a host's event loop would. */
void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Plain values each writer may write, per parameter. Afterwards every parameter must hold
// one of the values that some writer wrote (or its default): a torn or invented value
// would show a race between the writers.
struct WrittenValues
{
    std::map<juce::String, std::vector<float>> byParameter;

    void add (const juce::String& id, float plain)   { byParameter[id].push_back (plain); }

    bool contains (const juce::String& id, float plain) const
    {
        const auto found = byParameter.find (id);

        if (found == byParameter.end())
            return false;

        for (auto v : found->second)
            if (std::abs (v - plain) <= 1.0e-4f * juce::jmax (1.0f, std::abs (v)))
                return true;

        return false;
    }
};

const char* const parameterIds[] = { "mode", "drive", "mix", "output", "power" };

// What the automation thread writes.
const std::map<juce::String, std::vector<float>> automationValues {
    { "mode",   { 0.0f, 1.0f, 2.0f, 3.0f } },
    { "drive",  { 0.25f, 0.5f, 0.75f } },
    { "mix",    { 0.2f, 0.6f, 1.0f } },
    { "output", { -12.0f, -6.0f, 6.0f } },
    { "power",  { 0.0f, 1.0f } }
};

// What the blocks restored by the state thread hold.
struct StateValues { float mode, drive, mix, output, power; };

const StateValues restoredStates[] = {
    { 1.0f, 0.1f, 0.4f, -18.0f, 1.0f },
    { 3.0f, 0.9f, 0.4f, 3.0f, 0.0f },
};

juce::MemoryBlock makeState (const StateValues& v)
{
    juce::XmlElement root ("STATE");
    root.setAttribute ("layout", "full");

    auto add = [&root] (const char* id, float value)
    {
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", id);
        child->setAttribute ("value", value);
    };

    add ("mode", v.mode);
    add ("drive", v.drive);
    add ("mix", v.mix);
    add ("output", v.output);
    add ("power", v.power);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

float plainValue (KlammorAudioProcessor& p, const char* id)
{
    return p.parameters.getRawParameterValue (id)->load();
}

//==============================================================================
class ConcurrencyTest : public ::testing::Test
{
protected:
    static constexpr double sampleRate = 48000.0;
    static constexpr int maxBlockSize = 512;

    void SetUp() override
    {
        // The first instance finds no settings file, so the update service starts a check
        // at once and its thread runs beside the others. Its HTTPS request goes to a local
        // proxy port that refuses it: no test reaches the internet.
        setenv ("https_proxy", ("http://127.0.0.1:" + juce::String (refusingProxy.getPort())).toRawUTF8(), 1);
        setenv ("no_proxy", "127.0.0.1,localhost", 1);

        // Without an application object the framework leaves Xlib's default error handler
        // in place, which ends the process on the harmless errors that making a window on
        // a bare X server causes; hosts install their own handler, and so does this test.
        XSetErrorHandler ([] (void*, void*) { return 0; });

        processor = std::make_unique<KlammorAudioProcessor>();
        processor->setPlayConfigDetails (2, 2, sampleRate, maxBlockSize);
        processor->prepareToPlay (sampleRate, maxBlockSize);

        for (const auto& [id, values] : automationValues)
            for (auto v : values)
                written.add (id, v);

        for (const auto& s : restoredStates)
        {
            written.add ("mode", s.mode);
            written.add ("drive", s.drive);
            written.add ("mix", s.mix);
            written.add ("output", s.output);
            written.add ("power", s.power);
        }

        for (auto* id : parameterIds)
            written.add (id, plainValue (*processor, id));   // the defaults
    }

    void TearDown() override
    {
        processor.reset();
    }

    /** Processes blocks of varied sizes as the host's audio thread does, under the
        callback lock the VST3 wrapper holds, until told to stop (and at least
        minimumBlocks of them). Counts blocks whose output holds a non-finite sample.
    */
    void runAudioThread (const std::atomic<bool>& stop, int minimumBlocks)
    {
        const int sizes[] = { 1, 17, 32, 64, 100, 256, 480, 512 };
        juce::AudioBuffer<float> buffer (2, maxBlockSize);
        juce::MidiBuffer midi;
        juce::Random random (42);

        for (int n = 0; n < minimumBlocks || ! stop.load(); ++n)
        {
            const auto numSamples = sizes[n % (int) std::size (sizes)];
            buffer.setSize (2, numSamples, false, false, true);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < numSamples; ++i)
                    buffer.setSample (ch, i, random.nextFloat() * 1.6f - 0.8f);

            {
                const juce::ScopedLock callbackLock (processor->getCallbackLock());
                processor->processBlock (buffer, midi);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < numSamples; ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                    {
                        ++nonFiniteBlocks;
                        ch = 2;
                        break;
                    }

            ++blocksProcessed;
        }
    }

    /** Saves and restores in a loop: the host's own saved block, and blocks with known values. */
    void runStateThread (int iterations)
    {
        std::vector<juce::MemoryBlock> blocks;

        for (const auto& s : restoredStates)
            blocks.push_back (makeState (s));

        for (int i = 0; i < iterations; ++i)
        {
            juce::MemoryBlock saved;
            processor->getStateInformation (saved);

            const auto& block = (i % 3 == 2) ? saved : blocks[(size_t) i % blocks.size()];
            processor->setStateInformation (block.getData(), (int) block.getSize());
            ++stateRoundTrips;
        }
    }

    /** Moves all five parameters as host automation does, each change a whole gesture. */
    void runAutomationThread (int iterations)
    {
        std::mt19937 rng (7);

        for (int i = 0; i < iterations; ++i)
        {
            for (auto* id : parameterIds)
            {
                const auto& values = automationValues.at (id);
                const auto plain = values[rng() % values.size()];
                auto* parameter = processor->parameters.getParameter (id);

                parameter->beginChangeGesture();
                parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
                parameter->endChangeGesture();
            }

            ++automationSteps;
        }
    }

    /** Further plug-in instances come and go, each taking and dropping its reference to
        the shared update service (and asking it for a check) as hosts do when a project
        opens or a track is duplicated.
    */
    void runInstancesThread (int iterations)
    {
        for (int i = 0; i < iterations; ++i)
        {
            {
                KlammorAudioProcessor other;
                juce::MemoryBlock saved;
                other.getStateInformation (saved);
            }

            Klammor::UpdateService::getInstance()->checkIfDue();
            ++instancesMade;
        }
    }

    KlammorTest::RefusingPort refusingProxy;
    std::unique_ptr<KlammorAudioProcessor> processor;
    WrittenValues written;

    std::atomic<int> blocksProcessed { 0 }, nonFiniteBlocks { 0 }, stateRoundTrips { 0 }, automationSteps { 0 }, instancesMade { 0 };
};

//==============================================================================
TEST_F (ConcurrencyTest, AudioStateAutomationEditorAndInstancesAtOnce)
{
    constexpr int stateIterations = 300;
    constexpr int automationIterations = 1500;
    constexpr int instanceIterations = 40;
    constexpr int editorIterations = 12;

    std::atomic<bool> stopAudio { false };
    std::atomic<int> writersRunning { 3 };

    std::thread audio ([&] { runAudioThread (stopAudio, 200); });
    std::thread state ([&] { runStateThread (stateIterations); --writersRunning; });
    std::thread automation ([&] { runAutomationThread (automationIterations); --writersRunning; });
    std::thread instances ([&] { runInstancesThread (instanceIterations); --writersRunning; });

    // The message thread: open the editor, resize it, switch its layout with the LAYOUT
    // tag as a user would, let the update notice poll and queued callbacks run, close it;
    // then keep the message loop turning until the other threads are done.
    int editorsOpened = 0, layoutSwitches = 0;

    for (int i = 0; i < editorIterations || writersRunning.load() > 0; ++i)
    {
        if (i < editorIterations)
        {
            std::unique_ptr<juce::AudioProcessorEditor> base (processor->createEditorIfNeeded());
            auto* editor = dynamic_cast<KlammorAudioProcessorEditor*> (base.get());
            ASSERT_NE (editor, nullptr);
            editor->addToDesktop (0);
            editor->setVisible (true);

            for (int step = 0; step < 4; ++step)
            {
                editor->setSize (editor->geometry.minWidth + 40 * step + i, 400);

                if (step % 2 == 1)
                {
                    ASSERT_TRUE (editor->layoutTag.onClick != nullptr);
                    editor->layoutTag.onClick();
                    ++layoutSwitches;
                }

                editor->timerCallback();
                pumpMessages (2);
            }

            base.reset();
            ++editorsOpened;
        }
        else
        {
            pumpMessages (5);
        }
    }

    state.join();
    automation.join();
    instances.join();
    stopAudio = true;
    audio.join();

    // Callbacks the writers queued for the message thread run before the checks.
    pumpMessages (20);

    std::cout << "audio blocks " << blocksProcessed.load() << ", state round trips " << stateRoundTrips.load()
              << ", automation rounds " << automationSteps.load() << ", instances made and released " << instancesMade.load()
              << ", editors opened " << editorsOpened << ", layout switches " << layoutSwitches << std::endl;

    EXPECT_EQ (stateRoundTrips.load(), stateIterations);
    EXPECT_EQ (automationSteps.load(), automationIterations);
    EXPECT_EQ (instancesMade.load(), instanceIterations);
    EXPECT_EQ (editorsOpened, editorIterations);
    EXPECT_EQ (layoutSwitches, 2 * editorIterations);
    EXPECT_GE (blocksProcessed.load(), 200);
    EXPECT_EQ (nonFiniteBlocks.load(), 0);

    for (auto* id : parameterIds)
        EXPECT_TRUE (written.contains (id, plainValue (*processor, id))) << id << " holds " << plainValue (*processor, id);

    const auto layout = processor->parameters.state.getProperty ("layout").toString();
    EXPECT_TRUE (layout == "mini" || layout == "full") << layout;

    // The saved state still restores into a fresh instance with the same values.
    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    KlammorAudioProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());

    for (auto* id : parameterIds)
        EXPECT_FLOAT_EQ (plainValue (fresh, id), plainValue (*processor, id)) << id;
}
} // namespace
