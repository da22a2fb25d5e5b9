// Runs the tests of one program with JUCE's message manager set up on the main thread,
// so that components, timers and hosted plug-ins behave as they do in a host.
//
// Every program runs with HOME pointed at a fresh temporary folder: processors look for
// their settings file there, and a test run must never read or write the user's own.
// Every processor also starts an update check; a proxy on a closed local port makes those
// requests fail at once on this machine instead of going out to the network. Tests of
// the update service set up their own proxy and servers.

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    char homeTemplate[] = "/tmp/klammor-test-home-XXXXXX";
    const char* home = mkdtemp (homeTemplate);

    if (home == nullptr)
        return 1;

    setenv ("HOME", home, 1);
    unsetenv ("XDG_CONFIG_HOME");
    setenv ("https_proxy", "http://127.0.0.1:9", 0);
    setenv ("http_proxy", "http://127.0.0.1:9", 0);
    setenv ("no_proxy", "127.0.0.1,localhost", 0);

    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
