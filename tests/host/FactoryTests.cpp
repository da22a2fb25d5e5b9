// What a VST3 host reads from the module before it creates anything: the factory's
// information and its two class records, read straight through the module's exported
// entry points.

#include "host/HostedPlugin.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace
{
using namespace Steinberg;

// Each test gets a freshly loaded module: SetUp opens the shared object with dlopen, calls
// ModuleEntry with the handle, then takes the factory from GetPluginFactory. TearDown undoes these
// steps in reverse. A failing ASSERT in SetUp returns early and leaves later members null, so
// TearDown checks each one before using it.
class FactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto binary = KlammorHost::defaultBundle().getChildFile ("Contents/x86_64-linux/KLAMMOR.so");
        ASSERT_TRUE (binary.existsAsFile()) << binary.getFullPathName();

        // RTLD_NOW resolves every symbol at load time, so an unresolved symbol fails here and
        // dlerror reports it. RTLD_LOCAL keeps the module's symbols out of the process's global
        // namespace.
        handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE (handle, nullptr) << dlerror();

        using EntryFn = bool (*) (void*);
        auto moduleEntry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry"));
        ASSERT_NE (moduleEntry, nullptr);
        // ModuleEntry has to succeed before the factory is requested, the order a Linux VST3 host
        // follows.
        ASSERT_TRUE (moduleEntry (handle));

        using FactoryFn = IPluginFactory* (*)();
        auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory"));
        ASSERT_NE (getFactory, nullptr);

        factory = getFactory();
        ASSERT_NE (factory, nullptr);
    }

    void TearDown() override
    {
        // The factory is released before ModuleExit and dlclose, because its code lives in the
        // library about to be unloaded.
        if (factory != nullptr)
            factory->release();

        if (handle != nullptr)
        {
            using ExitFn = bool (*)();
            // ModuleExit is looked up, not asserted. If it is missing, the call is skipped and the
            // library is still closed.
            if (auto moduleExit = reinterpret_cast<ExitFn> (dlsym (handle, "ModuleExit")))
                moduleExit();

            dlclose (handle);
        }
    }

    // Returns null when the factory does not answer the query. On success, queryInterface hands
    // over a reference that the caller must release, as HasAProcessorAndAControllerClass does.
    IPluginFactory2* factory2()
    {
        void* obj = nullptr;
        const TUID iid = INLINE_UID (0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);  // IPluginFactory2

        if (factory->queryInterface (iid, &obj) != kResultOk)
            return nullptr;

        return static_cast<IPluginFactory2*> (obj);
    }

    void* handle = nullptr;
    IPluginFactory* factory = nullptr;
};

// Copies the 16 bytes of the identifier into a vector, so EXPECT_EQ can compare it with
// expectedCid and print both on failure.
std::vector<uint8_t> bytesOf (const TUID cid)   { return { cid, cid + 16 }; }

// The framework's class-identifier scheme: two fixed words, then the manufacturer and
// plug-in codes. Outside Windows the SDK lays the words out big-endian.
std::vector<uint8_t> expectedCid (uint32_t word1, uint32_t word2)
{
    std::vector<uint8_t> bytes;

    // For word1 0xABCDEF01, shifts of 24, 16, 8 and 0 push AB, CD, EF, 01. Word2 adds four more
    // bytes, and the eight characters below complete the 16 bytes of a TUID.
    for (auto w : { word1, word2 })
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back ((uint8_t) (w >> shift));

    for (auto c : std::string ("VeldKlam"))
        bytes.push_back ((uint8_t) c);

    return bytes;
}

TEST_F (FactoryTest, ReportsTheVendorAndHomePage)
{
    PFactoryInfo info {};
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);

    EXPECT_STREQ (info.vendor, "VELDORN");
    EXPECT_STREQ (info.url, KLAMMOR_HOME_PAGE);
    EXPECT_STREQ (info.email, "");
}

TEST_F (FactoryTest, HasAProcessorAndAControllerClass)
{
    // Index 0 must be the processor and index 1 the controller, matching the order of the expected
    // array.
    ASSERT_EQ (factory->countClasses(), 2);

    auto* f2 = factory2();
    ASSERT_NE (f2, nullptr);

    struct Expected { const char* category; uint32_t word1, word2; };
    const Expected expected[] = { { "Audio Module Class", 0xABCDEF01, 0x9182FAEB },
                                  { "Component Controller Class", 0xABCDEF01, 0x1234ABCD } };

    for (int i = 0; i < 2; ++i)
    {
        PClassInfo2 info {};
        ASSERT_EQ (f2->getClassInfo2 (i, &info), kResultOk);

        EXPECT_STREQ (info.category, expected[i].category);
        EXPECT_EQ (bytesOf (info.cid), expectedCid (expected[i].word1, expected[i].word2));
        EXPECT_STREQ (info.name, "KLAMMOR");
        EXPECT_STREQ (info.vendor, "VELDORN");
        EXPECT_STREQ (info.version, "0.3.1");
        EXPECT_STREQ (info.subCategories, "Fx|Distortion");
        // Compared with the kVstVersionString of the SDK headers this test is built with, so it
        // follows whichever SDK is in use.
        EXPECT_STREQ (info.sdkVersion, kVstVersionString);
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
    }

    f2->release();
}
} // namespace
