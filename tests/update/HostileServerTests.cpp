// Update servers on 127.0.0.1 that misbehave on purpose: silent, trickling, endless,
// redirecting too often or in a circle, or breaking off mid-body. Whatever they do, the
// checker reads no more than 2047 + 256 bytes of a body, reports one fresh result (so
// nothing is stored), never holds up another thread, and is gone within 5000 ms of its
// destruction. The bytes each server managed to hand over are written to the test log.

#include "update/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>

#include <thread>

namespace
{
using KlammorTest::LocalHttpServer;
using KlammorTest::ResultCollector;
using Klammor::UpdateChecker;
using Klammor::UpdateInfo;
using Klammor::UpdateService;
using Klammor::UpdateServiceProbe;
using Reply = LocalHttpServer::Reply;
using Send = std::function<bool (const std::string&)>;

constexpr size_t readBound = 2047 + 256;

// A body whose closing brace is its (2047 + 256 + 1)th byte: a checker that read past its
// bound would see a complete, valid description and report version 9.9.9.
std::string descriptionClosedBeyondTheBound()
{
    std::string body = "{\"latest\": \"9.9.9\"";
    body.append (readBound - body.size(), ' ');
    return body + "}";
}

Reply written (std::function<void (const Send&)> write)
{
    Reply reply;
    reply.write = std::move (write);
    return reply;
}

/** How each hostile server answers a request for the given target. */
struct HostileCase
{
    const char* name;
    std::function<Reply (const std::string& target)> answer;
    int maxRequests;           // the most requests the checker may make of it in one pass
    bool keepsCheckerBusy;     // still busy with it a moment after the first request
};

void PrintTo (const HostileCase& c, std::ostream* os)  { *os << c.name; }

Reply redirectTo (const std::string& location)
{
    Reply reply;
    reply.status = 302;
    reply.extraHeaders = { "Location: " + location };
    return reply;
}

const HostileCase hostileCases[] {
    { "acceptsAndNeverAnswers", [] (const std::string&)
      {
          Reply silent;
          silent.holdUntilReleased = true;
          return silent;
      }, 1, true },

    { "oneByteASecond", [] (const std::string&)
      {
          return written ([] (const Send& send)
          {
              const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 18\r\nConnection: close\r\n\r\n{\"latest\": \"1.0\"}";

              for (auto c : reply)
              {
                  if (! send (std::string (1, c)))
                      return;

                  std::this_thread::sleep_for (std::chrono::seconds (1));
              }
          });
      }, 1, true },

    { "endlessBody", [] (const std::string&)
      {
          return written ([] (const Send& send)
          {
              if (! send ("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n")
                   || ! send (descriptionClosedBeyondTheBound()))
                  return;

              const std::string spaces (4096, ' ');

              while (send (spaces)) {}
          });
      }, 1, false },

    { "moreRedirectsThanAllowed", [] (const std::string& target)
      {
          // /hop0 sends the client to /hop1 and so on; /hop4 would answer properly.
          const auto hop = target.size() == 5 ? target[4] - '0' : 9;

          if (hop < 4)
              return redirectTo ("/hop" + std::to_string (hop + 1));

          Reply valid;
          valid.body = "{\"latest\": \"9.9.9\"}";
          return valid;
      }, 4, false },

    { "redirectLoop", [] (const std::string& target)
      {
          return redirectTo (target == "/a" ? "/b" : "/a");
      }, 4, false },

    { "closesMidBody", [] (const std::string&)
      {
          return written ([] (const Send& send)
          {
              send ("HTTP/1.1 200 OK\r\nContent-Length: 400\r\nConnection: close\r\n\r\n{\"latest\": \"9.9.9\", \"url\": \"https://www.");
          });
      }, 1, false },
};

std::string firstPath (const HostileCase& c)
{
    return std::string (c.name) == "moreRedirectsThanAllowed" ? "/hop0" : "/a";
}

class HostileServer : public ::testing::TestWithParam<HostileCase> {};

//==============================================================================
// One pass against the server alone: one fresh result, within the server's request
// bound, and the body never read past its bound. Meanwhile another thread asks the
// checker to start again and gets its answer at once.
TEST_P (HostileServer, PassEndsWithAFreshResultAndNothingElse)
{
    const auto& c = GetParam();
    const bool silent = std::string (c.name) == "acceptsAndNeverAnswers";

    // The first answer waits until the second start below has been made, so that start
    // always meets a running pass, however quickly the server's answer would end it.
    std::atomic<bool> firstRequest { true };
    LocalHttpServer server ([&c, &firstRequest] (const std::string& target)
    {
        auto reply = c.answer (target);

        if (firstRequest.exchange (false))
            reply.holdUntilReleased = true;

        return reply;
    });

    ResultCollector collector, dropped;
    UpdateChecker checker;

    checker.start ({ server.url (firstPath (c)) }, collector.callback (&checker));
    ASSERT_TRUE (server.waitForRequests (1, 10000));

    // Another thread's calls never wait for the network.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    checker.start ({ server.url ("/other") }, dropped.callback());
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 1000.0);

    if (! silent)
        server.release();

    if (silent)
    {
        // Left alone, the client gives up on a silent server after its time-out.
        ASSERT_TRUE (checker.waitForThreadToExit (20000)) << "the pass did not end";
        server.release();
    }
    else
    {
        ASSERT_TRUE (checker.waitForThreadToExit (30000)) << "the pass did not end";
    }

    const auto results = collector.getResults();
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].status, 0);
    EXPECT_EQ (results[0].latestVersion, -1);
    EXPECT_TRUE (results[0].url.isEmpty());
    EXPECT_TRUE (dropped.getResults().empty());
    EXPECT_LE (server.getNumRequests(), c.maxRequests);

    const auto targets = server.getRequestTargets();
    EXPECT_EQ (std::count (targets.begin(), targets.end(), "/other"), 0);
    EXPECT_EQ (std::count (targets.begin(), targets.end(), "/hop4"), 0);

    ::testing::Test::RecordProperty ("bytesSentByServer", std::to_string (server.getBytesSent()));
    std::cout << c.name << ": the server handed over " << server.getBytesSent() << " bytes in "
              << server.getNumRequests() << " request(s)" << std::endl;
}

