/*
 * Tests UpdateService's shared instance, its hour rules and its settings file, each test under a
 * temporary HOME with outside https requests refused. UpdateServiceProbe reads and moves the
 * private timestamps under the service's lock. checkStarted tells whether checkIfDue began a pass
 * by comparing lastCheckAttempt before and after, waiting for the pass to end in between. Results
 * are fed straight in through onCheckResult, and a fresh PropertiesFile reads what reached the
 * disk. The fixture keeps a weak_ptr to the last service it made, and fails if that service is
 * still alive at TearDown.
 */
#include "update/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Klammor::UpdateInfo;
using Klammor::UpdateService;
using Klammor::UpdateServiceProbe;
using KlammorTest::LocalHttpServer;
using KlammorTest::readSetting;

constexpr juce::int64 hour = 3600000;
constexpr juce::int64 minute = 60000;

const juce::String trustedAddress ("https://" KLAMMOR_WEB_HOST "/plugins/klammor/download");

// Status 1 marks an answer the service stores; a default UpdateInfo is treated as a failure.
UpdateInfo validAnswer (int version, const juce::String& url)
{
    UpdateInfo info;
    info.status = 1;
    info.latestVersion = version;
    info.url = url;
    return info;
}

juce::String settingsXml (const juce::StringPairArray& values)
{
    // Builds the layout that juce's PropertiesFile reads: a PROPERTIES root with one VALUE element
    // per key, holding name and val attributes.
    juce::XmlElement root ("PROPERTIES");

    for (auto& key : values.getAllKeys())
    {
        auto* value = root.createNewChildElement ("VALUE");
        value->setAttribute ("name", key);
        value->setAttribute ("val", values[key]);
    }

    return root.toString();
}

/** Every test gets its own home folder, and no service outlives its test. Requests to
    the maker's web host are refused locally, so a started check fails at once.
*/
class UpdateServiceTest  : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The test body's locals are gone by now, so any remaining owner would carry the service
        // into the next test. The home member is destroyed only after this check.
        EXPECT_TRUE (everyServiceGone()) << "a service outlived its holders";
    }

    /** Starts a due check if any, lets it finish, and says whether one was started. */
    static bool checkStarted (UpdateService& service)
    {
        // A pass that starts moves lastCheckAttempt to the current time. A check that is not due
        // leaves it alone, so unequal values mean a pass began.
        const auto before = UpdateServiceProbe::lastCheckAttempt (service);
        service.checkIfDue();
        // Also runs when nothing started, since waitForThreadToExit returns true at once when no
        // thread runs.
        EXPECT_TRUE (UpdateServiceProbe::waitForCheckToEnd (service));
        return UpdateServiceProbe::lastCheckAttempt (service) != before;
    }

    bool everyServiceGone()
    {
        // Expires once every shared_ptr to the last service made is released.
        return lastService.expired();
    }

    std::shared_ptr<UpdateService> makeService()
    {
        // getInstance hands out one shared service while any holder keeps it alive. Once all
        // holders release it, the next call builds a new one, which reads the settings file again.
        auto service = UpdateService::getInstance();
        lastService = service;
        return service;
    }

    KlammorTest::ScopedTemporaryHome home;
    std::weak_ptr<UpdateService> lastService;
};

//==============================================================================
TEST_F (UpdateServiceTest, FirstStartWithoutASettingsFile)
{
    auto service = makeService();

    // With no file, the version, url and both timestamps start at zero or empty.
    EXPECT_EQ (service->latestVersion.load(), 0);
    EXPECT_TRUE (service->latestUrl.isEmpty());
    EXPECT_EQ (UpdateServiceProbe::lastUpdateCheck (*service), 0);
    EXPECT_EQ (UpdateServiceProbe::lastCheckAttempt (*service), 0);

    const auto before = juce::Time::currentTimeMillis();
    EXPECT_TRUE (checkStarted (*service));
    // The attempt time is taken when the check starts, so it is at least the time read just
    // before.
    EXPECT_GE (UpdateServiceProbe::lastCheckAttempt (*service), before);

    // The check was refused: nothing is stored, in memory or on disk.
    EXPECT_EQ (service->latestVersion.load(), 0);
    EXPECT_EQ (UpdateServiceProbe::lastUpdateCheck (*service), 0);
    // A refused check writes no timestamp and does not create the settings file.
    EXPECT_FALSE (home.getSettingsFile().exists());
}

