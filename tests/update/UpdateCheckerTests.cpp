/*
 * Drives UpdateChecker against local servers and refusing ports, and checks the single result each
 * pass reports. The CheckerPass fixture starts a pass, waits for its thread to exit, and only then
 * reads the collector, so a late second callback would still be counted. A parameterised suite
 * feeds one server a range of bodies. The remaining tests cover fallback order, repeated passes, a
 * start during a running pass, a stalled server and destruction in the middle of a request.
 */
#include "update/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using KlammorTest::LocalHttpServer;
using KlammorTest::RefusingPort;
using KlammorTest::ResultCollector;
using Klammor::UpdateChecker;
using Klammor::UpdateInfo;
using Reply = LocalHttpServer::Reply;

// The only download address the tests expect the checker to keep. A url on plain http or on
// another host comes back empty.
const std::string trustedAddress = "https://" KLAMMOR_WEB_HOST "/plugins/klammor/download";

// A reply with only its body set; every other field keeps Reply's defaults.
Reply json (const std::string& body)
{
    Reply reply;
    reply.body = body;
    return reply;
}

/** A checker with its collector; every pass runs to its end before results are read,
    so a second callback would be seen.
*/
class CheckerPass  : public ::testing::Test
{
protected:
    std::vector<UpdateInfo> runPass (std::vector<juce::URL> urls)
    {
        // The callback flags any result that does not arrive on the checker's own thread.
        checker.start (std::move (urls), collector.callback (&checker));
        EXPECT_TRUE (checker.waitForThreadToExit (20000)) << "the pass did not end";
        EXPECT_TRUE (collector.allOnExpectedThread());
        return collector.getResults();
    }

    static void expectResult (const std::vector<UpdateInfo>& results, int status, int version, const std::string& url)
    {
        // ASSERT returns early on a wrong count, so results[0] is read only when exactly one
        // result exists.
        ASSERT_EQ (results.size(), 1u) << "exactly one callback per pass";
        EXPECT_EQ (results[0].status, status);
        EXPECT_EQ (results[0].latestVersion, version);
        EXPECT_EQ (results[0].url, juce::String (url));
    }

    // Declared before the checker, so it is destroyed after it, since members are destroyed in
    // reverse order.
    ResultCollector collector;   // outlives the checker, whose thread calls it
    UpdateChecker checker;
};

