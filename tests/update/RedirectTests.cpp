// Redirects: a pass follows a redirect only to https, resolving its Location against the
// address that gave it. Any other hop ends that address with no answer, so a redirect can
// never hand the version description (and its download address) to plain http.

#include "update/TestSupport.h"

#include "update/RedirectTarget.h"

#include <gtest/gtest.h>

namespace
{
using KlammorTest::LocalHttpServer;
using KlammorTest::ResultCollector;
using Klammor::UpdateChecker;
using Klammor::UpdateInfo;
using Klammor::UpdateService;
using Klammor::UpdateServiceProbe;
using Reply = LocalHttpServer::Reply;

//==============================================================================
struct ResolutionCase
{
    const char* base;
    const char* location;
    const char* expected;   // empty: the hop is not followed
};

void PrintTo (const ResolutionCase& c, std::ostream* os)  { *os << "\"" << c.location << "\" from " << c.base; }

class RedirectResolution  : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P (RedirectResolution, GivesTheHttpsTargetOrNothing)
{
    const auto& c = GetParam();
    EXPECT_EQ (Klammor::httpsRedirectTarget (c.base, c.location), juce::String (c.expected));
}

constexpr auto page = "https://updates.example.com/plugins/klammor/version.json?x=1#top";
constexpr auto plain = "http://updates.example.com/plugins/klammor/version.json";

INSTANTIATE_TEST_SUITE_P (Locations, RedirectResolution, ::testing::Values (
    // Followed, resolved as browsers do; fragments are never sent.
    ResolutionCase { page, "https://cdn.example.net/v.json",       "https://cdn.example.net/v.json" },
    ResolutionCase { page, "https://cdn.example.net/v.json?a=1",   "https://cdn.example.net/v.json?a=1" },
    ResolutionCase { page, "https://cdn.example.net/v.json#frag",  "https://cdn.example.net/v.json" },
    ResolutionCase { page, "HTTPS://cdn.example.net/v.json",       "https://cdn.example.net/v.json" },
    ResolutionCase { page, "  https://cdn.example.net/v.json \t",  "https://cdn.example.net/v.json" },
    ResolutionCase { page, "https://cdn.example.net:8443",         "https://cdn.example.net:8443" },
    ResolutionCase { page, "//cdn.example.net/v.json",             "https://cdn.example.net/v.json" },
    ResolutionCase { page, "/klammor/version.json",                "https://updates.example.com/klammor/version.json" },
    ResolutionCase { page, "next.json",                            "https://updates.example.com/plugins/klammor/next.json" },
    ResolutionCase { page, "../v.json",                            "https://updates.example.com/plugins/klammor/../v.json" },
    ResolutionCase { page, "sub/v.json?y=2#f",                     "https://updates.example.com/plugins/klammor/sub/v.json?y=2" },
    ResolutionCase { page, "?y=2",                                 "https://updates.example.com/plugins/klammor/version.json?y=2" },
    ResolutionCase { page, "#elsewhere",                           "https://updates.example.com/plugins/klammor/version.json?x=1" },
    ResolutionCase { "https://h:8443",       "v.json",             "https://h:8443/v.json" },
    ResolutionCase { "https://h:8443?q=1",   "/v.json",            "https://h:8443/v.json" },
    ResolutionCase { "https://h:8443/a/b",   "c",                  "https://h:8443/a/c" },
    ResolutionCase { "https://h/a/b/",       "c",                  "https://h/a/b/c" },

    // Anything but https.
    ResolutionCase { page,  "http://updates.example.com/v.json",   "" },
    ResolutionCase { page,  "HTTP://updates.example.com/v.json",   "" },
    ResolutionCase { page,  "ftp://updates.example.com/v.json",    "" },
    ResolutionCase { page,  "file:///etc/passwd",                  "" },
    ResolutionCase { page,  "javascript:alert(1)",                 "" },
    ResolutionCase { page,  "data:application/json,{}",            "" },
    ResolutionCase { page,  "httpsx://updates.example.com/v.json", "" },
    ResolutionCase { page,  "a:b",                                 "" },
    ResolutionCase { plain, "//updates.example.com/v.json",        "" },
    ResolutionCase { plain, "/v.json",                             "" },
    ResolutionCase { plain, "v.json",                              "" },
    ResolutionCase { plain, "?y=2",                                "" },

    // https without a host, or not in its "https://" form.
    ResolutionCase { page, "https://",                             "" },
    ResolutionCase { page, "https:///v.json",                      "" },
    ResolutionCase { page, "https://user@/v.json",                 "" },
    ResolutionCase { page, "https://:443/v.json",                  "" },
    ResolutionCase { page, "https:/cdn.example.net/v.json",        "" },
    ResolutionCase { page, "https:cdn.example.net/v.json",         "" },

    // Missing or garbled.
    ResolutionCase { page, "",                                     "" },
    ResolutionCase { page, "   ",                                  "" },
    ResolutionCase { page, "https://cdn.example.net/a b",          "" },
    ResolutionCase { page, "https://cdn.example.net/a\tb",         "" },
    ResolutionCase { page, "https://cdn.example.net/a\x01",        "" },
    ResolutionCase { page, "/\\evil.example.org/v.json",           "" },
    ResolutionCase { page, "https:\\\\evil.example.org/v.json",    "" },
    ResolutionCase { page, "https://cdn.example.net/\xc3\xa9",     "" },
    ResolutionCase { page, "https://a.example.net/v,https://b.example.net/v", "" },

    // A current address that is not absolute gives nothing to resolve against.
    ResolutionCase { "",          "/v.json",                       "" },
    ResolutionCase { "/relative", "v.json",                        "" }
));

//==============================================================================
/** Two https servers on 127.0.0.1. "redirecting" answers /start and /hop1, /hop2, ... with
    the case's chain of redirects (their Location sent as the first header, the way the
    framework's own client used to lose it) and any other path with a valid description,
    as "target" always does. Each redirect is built from the two servers' ports.
*/
using Chain = std::vector<std::vector<std::string>>;

struct RedirectCase
{
    const char* name;
    std::function<Chain (int redirectingPort, int targetPort)> chain;
};

void PrintTo (const RedirectCase& c, std::ostream* os)  { *os << c.name; }

const std::string validDescription = "{\"latest\": \"9.9.9\", \"url\": \"https://" KLAMMOR_WEB_HOST "/x\"}";

std::string at (const char* scheme, int port, const std::string& path = "/version.json")
{
    return std::string (scheme) + "://127.0.0.1:" + std::to_string (port) + path;
}

std::vector<std::string> location (const std::string& where)   { return { "Location: " + where }; }

/** The path that answers with the chain's redirect number `index`. */
std::string hopPath (size_t index)   { return index == 0 ? "/start" : "/hop" + std::to_string (index); }

LocalHttpServer::Handler answer (std::shared_ptr<Chain> chain)
{
    return [chain] (const std::string& target)
    {
        Reply reply;
        reply.body = validDescription;

        // A redirect carries a valid description too: a client that took its body for
        // the answer would report it.
        for (size_t i = 0; chain != nullptr && i < chain->size(); ++i)
        {
            if (target == hopPath (i))
            {
                reply.status = 302;
                reply.headersFirst = (*chain)[i];
            }
        }

        return reply;
    };
}

class RedirectChain  : public ::testing::TestWithParam<RedirectCase>
{
protected:
    void SetUp() override
    {
        *chain = GetParam().chain (redirecting.getPort(), target.getPort());
    }

