// The plug-in as a host meets it: the built KLAMMOR.vst3 loaded through its factory by
// JUCE's VST3 hosting, never by linking the plug-in's sources.

#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

namespace
{
using KlammorHost::HostedPlugin;
using Set = juce::AudioChannelSet;

// Fixture that gives every test a freshly loaded instance at 48 kHz with 512-sample blocks;
// because SetUp asserts the load, a failed load skips the test body, so the bodies use plugin
// without checking it.
class ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = load();
        ASSERT_NE (plugin, nullptr);
    }

    // Static so that a test can load a second, independent instance beside the fixture's one; the
    // error text is reported as a non-fatal failure and the pointer is returned even when null,
    // leaving the fatal check to the caller.
    static std::unique_ptr<HostedPlugin> load()
    {
        juce::String error;
        auto p = HostedPlugin::load (KlammorHost::defaultBundle(), 48000.0, 512, error);
        EXPECT_TRUE (error.isEmpty()) << error;
        return p;
    }

    // Owned by the fixture and destroyed after each test, so no test sees another's parameter
    // changes.
    std::unique_ptr<HostedPlugin> plugin;
};

TEST_F (ModuleTest, PresentsTheProductsIdentity)
{
    const auto& desc = plugin->description();

    EXPECT_EQ (desc.name, "KLAMMOR");
    EXPECT_EQ (desc.manufacturerName, "VELDORN");
    EXPECT_EQ (desc.version, "0.3.1");
    EXPECT_EQ (desc.category, "Fx|Distortion");
    EXPECT_FALSE (desc.isInstrument);
    EXPECT_EQ (desc.numInputChannels, 2);
    EXPECT_EQ (desc.numOutputChannels, 2);
}

// The checks go by index, so the order of the parameters is part of what is tested, not only their
// names.
TEST_F (ModuleTest, ListsFiveParametersThenTheWrappersBypass)
{
    auto& instance = plugin->instance();
    const auto& params = instance.getParameters();
    ASSERT_EQ (params.size(), 6);

    const char* names[] = { "Mode", "Drive", "Mix", "Output", "Power", "Bypass" };
    // Texts of the defaults right after loading, e.g. Drive starts at 45 % and Output at 0.0 dB.
    const char* texts[] = { "CLASSIC", "45 %", "100 %", "0.0 dB", "On", "Off" };

    for (int i = 0; i < 6; ++i)
    {
        // The length limit of 100 is well above any name here, so none is cut short.
        EXPECT_EQ (params[i]->getName (100), names[i]);
        EXPECT_EQ (params[i]->getCurrentValueAsText(), texts[i]) << names[i];
    }

    // Pointer identity: the sixth parameter must be the very object the wrapper reports as its
    // bypass.
    EXPECT_EQ (instance.getBypassParameter(), params[5]);
}

TEST_F (ModuleTest, IsAStereoEffectWithATailAndNoMidi)
{
    auto& instance = plugin->instance();
    // Prepared at the same rate and block size as the load, so the tail and layouts are read from
    // a prepared instance.
    plugin->prepare (48000.0, 512);

    EXPECT_FALSE (instance.acceptsMidi());
    EXPECT_FALSE (instance.producesMidi());
    EXPECT_TRUE (instance.hasEditor());
    // The tolerance is one sample at 48 kHz, about 20.8 microseconds.
    EXPECT_NEAR (instance.getTailLengthSeconds(), 1.5, 1.0 / 48000.0);

    // A single program: the wrapper offers no program list and no program-change parameter.
    EXPECT_LE (instance.getNumPrograms(), 1);

    ASSERT_EQ (instance.getBusCount (true), 1);
    ASSERT_EQ (instance.getBusCount (false), 1);
    EXPECT_EQ (instance.getChannelLayoutOfBus (true, 0), Set::stereo());
    EXPECT_EQ (instance.getChannelLayoutOfBus (false, 0), Set::stereo());
}

