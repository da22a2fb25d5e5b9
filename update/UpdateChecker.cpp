#include "update/UpdateChecker.h"

#include "update/RedirectTarget.h"
#include "update/VersionRules.h"

namespace Klammor
{

namespace
{
    constexpr int connectionTimeoutMs = 3000;
    constexpr int maxRedirects = 3;
    constexpr int readChunkBytes = 256;
    constexpr size_t readLimitBytes = 2048;
    constexpr int stopTimeoutMs = 5000;
}

//==============================================================================
/** Makes a stream cancellable from the stopping thread for as long as it lives. Made
    right after the stream, so it is gone before the stream is destroyed.
*/
class UpdateChecker::StreamInFlight
{
public:
    StreamInFlight (UpdateChecker& c, juce::WebInputStream& stream)
        : checker (c)
    {
        const juce::ScopedLock sl (checker.streamLock);
        checker.streamInFlight = &stream;

        // An exit request raised before the stream was stored found nothing to cancel. The
        // flag is set before the stopping thread takes the lock, so it is seen here.
        exitRequested = checker.threadShouldExit();
    }

    ~StreamInFlight()
    {
        const juce::ScopedLock sl (checker.streamLock);
        checker.streamInFlight = nullptr;
    }

    bool exitRequested = false;

private:
    UpdateChecker& checker;

    JUCE_DECLARE_NON_COPYABLE (StreamInFlight)
};

//==============================================================================
UpdateChecker::UpdateChecker()
    : juce::Thread ("KLAMMOR update check")
{
    addListener (this);
}

UpdateChecker::~UpdateChecker()
{
    // The exit request cancels the request in flight at once, so the pass ends well
    // within the time-out and the thread is never killed.
    stopThread (stopTimeoutMs);
    removeListener (this);
}

void UpdateChecker::start (std::vector<juce::URL> addresses, ResultCallback callback)
{
    if (isThreadRunning())
        return;

    urls = std::move (addresses);
    onResult = std::move (callback);
    startThread (juce::Thread::Priority::background);
}

void UpdateChecker::exitSignalSent()
{
    // Runs on the stopping thread. The connection step and each read can wait on a stalled
    // server far longer than the stop time-out allows; cancelling makes them return.
    const juce::ScopedLock sl (streamLock);

    if (streamInFlight != nullptr)
        streamInFlight->cancel();
}

//==============================================================================
void UpdateChecker::run()
{
    UpdateInfo result;

    for (const auto& address : urls)
    {
        if (threadShouldExit())
            return;

        result = fetch (address);

        if (result.status != 0)
            break;
    }

    if (! threadShouldExit() && onResult != nullptr)
        onResult (result);
}

UpdateInfo UpdateChecker::fetch (const juce::URL& address)
{
    auto current = address;

    for (int redirects = 0;; ++redirects)
    {
        // The framework's own redirect following goes to any scheme, plain http included,
        // so it is switched off and each hop is checked here.
        juce::WebInputStream stream (current, false);
        stream.withConnectionTimeout (connectionTimeoutMs)
              .withNumRedirectsToFollow (0);

        const StreamInFlight inFlight (*this, stream);

        if (inFlight.exitRequested || ! stream.connect (nullptr) || stream.isError())
            return {};

        const auto status = stream.getStatusCode();

        if (status < 300 || status > 399)
            return readAnswer (stream);

        if (redirects == maxRedirects)
            return {};

        // The framework's curl back end loses the first header line of an answer, so a
        // Location sent first counts as missing: the hop is refused like any other.
        const auto next = httpsRedirectTarget (current.toString (true),
                                               stream.getResponseHeaders()["Location"]);

        if (next.isEmpty())
            return {};

        // Taken as it stands, so the request goes exactly where the check above allowed.
        current = juce::URL::createWithoutParsing (next);
    }
}

UpdateInfo UpdateChecker::readAnswer (juce::WebInputStream& stream)
{
    // Small reads keep an exit request from waiting behind a long transfer, and the body
    // is never read far past the limit however much the server sends.
    juce::MemoryOutputStream body;
    char buffer[readChunkBytes];

    while (body.getDataSize() < readLimitBytes && ! threadShouldExit())
    {
        const auto numRead = stream.read (buffer, readChunkBytes);

        if (numRead <= 0)
            break;

        body.write (buffer, (size_t) numRead);
    }

    return readVersionDescription (body.getData(), body.getDataSize());
}

} // namespace Klammor