    /** Requests that were not part of the chain: any at the target, or one at the
        redirecting server outside its chain of redirects.
    */
    int requestsPastTheChain() const
    {
        int count = target.getNumRequests();

        for (const auto& t : redirecting.getRequestTargets())
        {
            bool inChain = false;

            for (size_t i = 0; i < chain->size(); ++i)
                inChain = inChain || t == hopPath (i);

            count += inChain ? 0 : 1;
        }

        return count;
    }

    /** One pass of a fresh checker over /start and then the given addresses. */
    std::vector<UpdateInfo> checkFromStart (std::vector<juce::URL> thenTry = {})
    {
        ResultCollector collector;
        UpdateChecker checker;

        thenTry.insert (thenTry.begin(), redirecting.url ("/start"));
        checker.start (std::move (thenTry), collector.callback());
        EXPECT_TRUE (checker.waitForThreadToExit (20000));
        return collector.getResults();
    }

    /** One check of a fresh service (in this test's own home) over /start. */
    std::shared_ptr<UpdateService> serviceCheckFromStart()
    {
        auto service = UpdateService::getInstance();
        UpdateServiceProbe::startCheckOn (*service, { redirecting.url ("/start") });
        EXPECT_TRUE (UpdateServiceProbe::waitForCheckToEnd (*service, 20000));
        return service;
    }