TEST_F (UpdateServiceTest, HoldersShareOneServiceAndTheLastOneEndsIt)
{
    auto first = makeService();
    auto second = UpdateService::getInstance();
    EXPECT_EQ (first, second);

    EXPECT_TRUE (checkStarted (*first));
    // Both holders share one attempt time, so the second sees a check within the hour.
    EXPECT_FALSE (checkStarted (*second)) << "the same service checks at most once an hour";

    first.reset();
    EXPECT_FALSE (everyServiceGone());
    second.reset();
    EXPECT_TRUE (everyServiceGone());

    auto fresh = makeService();
    // The attempt time lives only in memory, so the new instance starts at 0. Since no valid
    // answer was written, a check is due at once.
    EXPECT_EQ (UpdateServiceProbe::lastCheckAttempt (*fresh), 0);
    EXPECT_TRUE (checkStarted (*fresh)) << "a fresh service may check at once after a failed check";
}

TEST_F (UpdateServiceTest, ValidAnswerIsStoredInMemoryAndInTheFile)
{
    auto service = makeService();

    const auto before = juce::Time::currentTimeMillis();
    // Called directly, as the checker's callback would be. before and after bracket the stored
    // timestamp.
    service->onCheckResult (validAnswer (10203, trustedAddress));
    const auto after = juce::Time::currentTimeMillis();

    const auto stamp = UpdateServiceProbe::lastUpdateCheck (*service);
    EXPECT_GE (stamp, before);
    EXPECT_LE (stamp, after);
    EXPECT_EQ (service->latestVersion.load(), 10203);
    EXPECT_EQ (service->latestUrl, trustedAddress);

    // The file holds the timestamp as decimal text of milliseconds.
    EXPECT_EQ (readSetting ("lastUpdateCheck"), juce::String (stamp));
    EXPECT_EQ (readSetting ("latestVersion"), "10203");
    EXPECT_EQ (readSetting ("latestUrl"), trustedAddress);

    EXPECT_FALSE (checkStarted (*service)) << "a valid answer within the hour";

    service.reset();
    // A new instance, made after the last release, reads the stored answer and timestamp back from
    // disk.
    auto later = makeService();
    EXPECT_EQ (later->latestVersion.load(), 10203);
    EXPECT_EQ (later->latestUrl, trustedAddress);
    EXPECT_EQ (UpdateServiceProbe::lastUpdateCheck (*later), stamp);
    EXPECT_FALSE (checkStarted (*later)) << "a later service reads the answer's time from the file";
}

TEST_F (UpdateServiceTest, FailedCheckStoresNothing)
{
    // Five hours old, so a check is due despite the stored answer.
    const auto old = juce::Time::currentTimeMillis() - 5 * hour;
    juce::StringPairArray values;
    values.set ("latestVersion", "500");
    values.set ("latestUrl", trustedAddress);
    values.set ("lastUpdateCheck", juce::String (old));
    home.writeSettingsFile (settingsXml (values));
    const auto fileBefore = home.getSettingsFile().loadFileAsString();

    auto service = makeService();
    // A default UpdateInfo counts as failed and changes nothing.
    service->onCheckResult (UpdateInfo());
    EXPECT_TRUE (checkStarted (*service));   // a real, refused check

    EXPECT_EQ (service->latestVersion.load(), 500);
    EXPECT_EQ (service->latestUrl, trustedAddress);
    EXPECT_EQ (UpdateServiceProbe::lastUpdateCheck (*service), old);
    // The file is compared as text, so even a rewrite with the same values but a different layout
    // would fail here.
    EXPECT_EQ (home.getSettingsFile().loadFileAsString(), fileBefore);
}

TEST_F (UpdateServiceTest, RefusedAddressReplacesTheRememberedOne)
{
    auto service = makeService();
    service->onCheckResult (validAnswer (400, trustedAddress));
    // A valid answer whose url was dropped clears the remembered url rather than keeping the older
    // one.
    service->onCheckResult (validAnswer (500, {}));

    EXPECT_EQ (service->latestVersion.load(), 500);
    EXPECT_TRUE (service->latestUrl.isEmpty());
    EXPECT_EQ (readSetting ("latestUrl"), juce::String()) << "written as the empty text, not left out";
    EXPECT_EQ (readSetting ("latestVersion"), "500");
}

TEST_F (UpdateServiceTest, KeysOfOtherWritersSurviveTheServicesWrites)
{
    auto service = makeService();
    service->onCheckResult (validAnswer (400, trustedAddress));

    {
        // Another process's editor switches its layout meanwhile.
        juce::PropertiesFile other (UpdateService::getSettingsFile(), UpdateService::getSettingsOptions());
        // Written and saved through a separate PropertiesFile, so the service's own copy does not
        // know this key.
        other.setValue ("layout", "mini");
        ASSERT_TRUE (other.saveIfNeeded());
    }

    service->onCheckResult (validAnswer (401, trustedAddress));

    // The service's next save must keep keys written by others in between, so it cannot simply
    // overwrite the file with its own copy.
    EXPECT_EQ (readSetting ("layout"), "mini");
    EXPECT_EQ (readSetting ("latestVersion"), "401");
}

