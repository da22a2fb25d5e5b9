/*
 * Prepares a fuzz process once: a fresh temporary folder becomes HOME and is removed at exit, and
 * this thread becomes JUCE's message thread. fail prints the failed check to stderr and aborts.
 */
#include "FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>

namespace KlammorFuzz
{
// mkdtemp rewrites the trailing XXXXXX in place, so this must stay a writable array.
static char homeFolder[] = "/tmp/klammor-fuzz-home-XXXXXX";

static void removeHomeFolder()
{
    juce::File (homeFolder).deleteRecursively();
}

void initialiseProcess()
{
    static const bool done = []
    {
        if (mkdtemp (homeFolder) != nullptr)
        {
            setenv ("HOME", homeFolder, 1);
            unsetenv ("XDG_CONFIG_HOME");
            std::atexit (removeHomeFolder);
        }

        // Lives until the process ends; libFuzzer never returns from its own main.
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        return true;
    }();

    juce::ignoreUnused (done);
}

void fail (const juce::String& message)
{
    std::fprintf (stderr, "KLAMMOR fuzz check failed: %s\n", message.toRawUTF8());
    std::fflush (stderr);
    std::abort();
}
} // namespace KlammorFuzz
