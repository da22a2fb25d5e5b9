// How long the host waits for a new plug-in instance when the update host cannot be
// reached or accepts the connection and then says nothing. The constructor only starts
// the check on the checker thread, so neither case should cost more than making the
// processor itself. And how long the host waits to be rid of an instance whose check is
// still waiting for that silent host: the request in flight is woken, not waited for.
//
// The maker's web host is reached through libcurl, which takes its proxy from the
// environment: for the run of each benchmark HTTPS requests are sent to a port on
// 127.0.0.1 that either refuses them or lets them wait, and HOME points at a temporary
// folder so the user's own settings file is never read.

#include "engine/KlammorAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace
{

/** A local port standing in for the update host. */
class StandInHost
{
public:
    enum class Behaviour { refuses, stalls };

    explicit StandInHost (Behaviour b) : behaviour (b)
    {
        open();
    }

    ~StandInHost()
    {
        ::close (socket);
    }

    juce::String getProxyAddress() const
    {
        return "http://127.0.0.1:" + juce::String (port);
    }

    /** Resets every connection that waits for an answer and refuses new ones, so a
        running check ends at once.
    */
    void dropWaitingConnections()
    {
        ::close (socket);
        socket = -1;
        openRefusing();
    }

    /** Stalls again after dropWaitingConnections(). */
    void rearm()
    {
        if (behaviour == Behaviour::stalls)
        {
            ::close (socket);
            open();
        }
    }

private:
    void open()
    {
        if (behaviour == Behaviour::refuses)
        {
            openRefusing();
            return;
        }

        // Listening without ever accepting: the system completes the connection and
        // takes the request, and no answer ever comes.
        socket = bindSocket();
        ::listen (socket, 16);
    }

    void openRefusing()
    {
        // Bound but not listening: every connection is refused, and the port stays ours.
        socket = bindSocket();
    }

    int bindSocket()
    {
        const int fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = htons ((uint16_t) port);
        ::bind (fd, reinterpret_cast<sockaddr*> (&address), sizeof (address));

        socklen_t length = sizeof (address);
        ::getsockname (fd, reinterpret_cast<sockaddr*> (&address), &length);
        port = ntohs (address.sin_port);
        return fd;
    }

    Behaviour behaviour;
    int socket = -1;
    int port = 0;
};

class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* n, const juce::String& value)
        : name (n)
    {
        if (const char* old = std::getenv (name))
        {
            hadValue = true;
            previous = old;
        }

        setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (hadValue)
            setenv (name, previous.toRawUTF8(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    juce::String previous;
    bool hadValue = false;
};

struct TemporaryHome
{
    TemporaryHome()     { folder.createDirectory(); }
    ~TemporaryHome()    { folder.deleteRecursively(); }

    juce::File folder { juce::File::createTempFile ("klammor-bench-home") };
};

/** What each benchmark runs in: the framework, a temporary home, and the update host's
    requests sent to a stand-in through the proxy setting.
*/
struct StandInWorld
{
    explicit StandInWorld (StandInHost::Behaviour behaviour) : host (behaviour) {}

    juce::ScopedJuceInitialiser_GUI juce;
    TemporaryHome home;
    ScopedEnvironmentVariable homeVariable { "HOME", home.folder.getFullPathName() };

    StandInHost host;
    ScopedEnvironmentVariable proxy { "https_proxy", host.getProxyAddress() };
    ScopedEnvironmentVariable proxyUpper { "HTTPS_PROXY", host.getProxyAddress() };
};

//==============================================================================
void processorConstruction (benchmark::State& state, StandInHost::Behaviour behaviour)
{
    StandInWorld world (behaviour);
    auto& host = world.host;

    for (auto _ : state)
    {
        // The last processor makes a fresh service, which reads the settings file and
        // starts a check: the full cost a host sees for its first instance.
        auto processor = std::make_unique<KlammorAudioProcessor>();
        benchmark::DoNotOptimize (processor.get());

        state.PauseTiming();
        host.dropWaitingConnections();
        processor.reset();   // the service goes with it and waits for its check to end
        host.rearm();
        state.ResumeTiming();
    }
}

void processorConstructionUnreachable (benchmark::State& state)
{
    processorConstruction (state, StandInHost::Behaviour::refuses);
}

void processorConstructionStalled (benchmark::State& state)
{
    processorConstruction (state, StandInHost::Behaviour::stalls);
}

// The last instance goes while its check waits for an answer that never comes: the
// service, and with it the checker, is destroyed on the host's thread.
void processorReleaseDuringStalledCheck (benchmark::State& state)
{
    StandInWorld world (StandInHost::Behaviour::stalls);

    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<KlammorAudioProcessor>();
        juce::Thread::sleep (200);   // the request has been sent and waits
        state.ResumeTiming();

        processor.reset();
    }
}

// For comparison: another instance already holds the service and has checked, so the
// constructor neither makes a service nor starts a check.
void processorConstructionServiceHeld (benchmark::State& state)
{
    StandInWorld world (StandInHost::Behaviour::refuses);

    auto first = std::make_unique<KlammorAudioProcessor>();

    for (auto _ : state)
    {
        KlammorAudioProcessor processor;
        benchmark::DoNotOptimize (&processor);
    }
}

} // namespace

BENCHMARK (processorConstructionUnreachable)->Unit (benchmark::kMicrosecond)->Iterations (200);
BENCHMARK (processorConstructionStalled)->Unit (benchmark::kMicrosecond)->Iterations (200);
BENCHMARK (processorConstructionServiceHeld)->Unit (benchmark::kMicrosecond);
BENCHMARK (processorReleaseDuringStalledCheck)->Unit (benchmark::kMillisecond)->Iterations (20);