//==============================================================================
struct AnswerCase
{
    const char* name;
    Reply reply;
    int status;
    int version;
    std::string url;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo (const AnswerCase& c, std::ostream* os)  { *os << c.name; }

class CheckerAnswers  : public CheckerPass,
                        public ::testing::WithParamInterface<AnswerCase>
{
};

TEST_P (CheckerAnswers, ReadsOneAddress)
{
    const auto& c = GetParam();
    LocalHttpServer server (c.reply);

    expectResult (runPass ({ server.url ("/plugins/klammor/version.json") }), c.status, c.version, c.url);
    // The checker asks for exactly the given path, and only once.
    EXPECT_EQ (server.getRequestTargets(), std::vector<std::string> { "/plugins/klammor/version.json" });
}

// Contains a NUL byte, so its length is taken from sizeof rather than strlen.
const char binaryJunk[] = "\xFF\xFE\x00\x9C{\"latest\":\x80\"1\"}\xC3";
const std::string validBody = "{\"latest\": \"1.2.3\", \"url\": \"" + trustedAddress + "\"}";

// Expected versions follow major*10000 + minor*100 + patch: 1.2.3 gives 10203, 2 gives 20000 and
// v0.4 gives 400. A failed read reports status 1 becomes 0 with version -1. A url other than https
// on the web host is dropped while the version is still accepted. A byte-order mark before the
// JSON is skipped. A padded body built with 2048 is accepted, while one built with 3000 is
// refused.
INSTANTIATE_TEST_SUITE_P (Bodies, CheckerAnswers, ::testing::Values (
    AnswerCase { "Valid",            json (validBody),                                          1, 10203, trustedAddress },
    AnswerCase { "ByteOrderMark",    json ("\xEF\xBB\xBF" + validBody),                         1, 10203, trustedAddress },
    AnswerCase { "NumberTwo",        json ("{\"latest\": 2}"),                                  1, 20000, "" },
    AnswerCase { "UrlAbsent",        json ("{\"latest\": \"v0.4\"}"),                           1, 400,   "" },
    AnswerCase { "UrlPlainHttp",     json ("{\"latest\": \"0.4\", \"url\": \"http://" KLAMMOR_WEB_HOST "/x\"}"), 1, 400, "" },
    AnswerCase { "UrlOtherHost",     json ("{\"latest\": \"0.4\", \"url\": \"https://elsewhere.invalid/x\"}"),   1, 400, "" },
    AnswerCase { "ExactlyAtLimit",   json (LocalHttpServer::paddedDescription ("1.0", trustedAddress, 2048)),   1, 10000, trustedAddress },
    AnswerCase { "PastTheLimit",     json (LocalHttpServer::paddedDescription ("1.0", trustedAddress, 3000)),   0, -1, "" },
    AnswerCase { "InvalidVersion",   json ("{\"latest\": \"1..2\", \"url\": \"" + trustedAddress + "\"}"),      0, -1, "" },
    AnswerCase { "NoLatestKey",      json ("{\"version\": \"1.2\"}"),                           0, -1, "" },
    AnswerCase { "JsonArray",        json ("[\"1.2.3\"]"),                                      0, -1, "" },
    AnswerCase { "HtmlPage",         json ("<html><body>1.2.3</body></html>"),                  0, -1, "" },
    AnswerCase { "BinaryJunk",       json (std::string (binaryJunk, sizeof (binaryJunk) - 1)),  0, -1, "" },
    AnswerCase { "EmptyBody",        json (""),                                                 0, -1, "" }
), [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST_F (CheckerPass, ValidPrimaryLeavesTheFallbackAlone)
{
    LocalHttpServer primary (json ("{\"latest\": \"0.3.2\", \"url\": \"" + trustedAddress + "\"}"));
    LocalHttpServer fallback (json ("{\"latest\": \"9.9.9\"}"));

    // 0.3.2 gives 302. The fallback's 9.9.9 would show if it were read, and the fallback gets no
    // request at all.
    expectResult (runPass ({ primary.url ("/a"), fallback.url ("/b") }), 1, 302, trustedAddress);
    EXPECT_EQ (fallback.getNumRequests(), 0);
}

TEST_F (CheckerPass, RefusedPrimaryFallsBack)
{
    // A refused connection counts as a failure, so the fallback is asked and its answer is
    // reported.
    RefusingPort primary;
    LocalHttpServer fallback (json ("{\"latest\": \"0.5.0\", \"url\": \"" + trustedAddress + "\"}"));

    expectResult (runPass ({ primary.url ("/a"), fallback.url ("/b") }), 1, 500, trustedAddress);
    EXPECT_EQ (fallback.getNumRequests(), 1);
}

TEST_F (CheckerPass, HangUpWithoutAnswerFallsBack)
{
    // The server closes the connection without answering, which the checker treats like a refusal.
    Reply hangUp;
    hangUp.hangUp = true;
    LocalHttpServer primary (hangUp);
    LocalHttpServer fallback (json ("{\"latest\": \"0.5.0\"}"));

    // The fallback gives no url, so the reported url is empty.
    expectResult (runPass ({ primary.url ("/a"), fallback.url ("/b") }), 1, 500, "");
    EXPECT_EQ (primary.getNumRequests(), 1);
}

TEST_F (CheckerPass, InvalidPrimaryAndUnreachableFallbackGiveAFreshResult)
{
    // A four-part version is invalid, so the primary's answer is not used. The refused fallback
    // then leaves the failure values: status 0 and version -1.
    LocalHttpServer primary (json ("{\"latest\": \"1.2.3.4\", \"url\": \"" + trustedAddress + "\"}"));
    RefusingPort fallback;

    expectResult (runPass ({ primary.url ("/a"), fallback.url ("/b") }), 0, -1, "");
    EXPECT_EQ (primary.getNumRequests(), 1);
}

TEST_F (CheckerPass, BothFailingGiveOneFreshResult)
{
    RefusingPort primary, fallback;
    expectResult (runPass ({ primary.url ("/a"), fallback.url ("/b") }), 0, -1, "");
}

TEST_F (CheckerPass, EmptyAddressListGivesOneFreshResult)
{
    // Even an empty list ends with one callback carrying the failure values.
    expectResult (runPass ({}), 0, -1, "");
}

TEST_F (CheckerPass, CanRunAgainAfterAPassEnds)
{
    LocalHttpServer first (json ("{\"latest\": \"0.4\"}"));
    LocalHttpServer second (json ("{\"latest\": \"0.5\"}"));

    // The same collector serves both passes, so the second result lands at index 1.
    runPass ({ first.url ("/") });
    const auto results = runPass ({ second.url ("/") });

    ASSERT_EQ (results.size(), 2u);
    EXPECT_EQ (results[0].latestVersion, 400);
    EXPECT_EQ (results[1].latestVersion, 500);
}

//==============================================================================
TEST_F (CheckerPass, StartWhileAPassRunsIsDropped)
{
    Reply held = json ("{\"latest\": \"0.4\"}");
    // The server holds its answer until release(), which keeps the first pass running while the
    // second start is made.
    held.holdUntilReleased = true;
    LocalHttpServer running (held);
    LocalHttpServer dropped (json ("{\"latest\": \"0.9\"}"));

    ResultCollector droppedCollector;

    checker.start ({ running.url ("/") }, collector.callback (&checker));
    // Makes sure the first pass has reached its server before the second start, so the test does
    // not depend on timing.
    ASSERT_TRUE (running.waitForRequests (1, 10000));

    // This start comes while the thread still runs. It is expected to be ignored, not queued, so
    // droppedCollector stays empty and its server is never asked.
    checker.start ({ dropped.url ("/") }, droppedCollector.callback());
    running.release();

    ASSERT_TRUE (checker.waitForThreadToExit (20000));
    expectResult (collector.getResults(), 1, 400, "");
    EXPECT_TRUE (droppedCollector.getResults().empty());
    EXPECT_EQ (dropped.getNumRequests(), 0);
}

// libcurl gives up on a server that accepts and then stays silent once the transfer has
// stayed below 100 bytes a second for the connection time-out, so a stalled primary
// only delays the pass.
TEST_F (CheckerPass, StalledPrimaryFallsBackAfterTheTimeOut)
{
    Reply silent;
    silent.holdUntilReleased = true;
    LocalHttpServer primary (silent);
    LocalHttpServer fallback (json ("{\"latest\": \"0.6\"}"));

    // This pass lasts as long as libcurl's low-speed time-out; runPass allows up to 20000 ms for
    // it.
    expectResult (runPass ({ primary.url ("/a"), fallback.url ("/b") }), 1, 600, "");
    EXPECT_EQ (primary.getNumRequests(), 1);
}

TEST (UpdateChecker, DestroyedWhileWaitingForAnAnswer)
{
    Reply silent;
    silent.holdUntilReleased = true;
    LocalHttpServer primary (silent);
    LocalHttpServer fallback (json ("{\"latest\": \"0.6\"}"));
    ResultCollector collector;

    // Held in a unique_ptr so the test can time the destruction on its own.
    auto checker = std::make_unique<UpdateChecker>();
    checker->start ({ primary.url ("/a"), fallback.url ("/b") }, collector.callback());
    ASSERT_TRUE (primary.waitForRequests (1, 10000));

    const auto before = juce::Time::getMillisecondCounterHiRes();
    // Destroying the checker while its request hangs must stop the thread. The bound leaves 500 ms
    // beyond the 5000 ms wait named in the message.
    checker.reset();
    const auto elapsed = juce::Time::getMillisecondCounterHiRes() - before;

    EXPECT_LT (elapsed, 5500.0) << "the destructor waits at most 5000 ms";

    // Give a stray callback the chance to show up before looking.
    juce::Thread::sleep (200);
    // A pass cut short by destruction reports no result.
    EXPECT_TRUE (collector.getResults().empty());
    EXPECT_EQ (fallback.getNumRequests(), 0) << "no address is tried after the exit request";
}

} // namespace
