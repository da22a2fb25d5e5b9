#include "editor/controls/BrowserOpener.h"

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
 #include <cerrno>
 #include <csignal>
 #include <limits>
 #include <string>

 #include <fcntl.h>
 #include <pthread.h>
 #include <sys/syscall.h>
 #include <sys/wait.h>
 #include <unistd.h>

extern char** environ;
#endif

namespace Klammor::UI
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
    /** The full path of the first executable "xdg-open" in the folders of PATH, or an
        empty text when there is none.

        Only folders given as full paths count: the host's working directory, which a
        relative or empty entry would stand for, is no place to take a program from.
    */
    juce::String findLauncher()
    {
        const auto folders = juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});

        for (const auto& folder : folders)
        {
            if (! folder.startsWithChar ('/'))
                continue;

            const auto candidate = juce::File (folder).getChildFile ("xdg-open");

            if (candidate.existsAsFile() && access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0)
                return candidate.getFullPathName();
        }

        return {};
    }

    /** Where the launcher stops closing descriptors one by one, on a kernel that cannot
        close them all in one call.
    */
    int descriptorLimit()
    {
        const auto limit = sysconf (_SC_OPEN_MAX);
        return limit > 0 && limit <= std::numeric_limits<int>::max() ? (int) limit : 1024;
    }

    /** Closes every descriptor from 3 up in one call; false where the kernel cannot. */
    bool closeDescriptorsFrom3()
    {
       #ifdef SYS_close_range
        return syscall (SYS_close_range, 3U, ~0U, 0U) == 0;
       #else
        return false;
       #endif
    }

    /** Turns the new process into the launcher.

        It runs in a copy of the host made by fork: whatever lock another thread of the
        host held at that moment stays locked here for good, so only async-signal-safe
        calls are made, on data prepared before the fork.

        The launcher keeps nothing of the host's: its standard streams lead to /dev/null
        and every other descriptor (audio devices, sockets, the window connection) is
        closed, so a browser that runs on after the host has let go of a device cannot hold
        it open. A signal the host ignores (a broken pipe, say) would stay ignored for the
        browser too, so every signal gets its default action back; only then are they
        unblocked again, so that no handler of the host's ever runs in here.
    */
    [[noreturn]] void becomeLauncher (const char* path, char* const* arguments, char* const* environment,
                                      int maxDescriptor)
    {
        struct sigaction defaultAction {};
        defaultAction.sa_handler = SIG_DFL;

        // Some numbers cannot be changed (KILL, STOP, those the C library keeps): those
        // calls fail and change nothing.
        for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber)
            sigaction (signalNumber, &defaultAction, nullptr);

        sigset_t noSignals;
        sigemptyset (&noSignals);
        sigprocmask (SIG_SETMASK, &noSignals, nullptr);

        const auto nullDevice = open ("/dev/null", O_RDWR);

        if (nullDevice < 0)
            _exit (127);

        for (int stream = 0; stream <= 2; ++stream)
            if (dup2 (nullDevice, stream) < 0)
                _exit (127);

        if (! closeDescriptorsFrom3())
            for (int descriptor = 3; descriptor < maxDescriptor; ++descriptor)
                close (descriptor);

        execve (path, arguments, environment);
        _exit (127);
    }

    /** Starts the launcher on the address, detached from the host; false when nothing
        could be started.

        A short-lived middle process starts a session of its own, starts the launcher in it
        and ends at once; it is collected here straight away. The launcher is left without
        a parent, so init (or the desktop's subreaper) adopts it and collects it whenever
        it ends. The host never has a child to wait for, not even when it unloads the
        plug-in while the browser still runs, and the launcher takes no part in the host's
        session or process group, so nothing meant for the host (a hang-up, a signal to
        its group) reaches the browser.
    */
    bool startDetached (const juce::String& address)
    {
        const auto launcher = findLauncher();

        if (launcher.isEmpty())
            return false;

        // Everything the launcher needs is made now: after the fork nothing may allocate.
        auto path = launcher.toStdString();
        std::string name ("xdg-open");
        auto argument = address.toStdString();
        char* const arguments[] = { name.data(), argument.data(), nullptr };
        char* const* const environment = environ;
        const auto maxDescriptor = descriptorLimit();

        // Blocked through the fork, so that until the launcher has reset them no signal
        // can run a handler of the host's in the new processes.
        sigset_t allSignals, hostSignals;
        sigfillset (&allSignals);
        pthread_sigmask (SIG_SETMASK, &allSignals, &hostSignals);

        const auto middle = fork();

        if (middle != 0)
            pthread_sigmask (SIG_SETMASK, &hostSignals, nullptr);

        if (middle < 0)
            return false;

        if (middle == 0)
        {
            if (setsid() < 0)
                _exit (1);

            const auto child = fork();

            if (child == 0)
                becomeLauncher (path.c_str(), arguments, environment, maxDescriptor);

            _exit (child < 0 ? 1 : 0);
        }

        int status = 0;

        while (waitpid (middle, &status, 0) < 0)
        {
            // A host that ignores SIGCHLD, or collects every child itself, leaves nothing
            // to wait for: the middle process was started and has gone, so the launch was
            // made, and that is all that can be known of it.
            if (errno == ECHILD)
                return true;

            if (errno != EINTR)
                return false;
        }

        return WIFEXITED (status) && WEXITSTATUS (status) == 0;
    }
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
    return startDetached (address);
   #else
    return juce::URL (address).launchInDefaultBrowser();
   #endif
}
} // namespace Klammor::UI
