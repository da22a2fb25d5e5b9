// Update servers that stall a request in each of its phases: a name server that never
// answers, a connection attempt nobody takes up, a TLS handshake nobody answers, headers
// that never end, an answer that never comes, a body that trickles in. Each one stays
// just above libcurl's own low-speed limit or below its time-outs, so nothing but the
// checker's own exit request ends the pass. Destroying the checker, or the service that
// owns it, at any moment of such a request returns at once: the host never waits on the
// network, the thread is never killed (which aborts the host), nothing is logged, no
// callback follows and nothing is stored. The destruction times are written to the log.

#include "update/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using KlammorTest::FullBacklogPort;
using KlammorTest::LocalHttpServer;
using KlammorTest::RefusingPort;
using KlammorTest::ResultCollector;
using KlammorTest::SilentListener;
using Klammor::UpdateChecker;
using Klammor::UpdateService;
using Klammor::UpdateServiceProbe;
using Reply = LocalHttpServer::Reply;
using Send = std::function<bool (const std::string&)>;

// A behaviour bound, not a speed figure: the request in flight is woken at once in every
// phase, so destruction ends far below the destructor's 5000 ms stop time-out and below
// libcurl's 3000 ms connection time-out, with a wide margin for a loaded machine.
constexpr double destructionBoundMs = 1500.0;

/** Sends `piece` ten times a second until the client goes or the server stops: 12 bytes
    or more make it more than libcurl's limit of 100 bytes a second, so that limit never
    ends the transfer.
*/
void trickle (const Send& send, const std::string& piece)
{
    while (send (piece))
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
}

Reply written (std::function<void (const Send&)> write)
{
    Reply reply;
    reply.write = std::move (write);
    return reply;
}

/** Whatever a case needs alive while the checker talks to it, and the addresses to try. */
struct StalledServer
{
    std::vector<std::shared_ptr<void>> keepAlive;
    std::vector<juce::URL> urls;
};

struct StallCase
{
    const char* name;
    std::function<StalledServer()> make;
    bool stallsTheLookup = false;
};

void PrintTo (const StallCase& c, std::ostream* os)  { *os << c.name; }

StalledServer httpServer (Reply reply)
{
    auto server = std::make_shared<LocalHttpServer> (std::move (reply));
    return { { server }, { server->url ("/version.json") } };
}

StalledServer slowHeaders()
{
    return httpServer (written ([] (const Send& send)
    {
        if (send ("HTTP/1.1 200 OK\r\n"))
            trickle (send, "X-Pad: 1234567\r\n");
    }));
}

StalledServer tricklingBody()
{
    return httpServer (written ([] (const Send& send)
    {
        if (send ("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n{\"latest\": \"9.9.9\""))
            trickle (send, std::string (12, ' '));   // about two seconds for each read of 256 bytes
    }));
}

StalledServer neverAnswers()
{
    Reply silent;
    silent.holdUntilReleased = true;
    return httpServer (silent);
}

StalledServer stalledHandshake()
{
    auto listener = std::make_shared<SilentListener>();
    return { { listener }, { listener->url ("https", "/version.json") } };
}

StalledServer lookupNeverAnswered()
{
    // The stand-in name server preloaded into this program stalls every ".stall" name.
    return { {}, { juce::URL ("https://klammor-updates.stall/version.json") } };
}

StalledServer connectionNeverTakenUp()
{
    auto port = std::make_shared<FullBacklogPort>();
    return { { port }, { port->url ("/version.json") } };
}

StalledServer refusedPrimaryThenSlowHeaders()
{
    auto refusing = std::make_shared<RefusingPort>();
    auto fallback = slowHeaders();
    fallback.keepAlive.push_back (refusing);
    fallback.urls.insert (fallback.urls.begin(), refusing->url ("/version.json"));
    return fallback;
}

const StallCase stallCases[] {
    { "lookupNeverAnswered",           lookupNeverAnswered,           true },
    { "connectionNeverTakenUp",        connectionNeverTakenUp },
    { "stalledHandshake",              stalledHandshake },
    { "slowHeaders",                   slowHeaders },
    { "neverAnswers",                  neverAnswers },
    { "tricklingBody",                 tricklingBody },
    { "refusedPrimaryThenSlowHeaders", refusedPrimaryThenSlowHeaders },
};

// Milliseconds from the start of the pass to the destruction: before the first request is
// even made, while connecting, and at points up to just before libcurl's own time-outs.
const int destructionMoments[] { 0, 30, 400, 1300, 2600 };

