// A stand-in for a name server that receives queries and never answers, loaded into a test
// program with LD_PRELOAD. Every lookup of a name ending in ".stall" blocks for a long time
// (KLAMMOR_STALLED_LOOKUP_MS, 8000 ms unless set) and then fails as an unreachable name
// server does; every other lookup goes to the system's resolver unchanged. The product's
// own code path stays exactly as it is: the lookup is made by libcurl's resolver thread,
// which is what must never hold up the host.
//
// Tests find the counters below with dlsym, which also tells them the stand-in is loaded.

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <netdb.h>
#include <time.h>

namespace
{
    std::atomic<int> started { 0 };
    std::atomic<int> pending { 0 };

    bool isStalledName (const char* node)
    {
        static constexpr char suffix[] = ".stall";
        constexpr size_t suffixLength = sizeof (suffix) - 1;

        if (node == nullptr)
            return false;

        const auto length = std::strlen (node);
        return length > suffixLength && std::strcmp (node + length - suffixLength, suffix) == 0;
    }

    long stallMilliseconds()
    {
        if (const auto* text = std::getenv ("KLAMMOR_STALLED_LOOKUP_MS"))
            return std::strtol (text, nullptr, 10);

        return 8000;
    }

    void sleepFor (long milliseconds)
    {
        timespec left { milliseconds / 1000, (milliseconds % 1000) * 1000000L };

        while (nanosleep (&left, &left) != 0)
            continue;
    }
}

extern "C"
{
__attribute__ ((visibility ("default"))) int klammorStalledLookupsStarted()   { return started.load(); }
__attribute__ ((visibility ("default"))) int klammorStalledLookupsPending()   { return pending.load(); }

__attribute__ ((visibility ("default")))
int getaddrinfo (const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    using Lookup = int (*) (const char*, const char*, const addrinfo*, addrinfo**);
    static const auto systemLookup = reinterpret_cast<Lookup> (dlsym (RTLD_NEXT, "getaddrinfo"));

    if (! isStalledName (node))
        return systemLookup (node, service, hints, result);

    ++started;
    ++pending;
    sleepFor (stallMilliseconds());
    --pending;
    return EAI_AGAIN;
}
}
