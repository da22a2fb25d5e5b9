#include "engine/KlammorAudioProcessor.h"
#include "update/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Klammor::UpdateService;
using Klammor::UpdateServiceProbe;
using KlammorTest::LocalHttpServer;

TEST (ProcessorHook, ProcessorsShareTheServiceAndAskForACheckOnce)
{
    KlammorTest::ScopedTemporaryHome home;
    std::weak_ptr<UpdateService> service;

    {
        auto first = std::make_unique<KlammorAudioProcessor>();
        service = UpdateService::getInstance();
        ASSERT_FALSE (service.expired()) << "the processor holds the service";

        const auto attempt = UpdateServiceProbe::lastCheckAttempt (*service.lock());
        EXPECT_NE (attempt, 0) << "the constructor asked for a due check";
        EXPECT_TRUE (UpdateServiceProbe::waitForCheckToEnd (*service.lock()));

        auto second = std::make_unique<KlammorAudioProcessor>();
        EXPECT_EQ (UpdateService::getInstance(), service.lock());
        EXPECT_EQ (UpdateServiceProbe::lastCheckAttempt (*service.lock()), attempt) << "no second check within the hour";

        first.reset();
        EXPECT_FALSE (service.expired());
    }

    EXPECT_TRUE (service.expired()) << "the last processor released the service";
}

// The constructor only starts the check: it has returned while the update host still
// holds the request unanswered, so the network is read on the checker thread alone.
TEST (ProcessorHook, ConstructionDoesNotWaitForAStalledHost)
{
    KlammorTest::ScopedTemporaryHome home;

    LocalHttpServer::Reply silent;
    silent.status = 502;
    silent.holdUntilReleased = true;
    LocalHttpServer stalledHost (silent);
    KlammorTest::ScopedHttpsProxy viaStalledHost (stalledHost.getPort());

    std::weak_ptr<UpdateService> service;

    {
        KlammorAudioProcessor processor;

        // Waiting in the constructor would have meant giving up on the silent primary
        // and asking the fallback before returning.
        EXPECT_LE (stalledHost.getNumRequests(), 1);

        service = UpdateService::getInstance();

        ASSERT_TRUE (stalledHost.waitForRequests (1, 10000)) << "the check never reached the host";
        EXPECT_EQ (stalledHost.getRequestTargets().front(), KLAMMOR_WEB_HOST ":443");
        EXPECT_EQ (service.lock()->latestVersion.load(), 0);

        stalledHost.release();
    }

    EXPECT_TRUE (service.expired());
    EXPECT_FALSE (home.getSettingsFile().exists()) << "a failed check stores nothing";
}

} // namespace
