#include "update/UpdateChecker.h"

#include "update/CurlTransfer.h"
#include "update/VersionRules.h"

#if ! (JUCE_LINUX || JUCE_BSD)
 #include "update/RedirectTarget.h"
#endif

namespace Klammor
{

namespace
{
    constexpr int stopTimeoutMs = 5000;

   #if ! (JUCE_LINUX || JUCE_BSD)
    constexpr int connectionTimeoutMs = 3000;
    constexpr int maxRedirects = 3;
    constexpr int readChunkBytes = 256;
    constexpr size_t readLimitBytes = 2048;
   #endif
}

//==============================================================================
/** Lets the stopping thread interrupt a request for as long as the request lives. Made
    right after the request, so it is gone before the request ends.
*/
class UpdateChecker::RequestInFlight
{
public:
    RequestInFlight (UpdateChecker& c, std::function<void()> interrupt)
        : checker (c)
    {
        const juce::ScopedLock sl (checker.requestLock);
        checker.interruptRequest = std::move (interrupt);

        // An exit request raised before the request was stored found nothing to
        // interrupt. The flag is set before the stopping thread takes the lock, so it is
        // seen here.
        exitRequested = checker.threadShouldExit();
    }

    ~RequestInFlight()
    {
        const juce::ScopedLock sl (checker.requestLock);
        checker.interruptRequest = nullptr;
    }

    bool exitRequested = false;

private:
    UpdateChecker& checker;

    JUCE_DECLARE_NON_COPYABLE (RequestInFlight)
};

//==============================================================================
UpdateChecker::UpdateChecker()
    : juce::Thread ("KLAMMOR update check")
{
    addListener (this);
}

UpdateChecker::~UpdateChecker()
{
    // The exit request interrupts the request in flight at once, so the pass ends well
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
    // Runs on the stopping thread. A request can wait on a stalled server far longer than
    // the stop time-out allows; interrupting it makes it return.
    const juce::ScopedLock sl (requestLock);

    if (interruptRequest != nullptr)
        interruptRequest();
}

juce::String& UpdateChecker::certificateFileOverride()
{
    static juce::String file;
    return file;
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

#if JUCE_LINUX || JUCE_BSD

UpdateInfo UpdateChecker::fetch (const juce::URL& address)
{
    // Taken as it stands: the request goes exactly to the address it was given.
    CurlTransfer transfer (address.toString (true), certificateFileOverride());
    const RequestInFlight inFlight (*this, [&transfer] { transfer.wake(); });

    if (inFlight.exitRequested)
        return {};

    const auto answer = transfer.perform ([this] { return threadShouldExit(); });

    if (! answer.received || threadShouldExit())
        return {};

    return readVersionDescription (answer.body.getData(), answer.body.getSize());
}

#else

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

        const RequestInFlight inFlight (*this, [&stream] { stream.cancel(); });

        if (inFlight.exitRequested || ! stream.connect (nullptr) || stream.isError())
            return {};

        const auto status = stream.getStatusCode();

        if (status < 300 || status > 399)
            return readAnswer (stream);

        if (redirects == maxRedirects)
            return {};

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

#endif

} // namespace Klammor