TEST_F (UpdateServiceTest, SettingsFileLivesInTheUsersConfigFolder)
{
    auto service = makeService();
    service->onCheckResult (validAnswer (400, trustedAddress));

    // getSettingsFile follows HOME at call time, so it lands in the temporary folder.
    EXPECT_EQ (UpdateService::getSettingsFile(), home.getSettingsFile());

    const auto xml = juce::parseXML (home.getSettingsFile());
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("PROPERTIES"));
    // Three entries, for lastUpdateCheck, latestVersion and latestUrl, and nothing else.
    EXPECT_EQ (xml->getNumChildElements(), 3);
    // The folder must sit under .config, not directly under HOME.
    EXPECT_FALSE (home.getHome().getChildFile ("VELDORN").exists());
}

//==============================================================================
// When is a check due? The last valid answer's time comes from the file.
TEST_F (UpdateServiceTest, HourRuleForTheLastValidAnswer)
{
    const auto now = juce::Time::currentTimeMillis();

    // The service reads a timestamp's leading digits. Text after a recent stamp is ignored, while
    // "12abc" reads as 12 ms after the epoch and is long past. Text without leading digits counts
    // as 0. A stamp ahead of now counts as recent. Stamps more than an hour old, zero, negative or
    // empty ones make a check due.
    const struct { juce::String stamp; bool due; } cases[] =
    {
        { juce::String (now - 10 * minute),           false },
        { juce::String (now - 59 * minute),           false },
        { juce::String (now + 2 * hour),              false },  // in the future: counts as recent
        { juce::String (now - 10 * minute) + "xyz",   false },  // the leading number counts
        { juce::String (now - 61 * minute),           true },
        { juce::String (now - 400 * hour),            true },
        { "0",                                        true },
        { "-5000",                                    true },
        { "",                                         true },
        { "garbled",                                  true },
        { "x" + juce::String (now),                   true },
        { "12abc",                                    true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("lastUpdateCheck \"" + c.stamp.toStdString() + "\"");

        juce::StringPairArray values;
        values.set ("lastUpdateCheck", c.stamp);
        // Each case rewrites the file before a new service reads it. The previous case's service
        // was released when its loop iteration ended.
        home.writeSettingsFile (settingsXml (values));

        auto service = makeService();
        EXPECT_EQ (checkStarted (*service), c.due);
    }
}

TEST_F (UpdateServiceTest, HourRuleForTheLastAttempt)
{
    auto service = makeService();
    // The first check sets the attempt time; each case then moves it directly.
    ASSERT_TRUE (checkStarted (*service));

    const auto now = juce::Time::currentTimeMillis();

    // An attempt 59 minutes ago blocks a check and one 61 minutes ago allows it. An attempt an
    // hour ahead also blocks, as it would after the clock went back.
    const struct { juce::int64 attempt; bool due; } cases[] =
    {
        { now - 59 * minute,  false },
        { now + hour,         false },  // the clock was set back behind the attempt
        { now - 61 * minute,  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("attempt " + std::to_string (c.attempt - now) + " ms from now");
        UpdateServiceProbe::setLastCheckAttempt (*service, c.attempt);
        EXPECT_EQ (checkStarted (*service), c.due);
    }
}

// While a pass still runs (only possible when it outlives an hour) a new start is
// dropped, yet the attempt time moves on.
TEST_F (UpdateServiceTest, DueCheckWhileAPassRunsIsDropped)
{
    std::atomic<int> connections { 0 };
    // The proxy answers every connection with 502. The first connection is held open, so the first
    // pass stays in its primary request until release().
    LocalHttpServer proxy ([&connections] (const std::string&)
    {
        LocalHttpServer::Reply reply;
        reply.status = 502;
        reply.holdUntilReleased = (connections++ == 0);
        return reply;
    });
    // Routes the service's https requests to this proxy instead of to the refusing port.
    KlammorTest::ScopedHttpsProxy viaProxy (proxy.getPort());

    auto service = makeService();
    service->checkIfDue();
    ASSERT_TRUE (proxy.waitForRequests (1, 10000));

    // Moves the attempt far into the past, so the next call is due by the hour rule.
    UpdateServiceProbe::setLastCheckAttempt (*service, 1);
    const auto before = juce::Time::currentTimeMillis();
    service->checkIfDue();
    // The attempt time moves on even though the pass still runs and the new start is dropped.
    EXPECT_GE (UpdateServiceProbe::lastCheckAttempt (*service), before);

    proxy.release();
    ASSERT_TRUE (UpdateServiceProbe::waitForCheckToEnd (*service));

    // The one pass asked for the primary, then the fallback, both on the web host.
    const std::string webHost = KLAMMOR_WEB_HOST ":443";
    // Exactly two tunnel requests to the web host on port 443: the running pass's primary and its
    // fallback, and none from the dropped start.
    EXPECT_EQ (proxy.getRequestTargets(), std::vector<std::string> ({ webHost, webHost }));
}

//==============================================================================
struct BadSettings
{
    const char* name;
    std::function<void (const KlammorTest::ScopedTemporaryHome&)> prepare;
};

void PrintTo (const BadSettings& s, std::ostream* os)  { *os << s.name; }

class UpdateServiceBadSettings  : public UpdateServiceTest,
                                  public ::testing::WithParamInterface<BadSettings>
{
};

TEST_P (UpdateServiceBadSettings, DefaultsAreUsedAndNothingBreaks)
{
    // Spoils the file or its folder before the service reads them.
    GetParam().prepare (home);

    auto service = makeService();
    EXPECT_EQ (service->latestVersion.load(), 0);
    EXPECT_TRUE (service->latestUrl.isEmpty());
    EXPECT_EQ (UpdateServiceProbe::lastUpdateCheck (*service), 0);
    // Whatever the file holds, the service starts from defaults and a check is due.
    EXPECT_TRUE (checkStarted (*service));

    // The answer is still kept in memory, even where the file can be neither read nor written.
    service->onCheckResult (validAnswer (600, trustedAddress));
    EXPECT_EQ (service->latestVersion.load(), 600);
    EXPECT_EQ (service->latestUrl, trustedAddress);
    EXPECT_GT (UpdateServiceProbe::lastUpdateCheck (*service), 0);

    {
        // Writes an unrelated key through the service's own settings under its lock. The test only
        // needs this to return without breaking.
        const juce::ScopedLock sl (service->lock);
        UpdateService::storeSetting (service->settings, "layout", "full");
    }
}

// Keeps embedded NUL bytes by taking the array's length minus its terminator, instead of stopping
// at the first NUL.
template <size_t size>
std::string bytesOf (const char (&text)[size])
{
    return std::string (text, size - 1);
}

// Writes raw bytes, creating the folder first.
void writeBytes (const KlammorTest::ScopedTemporaryHome& home, const std::string& bytes)
{
    home.getSettingsFolder().createDirectory();
    home.getSettingsFile().replaceWithData (bytes.data(), bytes.size());
}

// A well-formed file; TruncatedXml keeps its first half plus 20 characters.
const std::string validXml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                             "  <VALUE name=\"latestVersion\" val=\"900\"/>\n"
                             "  <VALUE name=\"lastUpdateCheck\" val=\"1\"/>\n</PROPERTIES>\n";

// Covers bad contents, a folder where the file belongs, a file where the folder belongs, and a
// folder that cannot be written. The temporary home's destructor clears the read-only flag, so the
// folder can still be deleted.
INSTANTIATE_TEST_SUITE_P (Files, UpdateServiceBadSettings, ::testing::Values (
    BadSettings { "GarbageText",   [] (const auto& h) { writeBytes (h, "this is not a settings file {{{"); } },
    BadSettings { "TruncatedXml",  [] (const auto& h) { writeBytes (h, validXml.substr (0, validXml.size() / 2 + 20)); } },
    BadSettings { "BinaryJunk",    [] (const auto& h) { writeBytes (h, bytesOf ("\x00\xFF\x13\x37\xC3\x28\x00<VALUE")); } },
    // Junk behind the framework's own binary and compressed signatures.
    BadSettings { "FakeBinary",    [] (const auto& h) { writeBytes (h, bytesOf ("PROP\xFF\xFF\xFF\x7F\x05\x00\x00\x00latestVersion")); } },
    BadSettings { "FakeZipped",    [] (const auto& h) { writeBytes (h, bytesOf ("CPRP\x1F\x8B\x08\x00junkjunkjunk")); } },
    BadSettings { "FolderInPlace", [] (const auto& h) { h.getSettingsFile().createDirectory(); } },
    BadSettings { "FileInPlaceOfTheFolder", [] (const auto& h)
                  {
                      h.getSettingsFolder().getParentDirectory().createDirectory();
                      // A plain file at the folder's path stops the folder from being created.
                      h.getSettingsFolder().replaceWithText ("in the way");
                  } },
    BadSettings { "ReadOnlyFolder", [] (const auto& h)
                  {
                      h.getSettingsFolder().createDirectory();
                      // With false as the second argument, only the folder itself is marked, not
                      // anything inside it.
                      h.getSettingsFolder().setReadOnly (true, false);
                  } }
), [] (const auto& testInfo) { return std::string (testInfo.param.name); });

} // namespace