/** Collects every line written to the framework's log while it lives. */
class ScopedLogCapture  : private juce::Logger
{
public:
    ScopedLogCapture()    { juce::Logger::setCurrentLogger (this); }
    ~ScopedLogCapture() override   { juce::Logger::setCurrentLogger (nullptr); }

    juce::StringArray getLines()
    {
        const juce::ScopedLock sl (lock);
        return lines;
    }

private:
    void logMessage (const juce::String& message) override
    {
        const juce::ScopedLock sl (lock);
        lines.add (message);
    }

    juce::CriticalSection lock;
    juce::StringArray lines;
};

double millisecondsToRun (const std::function<void()>& action)
{
    const auto before = juce::Time::getMillisecondCounterHiRes();
    action();
    return juce::Time::getMillisecondCounterHiRes() - before;
}

void report (const std::string& what, double elapsedMs)
{
    ::testing::Test::RecordProperty ("destructionMs", std::to_string ((int) elapsedMs));
    std::cout << what << ": destroyed in " << juce::String (elapsedMs, 1) << " ms" << std::endl;
}

class StalledRequest  : public ::testing::TestWithParam<std::tuple<StallCase, int>>
{
protected:
    const StallCase& stall() const   { return std::get<0> (GetParam()); }
    int moment() const               { return std::get<1> (GetParam()); }

    std::string describe (const std::string& what) const
    {
        return what + " / " + stall().name + " after " + std::to_string (moment()) + " ms";
    }

    void SetUp() override
    {
        ASSERT_TRUE (KlammorTest::StalledLookups::loaded()) << "the stand-in name server is not preloaded";
        lookupsBefore = KlammorTest::StalledLookups::started();
    }

    /** Once the pass has had time to begin, a stalled lookup must really be waiting when
        the destruction starts, or the case would prove nothing.
    */
    void expectLookupStalled() const
    {
        if (stall().stallsTheLookup && moment() >= 400)
        {
            EXPECT_GT (KlammorTest::StalledLookups::started(), lookupsBefore);
            EXPECT_GT (KlammorTest::StalledLookups::pending(), 0);
        }
    }

    int lookupsBefore = 0;

    ScopedLogCapture log;
};

//==============================================================================
TEST_P (StalledRequest, DestroyingTheCheckerEndsThePassAtOnce)
{
    const auto server = stall().make();
    ResultCollector collector;
    auto checker = std::make_unique<UpdateChecker>();

    checker->start (server.urls, collector.callback());
    std::this_thread::sleep_for (std::chrono::milliseconds (moment()));
    expectLookupStalled();

    const auto elapsed = millisecondsToRun ([&] { checker.reset(); });
    report (describe ("checker"), elapsed);
    EXPECT_LT (elapsed, destructionBoundMs);

    // Give a stray callback the chance to show up before looking.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_TRUE (collector.getResults().empty());
    EXPECT_TRUE (log.getLines().isEmpty()) << log.getLines().joinIntoString ("\n");
}

TEST_P (StalledRequest, ReleasingTheLastHolderEndsTheServiceAtOnce)
{
    KlammorTest::ScopedTemporaryHome home;
    const auto server = stall().make();

    auto service = UpdateService::getInstance();
    std::weak_ptr<UpdateService> watch = service;
    UpdateServiceProbe::startCheckOn (*service, server.urls);
    std::this_thread::sleep_for (std::chrono::milliseconds (moment()));
    expectLookupStalled();

    const auto elapsed = millisecondsToRun ([&] { service.reset(); });
    report (describe ("service"), elapsed);
    EXPECT_LT (elapsed, destructionBoundMs);
    EXPECT_TRUE (watch.expired());
    EXPECT_TRUE (log.getLines().isEmpty()) << log.getLines().joinIntoString ("\n");

    for (const auto* key : { "latestVersion", "latestUrl", "lastUpdateCheck" })
        EXPECT_EQ (KlammorTest::readSetting (key), "<missing>") << key;
}

INSTANTIATE_TEST_SUITE_P (Servers, StalledRequest,
                          ::testing::Combine (::testing::ValuesIn (stallCases), ::testing::ValuesIn (destructionMoments)),
                          [] (const auto& testInfo)
                          {
                              return std::string (std::get<0> (testInfo.param).name) + "_after" + std::to_string (std::get<1> (testInfo.param)) + "ms";
                          });

} // namespace
