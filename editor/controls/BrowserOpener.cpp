#include "editor/controls/BrowserOpener.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace Klammor::UI
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    /** Keeps the launchers started by this process until they have ended.

        The framework's ChildProcess never waits for its process when it is deleted, so
        a launcher dropped early would stay behind as a zombie in the host. A launcher may
        also run as long as the browser it became, so nothing ever waits for one: a timer
        asks each launcher, without blocking, whether it has ended (which collects it) and
        stops once none is left.

        Deleted when the framework shuts down (when the host unloads the plug-in): the
        launchers that have ended by then are collected, the others are left to run.
    */
    class RunningLaunchers  : public juce::DeletedAtShutdown,
                              private juce::Timer
    {
    public:
        RunningLaunchers() = default;

        ~RunningLaunchers() override
        {
            stopTimer();
            collectFinished();
            clearSingletonInstance();
        }

        void add (std::unique_ptr<juce::ChildProcess> launcher)
        {
            launchers.push_back (std::move (launcher));

            if (! isTimerRunning())
                startTimer (pollIntervalMs);
        }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (RunningLaunchers)

    private:
        static constexpr int pollIntervalMs = 500;

        void timerCallback() override
        {
            collectFinished();

            if (launchers.empty())
                stopTimer();
        }

        void collectFinished()
        {
            // isRunning() waits for the process without blocking; once it says false the
            // process has been collected (or was never ours to collect).
            launchers.erase (std::remove_if (launchers.begin(), launchers.end(),
                                             [] (const auto& launcher) { return ! launcher->isRunning(); }),
                             launchers.end());
        }

        std::vector<std::unique_ptr<juce::ChildProcess>> launchers;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RunningLaunchers)
    };

    JUCE_IMPLEMENT_SINGLETON (RunningLaunchers)
}
#endif

//==============================================================================
bool BrowserOpener::open (const juce::String& address)
{
    JUCE_ASSERT_MESSAGE_THREAD

    // The launcher drops empty arguments and would read a leading "-" as an option.
    if (! address.startsWith ("https://"))
        return false;

   #if JUCE_LINUX || JUCE_BSD
    auto launcher = std::make_unique<juce::ChildProcess>();

    // No output is wanted: both streams of the launcher go to /dev/null.
    if (! launcher->start (juce::StringArray { "xdg-open", address }, 0))
        return false;

    RunningLaunchers::getInstance()->add (std::move (launcher));
    return true;
   #else
    return juce::URL (address).launchInDefaultBrowser();
   #endif
}
} // namespace Klammor::UI
