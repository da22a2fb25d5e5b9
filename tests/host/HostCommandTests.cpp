// The test host's command line, run as a user runs it: clear errors, a non-zero exit and
// no output file whenever something is wrong.

#include "host/HostedPlugin.h"
#include "host/WavFiles.h"

#include <gtest/gtest.h>

namespace
{
struct Result
{
    int exitCode = -1;
    juce::String output;
};

// Prepends the host program's path and captures stdout and stderr together in one string. If the
// process cannot start, the default Result has exit code -1 and empty output, so every message
// check fails.
Result runHost (juce::StringArray args)
{
    args.insert (0, KLAMMOR_HOST_PROGRAM);

    juce::ChildProcess process;

    if (! process.start (args, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};

    Result r;
    // The output is read before waiting, which drains the pipe while the child writes.
    r.output = process.readAllProcessOutput();
    // Waits at most 60 seconds; the exit code is read after that wait.
    process.waitForProcessToFinish (60000);
    r.exitCode = (int) process.getExitCode();
    return r;
}

class HostCommandTest : public ::testing::Test
{
protected:
    // createTempFile yields a name that does not exist yet, and it becomes a directory holding
    // only in.wav. The out.wav path is named but never created, so tests can check that it never
    // appears.
    void SetUp() override
    {
        folder = juce::File::createTempFile ("klammor-host-cmd");
        ASSERT_TRUE (folder.createDirectory());
        input = folder.getChildFile ("in.wav");
        output = folder.getChildFile ("out.wav");

        // 4800 samples at 48000 Hz is 0.1 s of mono sound. An increment of 0.0628 radians per
        // sample gives a period of about 100 samples, roughly 480 Hz.
        juce::AudioBuffer<float> tone (1, 4800);

        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.5f * std::sin ((float) i * 0.0628f));

        juce::String error;
        ASSERT_TRUE (KlammorHost::writeWav (input, tone, 48000.0, error)) << error;
    }

    // Removes the folder and everything in it, including any file a failing render left behind.
    void TearDown() override    { folder.deleteRecursively(); }

    juce::String bundle() const { return KlammorHost::defaultBundle().getFullPathName(); }

    juce::File folder, input, output;
};

TEST_F (HostCommandTest, InfoPrintsIdentityAndSixParameters)
{
    const auto r = runHost ({ "info", bundle() });
    ASSERT_EQ (r.exitCode, 0) << r.output;

    // The padded strings fix the column spacing of the listing, so a change in alignment fails the
    // test as well as a change in value.
    for (auto* expected : { "KLAMMOR", "VELDORN", "0.3.1", "Fx|Distortion", "parameters:   6",
                            "Mode      CLASSIC", "Drive     45 %", "Mix       100 %",
                            "Output    0.0 dB", "Power     On", "Bypass    Off", "tail:         1.500 s" })
        EXPECT_TRUE (r.output.contains (expected)) << expected << "\n" << r.output;

    // The oversampler's latency reaches the host once the plug-in is prepared.
    EXPECT_TRUE (r.output.contains ("latency:")) << r.output;
    EXPECT_FALSE (r.output.contains ("latency:      0 samples")) << r.output;
}

TEST_F (HostCommandTest, RenderWritesAStereoFileOfTheSameLength)
{
    // Every option is given a value the host accepts. The mono input must come back as two
    // channels with the same 4800 samples.
    const auto r = runHost ({ "render", bundle(), input.getFullPathName(), output.getFullPathName(),
                              "--mode", "police", "--drive", "0.7", "--mix", "0.5", "--output", "-3",
                              "--power", "on", "--bypass", "off", "--block", "100" });
    ASSERT_EQ (r.exitCode, 0) << r.output;

    KlammorHost::WavData rendered;
    juce::String error;
    ASSERT_TRUE (KlammorHost::readWav (output, rendered, error)) << error;
    EXPECT_EQ (rendered.sampleRate, 48000.0);
    EXPECT_EQ (rendered.audio.getNumChannels(), 2);
    EXPECT_EQ (rendered.audio.getNumSamples(), 4800);
    EXPECT_GT (rendered.audio.getMagnitude (0, rendered.audio.getNumSamples()), 0.0f);
    // No file of this name may remain in the folder after a successful render.
    EXPECT_FALSE (folder.getChildFile (".out.wav.part").exists());
}

// The name labels the test instance, extraArgs are appended after the four base arguments, and
// message is a substring the combined output must contain.
struct FailureCase
{
    const char* name;
    std::vector<std::string> extraArgs;
    const char* message;
};

// Derives from HostCommandTest, so every failure case gets its own fresh folder and input file.
class HostCommandFailureTest : public HostCommandTest,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P (HostCommandFailureTest, FailsClearlyAndWritesNothing)
{
    const auto& c = GetParam();
    juce::StringArray args { "render", bundle(), input.getFullPathName(), output.getFullPathName() };

