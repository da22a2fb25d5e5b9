#include "update/UpdateChecker.h"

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
UpdateChecker::UpdateChecker()
    : juce::Thread ("KLAMMOR update check")
{
}

UpdateChecker::~UpdateChecker()
{
    stopThread (stopTimeoutMs);
}

void UpdateChecker::start (std::vector<juce::URL> addresses, ResultCallback callback)
{
    if (isThreadRunning())
        return;

    urls = std::move (addresses);
    onResult = std::move (callback);
    startThread (juce::Thread::Priority::background);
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
    const auto options = juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                             .withConnectionTimeoutMs (connectionTimeoutMs)
                             .withNumRedirectsToFollow (maxRedirects);

    auto stream = address.createInputStream (options);

    if (stream == nullptr)
        return {};

    // Small reads keep an exit request from waiting behind a long transfer, and the body
    // is never read far past the limit however much the server sends.
    juce::MemoryOutputStream body;
    char buffer[readChunkBytes];

    while (body.getDataSize() < readLimitBytes && ! threadShouldExit())
    {
        const auto numRead = stream->read (buffer, readChunkBytes);

        if (numRead <= 0)
            break;

        body.write (buffer, (size_t) numRead);
    }

    stream.reset();

    return readVersionDescription (body.getData(), body.getDataSize());
}

} // namespace Klammor