    KlammorTest::ScopedTemporaryHome home;
    std::shared_ptr<Chain> chain = std::make_shared<Chain>();
    LocalHttpServer target { answer (nullptr) };
    LocalHttpServer redirecting { answer (chain) };
};

//==============================================================================
// Hops that must not be followed: plain http anywhere in a chain, a fourth redirect, and
// redirects whose Location is missing, repeated or garbled.
class RefusedRedirect  : public RedirectChain {};

const RedirectCase refusedRedirects[] {
    { "absoluteHttp",       [] (int, int t) { return Chain { location (at ("http", t)) }; } },
    { "httpAfterHttpsHop",  [] (int, int t) { return Chain { location ("/hop1"), location (at ("http", t)) }; } },
    { "httpAsThirdHop",     [] (int r, int t) { return Chain { location (at ("https", r, "/hop1")), location ("hop2"), location (at ("http", t)) }; } },
    { "fourthRedirect",     [] (int, int t) { return Chain { location ("/hop1"), location ("/hop2"), location ("/hop3"), location (at ("https", t)) }; } },
    { "otherScheme",        [] (int, int t) { return Chain { location (at ("ftp", t)) }; } },
    { "twoLocations",       [] (int, int t) { return Chain { { "Location: " + at ("http", t), "Location: " + at ("http", t) } }; } },
    { "garbledLocation",    [] (int, int t) { return Chain { location (at ("http", t) + " x") }; } },
    { "noLocation",         [] (int, int)   { return Chain { {} }; } },
};

TEST_P (RefusedRedirect, CheckerGivesNoAnswerAndFetchesNothingMore)
{
    const auto results = checkFromStart();

    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].status, 0);
    EXPECT_EQ (results[0].latestVersion, -1);
    EXPECT_TRUE (results[0].url.isEmpty());
    EXPECT_EQ (requestsPastTheChain(), 0);
}

TEST_P (RefusedRedirect, ServiceStoresNothing)
{
    const auto service = serviceCheckFromStart();

    EXPECT_EQ (service->latestVersion.load(), 0);
    EXPECT_EQ (UpdateServiceProbe::lastUpdateCheck (*service), 0);

    for (const auto* key : { "latestVersion", "latestUrl", "lastUpdateCheck" })
        EXPECT_EQ (KlammorTest::readSetting (key), "<missing>") << key;
}

TEST_P (RefusedRedirect, FallbackIsStillTried)
{
    LocalHttpServer fallback (answer (nullptr));
    const auto results = checkFromStart ({ fallback.url ("/fallback.json") });

    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].status, 1);
    EXPECT_EQ (results[0].latestVersion, 90909);
    EXPECT_EQ (fallback.getRequestTargets(), std::vector<std::string> { "/fallback.json" });
    EXPECT_EQ (requestsPastTheChain(), 0);
}

INSTANTIATE_TEST_SUITE_P (Hops, RefusedRedirect, ::testing::ValuesIn (refusedRedirects),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// https hops are followed, up to three of them, however the Location is written.
class FollowedRedirect  : public RedirectChain {};

const RedirectCase followedRedirects[] {
    { "absoluteHttps",      [] (int, int t) { return Chain { location (at ("https", t)) }; } },
    { "noSpaceAfterColon",  [] (int, int t) { return Chain { { "Location:" + at ("https", t) } }; } },
    { "schemeRelative",     [] (int, int t) { return Chain { location ("//127.0.0.1:" + std::to_string (t) + "/version.json") }; } },
    { "absolutePath",       [] (int, int)   { return Chain { location ("/version.json") }; } },
    { "relativePath",       [] (int, int)   { return Chain { location ("version.json") }; } },
    { "threeHops",          [] (int, int t) { return Chain { location ("/hop1"), location ("hop2"), location (at ("https", t)) }; } },
};

TEST_P (FollowedRedirect, CheckerReadsTheAnswerAtTheEndOfTheChain)
{
    const auto results = checkFromStart();

    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].status, 1);
    EXPECT_EQ (results[0].latestVersion, 90909);
    EXPECT_EQ (requestsPastTheChain(), 1) << "the answer must come from exactly one request past the redirects";
    EXPECT_EQ (redirecting.getNumRequests() + target.getNumRequests(), (int) chain->size() + 1);
}

TEST_P (FollowedRedirect, ServiceStoresTheAnswer)
{
    const auto service = serviceCheckFromStart();

    EXPECT_EQ (service->latestVersion.load(), 90909);
    EXPECT_EQ (KlammorTest::readSetting ("latestVersion"), "90909");
}

INSTANTIATE_TEST_SUITE_P (Hops, FollowedRedirect, ::testing::ValuesIn (followedRedirects),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// A plain http address is never even asked: only https is ever requested.
TEST (Redirect, PlainHttpAddressIsNeverRequested)
{
    LocalHttpServer server (answer (nullptr));
    ResultCollector collector;
    UpdateChecker checker;

    checker.start ({ juce::URL (at ("http", server.getPort())) }, collector.callback());
    ASSERT_TRUE (checker.waitForThreadToExit (20000));

    const auto results = collector.getResults();
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].status, 0);
    EXPECT_EQ (server.getNumRequests(), 0);
}

} // namespace
