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
using KlammorTest::SilentListener;
using Klammor::UpdateChecker;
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
/** Two servers on 127.0.0.1: "redirecting" answers /start with the case's redirect and
    every other path with a valid description, like "target" always does. A hop that was
    followed shows up as a request other than /start.
*/
struct RedirectCase
{
    const char* name;
    std::function<std::vector<std::string> (int targetPort)> headers;   // of the 302 at /start
};

void PrintTo (const RedirectCase& c, std::ostream* os)  { *os << c.name; }

const std::string validDescription = "{\"latest\": \"9.9.9\", \"url\": \"https://" KLAMMOR_WEB_HOST "/x\"}";

std::string plainTarget (int port)
{
    return "http://127.0.0.1:" + std::to_string (port) + "/version.json";
}

const RedirectCase refusedRedirects[] {
    { "absoluteHttp",       [] (int port) { return std::vector<std::string> { "Location: " + plainTarget (port) }; } },
    { "schemeRelative",     [] (int port) { return std::vector<std::string> { "Location: //127.0.0.1:" + std::to_string (port) + "/version.json" }; } },
    { "absolutePath",       [] (int)      { return std::vector<std::string> { "Location: /version.json" }; } },
    { "relativePath",       [] (int)      { return std::vector<std::string> { "Location: version.json" }; } },
    { "twoLocations",       [] (int port) { return std::vector<std::string> { "Location: " + plainTarget (port), "Location: " + plainTarget (port) }; } },
    { "garbledLocation",    [] (int port) { return std::vector<std::string> { "Location: " + plainTarget (port) + " x" }; } },
    { "noLocation",         [] (int)      { return std::vector<std::string>(); } },
};

class RefusedRedirect  : public ::testing::TestWithParam<RedirectCase>
{
protected:
    static LocalHttpServer::Handler answer (std::vector<std::string> redirectHeaders)
    {
        return [redirectHeaders] (const std::string& target)
        {
            Reply reply;
            reply.body = validDescription;

            // The redirect carries a valid description too: a client that took its body
            // for the answer would report it.
            if (target == "/start")
            {
                reply.status = 302;
                reply.extraHeaders = redirectHeaders;
            }

            return reply;
        };
    }

    void SetUp() override
    {
        redirecting = std::make_unique<LocalHttpServer> (answer (GetParam().headers (target.getPort())));
    }

    /** True when a request other than /start reached either server. */
    bool anyHopFollowed() const
    {
        for (const auto& t : redirecting->getRequestTargets())
            if (t != "/start")
                return true;

        return target.getNumRequests() > 0;
    }

    LocalHttpServer target { answer ({}) };
    std::unique_ptr<LocalHttpServer> redirecting;
};

TEST_P (RefusedRedirect, CheckerGivesNoAnswerAndFetchesNothingMore)
{
    ResultCollector collector;
    UpdateChecker checker;

    checker.start ({ redirecting->url ("/start") }, collector.callback());
    ASSERT_TRUE (checker.waitForThreadToExit (20000));

    const auto results = collector.getResults();
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].status, 0);
    EXPECT_EQ (results[0].latestVersion, -1);
    EXPECT_TRUE (results[0].url.isEmpty());
    EXPECT_FALSE (anyHopFollowed());
}

TEST_P (RefusedRedirect, ServiceStoresNothing)
{
    KlammorTest::ScopedTemporaryHome home;
    auto service = UpdateService::getInstance();

    UpdateServiceProbe::startCheckOn (*service, { redirecting->url ("/start") });
    ASSERT_TRUE (UpdateServiceProbe::waitForCheckToEnd (*service, 20000));

    EXPECT_EQ (service->latestVersion.load(), 0);
    EXPECT_EQ (UpdateServiceProbe::lastUpdateCheck (*service), 0);

    for (const auto* key : { "latestVersion", "latestUrl", "lastUpdateCheck" })
        EXPECT_EQ (KlammorTest::readSetting (key), "<missing>") << key;
}

TEST_P (RefusedRedirect, FallbackIsStillTried)
{
    LocalHttpServer fallback (answer ({}));
    ResultCollector collector;
    UpdateChecker checker;

    checker.start ({ redirecting->url ("/start"), fallback.url ("/fallback.json") }, collector.callback());
    ASSERT_TRUE (checker.waitForThreadToExit (20000));

    const auto results = collector.getResults();
    ASSERT_EQ (results.size(), 1u);
    EXPECT_EQ (results[0].status, 1);
    EXPECT_EQ (results[0].latestVersion, 90909);
    EXPECT_EQ (fallback.getRequestTargets(), std::vector<std::string> { "/fallback.json" });
    EXPECT_FALSE (anyHopFollowed());
}

INSTANTIATE_TEST_SUITE_P (Hops, RefusedRedirect, ::testing::ValuesIn (refusedRedirects),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
// No test server offers https that this machine trusts, so a followed https hop is seen
// where it begins: the client opens a TLS handshake (a record starting with 0x16) at the
// address the redirect named.
TEST (Redirect, HttpsHopIsFollowed)
{
    SilentListener tls;
    Reply redirect;
    redirect.status = 302;
    redirect.extraHeaders = { "Location: https://127.0.0.1:" + std::to_string (tls.getPort()) + "/version.json" };
    LocalHttpServer redirecting (redirect);

    ResultCollector collector;
    auto checker = std::make_unique<UpdateChecker>();
    checker->start ({ redirecting.url ("/start") }, collector.callback());

    ASSERT_TRUE (tls.waitForFirstBytes (10000)) << "the https hop was never tried";
    EXPECT_EQ (tls.getFirstBytes().front(), '\x16');

    checker.reset();
    EXPECT_TRUE (collector.getResults().empty());
}

} // namespace
