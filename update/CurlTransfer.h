#pragma once

#include <juce_core/juce_core.h>

#if JUCE_LINUX || JUCE_BSD

#include <functional>

namespace Klammor
{

/** One HTTPS GET made through libcurl's own interface, for the update check on Linux.

    The framework's HTTP client on Linux cannot be stopped in every phase of a request: a
    cancel waits for libcurl's resolver thread while a name server stays silent, sleeps
    through a stalled TLS handshake until libcurl's next timer, and loses the first header
    line of an answer (so some valid redirects are refused). Here the request is driven by
    a multi handle on the calling thread, and wake() makes it look at its stop test at
    once, from any thread, whatever the network is doing.

    The request: GET, https only, also for redirects (libcurl follows at most 3), peer and
    host name verified against the system's certificate store, a 3000 ms connection
    time-out that covers the name lookup and the TLS handshake, the framework's old
    low-speed limit (less than 100 bytes a second for 3 s ends it), and no signals. The
    body is taken in pieces of 256 bytes until 2048 or more are held, so at most
    2047 + 256 bytes are kept; the transfer ends there.

    A name lookup is never waited for: an abandoned lookup finishes on libcurl's resolver
    thread on its own. That thread runs libcurl's code after the host may have unloaded
    the plug-in, so libcurl is kept loaded for the life of the process.
*/
class CurlTransfer
{
public:
    /** What a finished transfer gave. */
    struct Answer
    {
        /** True when a final answer other than a redirect arrived; its body may be cut
            short by the limit or by a connection that broke off.
        */
        bool received = false;
        juce::MemoryBlock body;
    };

    /** Prepares the request; nothing is sent before perform(). `certificateFile` replaces
        the system's certificate store when not empty.
    */
    CurlTransfer (const juce::String& address, const juce::String& certificateFile);
    ~CurlTransfer();

    /** Runs the transfer on the calling thread until it ends, or until `shouldStop`
        answers true: it is asked before anything is sent and after every wake-up. A
        stopped transfer gives nothing.
    */
    Answer perform (const std::function<bool()>& shouldStop);

    /** Callable on any thread while the object lives: makes a running perform() ask its
        stop test at once, and one that has not begun yet ask it before it waits.
    */
    void wake();

private:
    static size_t takeBody (char* data, size_t size, size_t count, void* userData);

    void* easy = nullptr;
    void* multi = nullptr;
    bool ready = false;
    juce::MemoryOutputStream body;

    JUCE_DECLARE_NON_COPYABLE (CurlTransfer)
};

} // namespace Klammor

#endif
