#pragma once

#include "update/UpdateInfo.h"

#include <functional>
#include <vector>

namespace Klammor
{

/** The background half of the update check.

    Each accepted start runs one pass on its own thread at background priority: the
    addresses are tried in order, the first one that yields a valid version description
    decides the result, and the callback is called exactly once, on this thread, unless
    the checker is being destroyed. The network is never read on the caller's thread.

    A pass is bounded: one request per address with a 3000 ms connection time-out and at
    most 3 redirects, each to https only, and a body taken in pieces of 256 bytes until
    2048 or more are held.

    A stalled server or name server never makes the destructor wait: the exit request
    wakes the request in flight from the stopping thread, and the pass ends at once in
    every phase (name lookup, connecting, TLS handshake, waiting for the answer, reading
    the body). On Linux the request is made through libcurl's own interface, which can be
    woken in each of them; elsewhere through the framework's stream, cancelled the same way.
*/
class UpdateChecker  : public juce::Thread,
                       private juce::Thread::Listener
{
public:
    using ResultCallback = std::function<void (const UpdateInfo&)>;

    UpdateChecker();

    /** Stops a running pass, waiting at most 5000 ms for it. Must not be called on the
        checker thread itself (the callback must never drop the last owner).
    */
    ~UpdateChecker() override;

    /** Starts one pass over the given addresses, or drops both arguments when a pass is
        still running: the running pass keeps its own addresses and callback.
    */
    void start (std::vector<juce::URL> addresses, ResultCallback callback);

    void run() override;

private:
    class RequestInFlight;
    friend class UpdateCheckerProbe;

    /** Fetches and validates one address; a fresh result when it gives nothing usable. */
    UpdateInfo fetch (const juce::URL& address);

   #if ! (JUCE_LINUX || JUCE_BSD)
    /** Reads at most 2047 + 256 bytes of a connected answer and validates them. */
    UpdateInfo readAnswer (juce::WebInputStream& stream);
   #endif

    /** Called on the stopping thread by signalThreadShouldExit. */
    void exitSignalSent() override;

    /** A file of certificates that replaces the system's store; empty in the product. */
    static juce::String& certificateFileOverride();

    // Written by start only while no pass runs, read by run only during a pass.
    std::vector<juce::URL> urls;
    ResultCallback onResult;

    // Wakes or cancels the request the pass is waiting on, from the stopping thread. Set and
    // cleared by the checker thread, which ends a request only after clearing it; the
    // stopping thread calls it only while holding the lock.
    juce::CriticalSection requestLock;
    std::function<void()> interruptRequest;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};

} // namespace Klammor
