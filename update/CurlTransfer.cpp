#include "update/CurlTransfer.h"

#if JUCE_LINUX || JUCE_BSD

#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdint>

namespace Klammor
{

namespace
{
    constexpr long connectionTimeoutMs = 3000;
    constexpr long maxRedirects = 3;
    constexpr long lowSpeedLimitBytesPerSecond = 100;
    constexpr long lowSpeedTimeSeconds = 3;
    constexpr size_t readChunkBytes = 256;
    constexpr size_t readLimitBytes = 2048;

    // Only bounds a wait in which libcurl has no timer of its own due; wake() and the
    // sockets end every wait sooner.
    constexpr int longestWaitMs = 1000;

    /** An abandoned name lookup goes on in libcurl's resolver thread until the system's
        resolver gives up, and that thread then runs libcurl's code to clean up. A host may
        unload the plug-in long before that, which would unload libcurl with it (or the
        plug-in itself, were libcurl linked into it): so whatever holds libcurl's code is
        pinned in memory for the life of the process before the first request is made.
    */
    void keepLibcurlLoaded()
    {
        static const bool pinned = []
        {
            Dl_info info {};
            const auto* code = reinterpret_cast<const void*> (reinterpret_cast<std::uintptr_t> (&curl_multi_poll));

            if (dladdr (code, &info) == 0 || info.dli_fname == nullptr)
                return false;

            // Never closed: the extra reference is the point.
            return dlopen (info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
        }();

        juce::ignoreUnused (pinned);
    }

    bool isRedirect (long status)   { return status >= 300 && status <= 399; }
}

//==============================================================================
CurlTransfer::CurlTransfer (const juce::String& address, const juce::String& certificateFile)
{
    keepLibcurlLoaded();

    easy = curl_easy_init();
    multi = curl_multi_init();

    if (easy == nullptr || multi == nullptr)
        return;

    auto set = [this] (CURLoption option, auto value)
    {
        return curl_easy_setopt (easy, option, value) == CURLE_OK;
    };

    // libcurl keeps its own copies of the texts handed to it.
    const auto userAgent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;

    // Every option is required: a libcurl too old to honour one of them (redirects kept
    // on https, never waiting for a lookup) gets no request at all.
    ready = set (CURLOPT_URL, address.toRawUTF8())
         && set (CURLOPT_HTTPGET, 1L)
         && set (CURLOPT_USERAGENT, userAgent.toRawUTF8())
         && set (CURLOPT_PROTOCOLS_STR, "https")
         && set (CURLOPT_REDIR_PROTOCOLS_STR, "https")
         && set (CURLOPT_FOLLOWLOCATION, 1L)
         && set (CURLOPT_MAXREDIRS, maxRedirects)
         && set (CURLOPT_SSL_VERIFYPEER, 1L)
         && set (CURLOPT_SSL_VERIFYHOST, 2L)
         && set (CURLOPT_CONNECTTIMEOUT_MS, connectionTimeoutMs)
         && set (CURLOPT_LOW_SPEED_LIMIT, lowSpeedLimitBytesPerSecond)
         && set (CURLOPT_LOW_SPEED_TIME, lowSpeedTimeSeconds)
         && set (CURLOPT_NOSIGNAL, 1L)
         && set (CURLOPT_QUICK_EXIT, 1L)
         && set (CURLOPT_WRITEFUNCTION, &CurlTransfer::takeBody)
         && set (CURLOPT_WRITEDATA, static_cast<void*> (this))
         && (certificateFile.isEmpty() || set (CURLOPT_CAINFO, certificateFile.toRawUTF8()))
         && curl_multi_add_handle (multi, easy) == CURLM_OK;
}

CurlTransfer::~CurlTransfer()
{
    // With CURLOPT_QUICK_EXIT, taking the handle out never waits for a pending lookup.
    if (multi != nullptr && easy != nullptr)
        curl_multi_remove_handle (multi, easy);

    if (easy != nullptr)
        curl_easy_cleanup (easy);

    if (multi != nullptr)
        curl_multi_cleanup (multi);
}

void CurlTransfer::wake()
{
    if (multi != nullptr)
        curl_multi_wakeup (multi);
}

CurlTransfer::Answer CurlTransfer::perform (const std::function<bool()>& shouldStop)
{
    if (! ready)
        return {};

    int running = 1;

    while (! shouldStop())
    {
        if (curl_multi_perform (multi, &running) != CURLM_OK)
            return {};

        if (running == 0)
            break;

        // Returns when a socket is ready, when libcurl's next timer is due or on wake().
        if (curl_multi_poll (multi, nullptr, 0, longestWaitMs, nullptr) != CURLM_OK)
            return {};
    }

    if (running != 0)
        return {};

    long status = 0;
    curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &status);

    // A redirect that was not followed (not https, or one too many) answers nothing. A
    // final answer counts also when its body broke off or reached the limit: a reader of
    // the body would simply have stopped there, and a cut description does not parse.
    Answer answer;
    answer.received = status >= 200 && ! isRedirect (status);

    if (answer.received)
        answer.body = body.getMemoryBlock();

    return answer;
}

size_t CurlTransfer::takeBody (char* data, size_t size, size_t count, void* userData)
{
    auto& transfer = *static_cast<CurlTransfer*> (userData);
    const auto total = size * count;
    size_t taken = 0;

    // Taken as a reader of 256 bytes at a time would take it, stopping once 2048 or more
    // bytes are held: a description of up to 2048 bytes is always whole.
    while (taken < total && transfer.body.getDataSize() < readLimitBytes)
    {
        const auto piece = juce::jmin (readChunkBytes, total - taken);
        transfer.body.write (data + taken, piece);
        taken += piece;
    }

    // Taking less than was handed over ends the transfer: the rest is never read.
    return taken;
}

} // namespace Klammor

#endif