    for (auto& a : c.extraArgs)
        args.add (a);

    const auto r = runHost (args);

    EXPECT_NE (r.exitCode, 0);
    EXPECT_TRUE (r.output.contains (c.message)) << r.output;
    EXPECT_FALSE (output.exists());
    // A count of one means only in.wav is present: any output or partial file, under any name,
    // fails here.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 1);  // only the input
}

// Each case breaks exactly one option. In missingValue, --mix is the last argument, so it has no
// value to take.
INSTANTIATE_TEST_SUITE_P (Options, HostCommandFailureTest, ::testing::Values (
    FailureCase { "unknownVoice", { "--mode", "LOUD" }, "bad value 'LOUD' for --mode" },
    FailureCase { "driveAboveOne", { "--drive", "2" }, "bad value '2' for --drive" },
    FailureCase { "driveNotANumber", { "--drive", "abc" }, "bad value 'abc' for --drive" },
    FailureCase { "outputTooLow", { "--output", "-30" }, "bad value '-30' for --output" },
    FailureCase { "powerMaybe", { "--power", "maybe" }, "bad value 'maybe' for --power" },
    FailureCase { "blockZero", { "--block", "0" }, "bad value '0' for --block" },
    FailureCase { "blockFraction", { "--block", "1.5" }, "bad value '1.5' for --block" },
    FailureCase { "missingValue", { "--mix" }, "option --mix needs a value" },
    FailureCase { "unknownOption", { "--volume", "3" }, "unknown option --volume" }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (HostCommandTest, MissingBundleFails)
{
    // The bundle path points inside the temporary folder, where nothing of that name exists.
    const auto r = runHost ({ "render", folder.getChildFile ("nothing.vst3").getFullPathName(),
                              input.getFullPathName(), output.getFullPathName() });
    EXPECT_NE (r.exitCode, 0);
    EXPECT_TRUE (r.output.contains ("no VST3 bundle")) << r.output;
    EXPECT_FALSE (output.exists());
}

TEST_F (HostCommandTest, NonWavOrMissingInputFails)
{
    const auto text = folder.getChildFile ("notes.wav");
    ASSERT_TRUE (text.replaceWithText ("these are not samples"));

    // Both a file with a .wav name but text content and an absent file must fail, with the output
    // naming the offending path.
    for (const auto& in : { text, folder.getChildFile ("absent.wav") })
    {
        const auto r = runHost ({ "render", bundle(), in.getFullPathName(), output.getFullPathName() });
        EXPECT_NE (r.exitCode, 0);
        EXPECT_TRUE (r.output.contains (in.getFullPathName())) << r.output;
        EXPECT_FALSE (output.exists());
    }
}

TEST_F (HostCommandTest, UnknownCommandShowsUsage)
{
    // Only the usage text is checked, since no paths are given.
    const auto r = runHost ({ "play" });
    EXPECT_NE (r.exitCode, 0);
    EXPECT_TRUE (r.output.contains ("usage:")) << r.output;
}
} // namespace