TEST_F (ModuleTest, RefusesEveryLayoutButStereo)
{
    auto& instance = plugin->instance();

    // Builds a proposal with exactly one input bus and one output bus.
    auto layout = [] (Set in, Set out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };

    EXPECT_TRUE (instance.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_FALSE (instance.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_FALSE (instance.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (instance.checkBusesLayoutSupported (layout (Set::create5point1(), Set::create5point1())));
    EXPECT_FALSE (instance.checkBusesLayoutSupported (layout (Set::stereo(), Set::create5point1())));

    // Checking a layout only asks; after all the refused proposals the active buses are still
    // stereo.
    EXPECT_EQ (instance.getChannelLayoutOfBus (true, 0), Set::stereo());
    EXPECT_EQ (instance.getChannelLayoutOfBus (false, 0), Set::stereo());
}

// The fresh instance is first seen at its default Mode, so the later checks prove that the state
// was restored rather than that defaults happen to match.
TEST_F (ModuleTest, StateFromOneInstanceRestoresIntoAFreshOne)
{
    // Plain, unnormalised values: Mode 2 shows as STADIUM, Drive 0.8 as 80 %, Mix 0.25 as 25 %,
    // Output -6 as -6.0 dB and Power 0 as Off.
    ASSERT_TRUE (plugin->setPlainValue ("Mode", 2.0f));
    ASSERT_TRUE (plugin->setPlainValue ("Drive", 0.8f));
    ASSERT_TRUE (plugin->setPlainValue ("Mix", 0.25f));
    ASSERT_TRUE (plugin->setPlainValue ("Output", -6.0f));
    ASSERT_TRUE (plugin->setPlainValue ("Power", 0.0f));

    juce::MemoryBlock state;
    plugin->instance().getStateInformation (state);
    ASSERT_GT (state.getSize(), 0u);

    auto fresh = load();
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (fresh->parameter ("Mode")->getCurrentValueAsText(), "CLASSIC");

    fresh->instance().setStateInformation (state.getData(), (int) state.getSize());

    EXPECT_EQ (fresh->parameter ("Mode")->getCurrentValueAsText(), "STADIUM");
    EXPECT_EQ (fresh->parameter ("Drive")->getCurrentValueAsText(), "80 %");
    EXPECT_EQ (fresh->parameter ("Mix")->getCurrentValueAsText(), "25 %");
    EXPECT_EQ (fresh->parameter ("Output")->getCurrentValueAsText(), "-6.0 dB");
    EXPECT_EQ (fresh->parameter ("Power")->getCurrentValueAsText(), "Off");
}

TEST_F (ModuleTest, TypedValuesReachTheParameterThroughTheHost)
{
    auto* drive = plugin->parameter ("Drive");
    ASSERT_NE (drive, nullptr);

    // Typed text is parsed to a normalised value and shown again in whole percent, so 12.5 % comes
    // back as 12 %.
    drive->setValueNotifyingHost (drive->getValueForText ("12.5 %"));
    EXPECT_EQ (drive->getCurrentValueAsText(), "12 %");

    auto* output = plugin->parameter ("Output");
    // A bare 20 without unit is accepted, and being above the range it ends at the maximum, shown
    // as 12.0 dB.
    output->setValueNotifyingHost (output->getValueForText ("20"));
    EXPECT_EQ (output->getCurrentValueAsText(), "12.0 dB");
}
} // namespace

namespace
{
// The wrapper's own bypass skips the engine: the host hears the input unchanged, without
// the latency the plug-in reports, and the engine resumes from its kept state afterwards.
TEST (ModuleBypass, PassesInputUnchangedAndResumesAfterwards)
{
    juce::String error;
    auto plugin = HostedPlugin::load (KlammorHost::defaultBundle(), 48000.0, 256, error);
    ASSERT_NE (plugin, nullptr) << error;

    plugin->prepare (48000.0, 256);
    // A positive latency makes the exact comparison below meaningful: output that went through a
    // delaying path would come out shifted.
    ASSERT_GT (plugin->instance().getLatencySamples(), 0);

    // 2048 samples per channel, eight times the block size of 256.
    juce::AudioBuffer<float> input (2, 256 * 8);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (ch, i, 0.3f * std::sin (0.05f * (float) i + (float) ch));

    ASSERT_TRUE (plugin->setPlainValue ("Bypass", 1.0f));
    auto bypassed = input;
    plugin->process (bypassed, 256);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (bypassed.getSample (ch, i), input.getSample (ch, i)) << ch << ", " << i;

    ASSERT_TRUE (plugin->setPlainValue ("Bypass", 0.0f));
    auto processed = input;
    plugin->process (processed, 256);

    bool differs = false;

    // Only channel 0 is compared, and the loop stops at the first differing sample.
    for (int i = 0; i < input.getNumSamples() && ! differs; ++i)
        differs = processed.getSample (0, i) != input.getSample (0, i);

    EXPECT_TRUE (differs);
    // The magnitude spans every channel and sample, so a single NaN or infinity after resuming
    // fails this check.
    EXPECT_TRUE (std::isfinite (processed.getMagnitude (0, processed.getNumSamples())));
}
} // namespace
