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

    A pass is bounded: one connection per address with a 3000 ms connection time-out and
    at most 3 redirects, each to https only, and reads of 256 bytes that stop once 2048
    bytes are held.

    A stalled server never makes the destructor kill the thread: the request in flight is
    cancelled from the stopping thread as soon as the exit request is raised. Once the
    connection is made (waiting for the answer, reading the body) the pass then ends at
    once. While the connection or its TLS handshake is still being made, the framework's
    HTTP client only notices the cancel when libcurl's connection time-out (3000 ms) ends
    its wait, which is still well within the destructor's 5000 ms.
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
    class StreamInFlight;

    /** Fetches and validates one address, following its redirects; a fresh result when it
        gives nothing usable.
    */
    UpdateInfo fetch (const juce::URL& address);

    /** Reads at most 2047 + 256 bytes of a connected answer and validates them. */
    UpdateInfo readAnswer (juce::WebInputStream& stream);

    /** Called on the stopping thread by signalThreadShouldExit. */
    void exitSignalSent() override;

    // Written by start only while no pass runs, read by run only during a pass.
    std::vector<juce::URL> urls;
    ResultCallback onResult;

    // The request the pass is waiting on, so that the stopping thread can cancel it. Set and
    // cleared by the checker thread, which destroys a stream only after clearing it; the
    // stopping thread calls cancel() only while holding the lock.
    juce::CriticalSection streamLock;
    juce::WebInputStream* streamInFlight = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};

} // namespace Klammor