// Destroyed while the server keeps it busy, the checker is gone within 5000 ms, and no
// callback follows. (Servers that fail fast end the pass first: their one callback, with
// a fresh result, has already come.)
TEST_P (HostileServer, DestructionEndsThePassWithinItsBound)
{
    const auto& c = GetParam();
    LocalHttpServer server (c.answer);
    ResultCollector collector;
    auto checker = std::make_unique<UpdateChecker>();

    checker->start ({ server.url (firstPath (c)) }, collector.callback());
    ASSERT_TRUE (server.waitForRequests (1, 10000));

    // A server that fails fast is waited for (TLS handshakes take their time under the
    // sanitizers); one that keeps the checker busy is given a moment to do so.
    if (c.keepsCheckerBusy)
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
    else
        ASSERT_TRUE (collector.waitForResults (1, 10000));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    checker.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 5000.0);

    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    const auto results = collector.getResults();

    if (c.keepsCheckerBusy)
        EXPECT_TRUE (results.empty());
    else
        EXPECT_TRUE (results.size() == 1 && results[0].status == 0);

    server.release();
}

INSTANTIATE_TEST_SUITE_P (Servers, HostileServer, ::testing::ValuesIn (hostileCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// The service's own addresses (HTTPS on the maker's web host) reach the hostile server as
// a proxy: whatever it does, the check stores nothing, the editor's reads and another
// instance's calls go on without waiting, and releasing the last holder ends it all
// within 5000 ms.
class HostileProxy : public ::testing::TestWithParam<HostileCase> {};

TEST_P (HostileProxy, ServiceStoresNothingAndNeverWaits)
{
    const auto& c = GetParam();
    KlammorTest::ScopedTemporaryHome home;
    LocalHttpServer proxy (c.answer);
    KlammorTest::ScopedHttpsProxy viaProxy (proxy.getPort());

    auto service = UpdateService::getInstance();
    service->checkIfDue();
    ASSERT_TRUE (proxy.waitForRequests (1, 10000));

    // While the check is busy: a second holder, a due test, and the editor's poll.
    const auto before = juce::Time::getMillisecondCounterHiRes();
    std::thread other ([]
    {
        auto shared = UpdateService::getInstance();
        shared->checkIfDue();
        const juce::ScopedLock sl (shared->lock);
        juce::ignoreUnused (shared->latestUrl.length());
    });
    other.join();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - before, 1000.0);
    EXPECT_EQ (service->latestVersion.load(), 0);

    std::weak_ptr<UpdateService> watch = service;
    const auto released = juce::Time::getMillisecondCounterHiRes();
    service.reset();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - released, 5000.0);
    EXPECT_TRUE (watch.expired());

    proxy.release();

    // Nothing reached the settings file: no version, no address, no time of an answer.
    for (const auto* key : { "latestVersion", "latestUrl", "lastUpdateCheck" })
        EXPECT_EQ (KlammorTest::readSetting (key), "<missing>") << key;
}

TEST_P (HostileProxy, CheckThatRunsToItsEndStoresNothing)
{
    const auto& c = GetParam();
    KlammorTest::ScopedTemporaryHome home;
    LocalHttpServer proxy (c.answer);
    KlammorTest::ScopedHttpsProxy viaProxy (proxy.getPort());

    auto service = UpdateService::getInstance();
    service->checkIfDue();
    ASSERT_TRUE (proxy.waitForRequests (1, 10000));

    ASSERT_TRUE (UpdateServiceProbe::waitForCheckToEnd (*service, 30000));

    proxy.release();

    EXPECT_EQ (service->latestVersion.load(), 0);
    EXPECT_EQ (UpdateServiceProbe::lastUpdateCheck (*service), 0);

    {
        const juce::ScopedLock sl (service->lock);
        EXPECT_TRUE (service->latestUrl.isEmpty());
    }

    for (const auto* key : { "latestVersion", "latestUrl", "lastUpdateCheck" })
        EXPECT_EQ (KlammorTest::readSetting (key), "<missing>") << key;
}

INSTANTIATE_TEST_SUITE_P (Servers, HostileProxy, ::testing::ValuesIn (hostileCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
