// The sound engine as a host meets it: through the built KLAMMOR.vst3, its factory and
// the framework's VST3 wrapper.

#include "common/MessagePump.h"
#include "host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

juce::AudioBuffer<float> makeSignal (int numSamples)
{
    // A spoken-range mixture: two tones and some noise, different on the two sides.
    juce::AudioBuffer<float> audio (2, numSamples);
    juce::Random random (77);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto t = (float) i / (float) kRate;
        const auto voice = 0.3f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * t)
                         + 0.15f * std::sin (juce::MathConstants<float>::twoPi * 1330.0f * t);
        audio.setSample (0, i, voice + 0.05f * (random.nextFloat() - 0.5f));
        audio.setSample (1, i, 0.8f * voice + 0.05f * (random.nextFloat() - 0.5f));
    }

    return audio;
}

std::unique_ptr<KlammorHost::HostedPlugin> loadPlugin()
{
    juce::String error;
    auto plugin = KlammorHost::HostedPlugin::load (KlammorHost::defaultBundle(), kRate, kBlock, error);
    EXPECT_TRUE (plugin != nullptr) << error;
    return plugin;
}

/** Prepares the plug-in and lets the message loop run, as a host's would, so the
    module's latency report (a restart request delivered on the message thread) arrives.
*/
void prepareAndSettle (KlammorHost::HostedPlugin& plugin)
{
    plugin.prepare (kRate, kBlock);

    KlammorTest::pumpUntil ([&plugin] { return plugin.instance().getLatencySamples() != 0; }, 2000);
}

class EveryVoice : public ::testing::TestWithParam<int> {};

TEST_P (EveryVoice, RendersFiniteAudibleSound)
{
    auto plugin = loadPlugin();
    ASSERT_TRUE (plugin != nullptr);
    ASSERT_TRUE (plugin->setPlainValue ("Mode", (float) GetParam()));
    plugin->prepare (kRate, kBlock);

    const auto input = makeSignal ((int) kRate);
    auto output = input;
    plugin->process (output, kBlock);
    plugin->instance().releaseResources();

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << ch << ", " << i;

        const auto rms = output.getRMSLevel (ch, 0, output.getNumSamples());
        EXPECT_GT (rms, 0.01f) << "channel " << ch;
        EXPECT_LT (output.getMagnitude (ch, 0, output.getNumSamples()), 4.0f) << "channel " << ch;

        // It is the effect, not the input passed through.
        juce::AudioBuffer<float> difference (output);
        difference.addFrom (ch, 0, input, ch, 0, input.getNumSamples(), -1.0f);
        EXPECT_GT (difference.getRMSLevel (ch, 0, difference.getNumSamples()), 0.01f) << "channel " << ch;
    }
}

INSTANTIATE_TEST_SUITE_P (EngineThroughModule, EveryVoice, ::testing::Values (0, 1, 2, 3),
                          [] (const auto& testCase) { return juce::String (juce::StringArray { "Classic", "Police", "Stadium", "Crushed" }[testCase.param]).toStdString(); });

TEST (EngineThroughModule, ReportsALatency)
{
    auto plugin = loadPlugin();
    ASSERT_TRUE (plugin != nullptr);
    prepareAndSettle (*plugin);
    EXPECT_GT (plugin->instance().getLatencySamples(), 0);
}

TEST (EngineThroughModule, PowerOffRendersTheInputDelayedByTheReportedLatency)
{
    auto plugin = loadPlugin();
    ASSERT_TRUE (plugin != nullptr);
    ASSERT_TRUE (plugin->setPlainValue ("Mode", 2.0f));
    ASSERT_TRUE (plugin->setPlainValue ("Power", 0.0f));
    prepareAndSettle (*plugin);

    const auto latency = plugin->instance().getLatencySamples();
    ASSERT_GT (latency, 0);

    const auto input = makeSignal (20000);
    auto output = input;
    plugin->process (output, kBlock);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            const auto expected = i < latency ? 0.0f : input.getSample (ch, i - latency);
            ASSERT_EQ (output.getSample (ch, i), expected) << "channel " << ch << ", sample " << i;
        }
    }
}

//==============================================================================
// A NaN or infinite sample from a plug-in earlier in the chain, in one channel of a
// block: whether the effect is on, switched off or mixed to 0, the module's output stays
// finite on both channels and is, bit for bit, what it plays with 0 in that place.
struct BrokenSample
{
    const char* name;
    float value;
};

const BrokenSample brokenSamples[] { { "NaN", std::numeric_limits<float>::quiet_NaN() },
                                     { "PlusInf", std::numeric_limits<float>::infinity() },
                                     { "MinusInf", -std::numeric_limits<float>::infinity() } };

struct ControlSetting
{
    const char* name;
    const char* parameter;
    float plainValue;
};

const ControlSetting controlSettings[] { { "EffectOn", "Power", 1.0f },
                                         { "PowerOff", "Power", 0.0f },
                                         { "MixZero", "Mix", 0.0f } };

class BrokenInput : public ::testing::TestWithParam<std::tuple<int, int>> {};

std::string brokenInputName (const ::testing::TestParamInfo<BrokenInput::ParamType>& testInfo)
{
    return std::string (brokenSamples[std::get<0> (testInfo.param)].name) + "_" + controlSettings[std::get<1> (testInfo.param)].name;
}

TEST_P (BrokenInput, CountsAsSilence)
{
    const auto& broken = brokenSamples[std::get<0> (GetParam())];
    const auto& control = controlSettings[std::get<1> (GetParam())];

    // POLICE: its echo and reverb would carry a broken sample furthest.
    const auto render = [&] (float sampleValue)
    {
        auto audio = makeSignal (24000);
        audio.setSample (1, 5000, sampleValue);

        auto plugin = loadPlugin();

        if (plugin != nullptr)
        {
            EXPECT_TRUE (plugin->setPlainValue ("Mode", 1.0f));
            EXPECT_TRUE (plugin->setPlainValue (control.parameter, control.plainValue));
            plugin->prepare (kRate, kBlock);
            plugin->process (audio, kBlock);
        }

        return audio;
    };

    const auto output = render (broken.value);
    const auto expected = render (0.0f);

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < output.getNumSamples(); ++i)
        {
            ASSERT_TRUE (std::isfinite (output.getSample (ch, i))) << "channel " << ch << ", sample " << i;
            ASSERT_EQ (output.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << ", sample " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (EngineThroughModule, BrokenInput,
                          ::testing::Combine (::testing::Range (0, (int) std::size (brokenSamples)),
                                              ::testing::Range (0, (int) std::size (controlSettings))),
                          brokenInputName);
} // namespace
