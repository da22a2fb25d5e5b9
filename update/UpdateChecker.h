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
    at most 3 redirects, and reads of 256 bytes that stop once 2048 bytes are held, so an
    exit request ends the reading within one read.
*/
class UpdateChecker  : public juce::Thread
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
    /** Fetches and validates one address; a fresh result when it gives nothing usable. */
    UpdateInfo fetch (const juce::URL& address);

    // Written by start only while no pass runs, read by run only during a pass.
    std::vector<juce::URL> urls;
    ResultCallback onResult;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};

} // namespace Klammor
