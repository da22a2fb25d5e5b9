// Feeds arbitrary bodies to the checker's reading of a version description, as a hostile
// or broken server would send them (the checker reads at most 2047 + 256 bytes). Besides
// crashes and sanitizer reports it checks that a result is always consistent: status 0
// carries no version and no address; status 1 a version code in range and, if any, an
// address that passes the trusted-address test.

#include "FuzzSupport.h"

#include "update/VersionRules.h"

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    KlammorFuzz::initialiseProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > 2047 + 256)
        return 0;

    const auto result = Klammor::readVersionDescription (data, size);

    if (result.status == 0)
    {
        KLAMMOR_FUZZ_CHECK (result.latestVersion == -1 && result.url.isEmpty(), "a failed read carries nothing");
    }
    else
    {
        KLAMMOR_FUZZ_CHECK (result.status == 1, "status is 0 or 1");
        KLAMMOR_FUZZ_CHECK (result.latestVersion >= 0 && result.latestVersion <= 999999, juce::String (result.latestVersion));
        KLAMMOR_FUZZ_CHECK (result.url.isEmpty() || Klammor::isTrustedDownloadUrl (result.url), result.url);
    }

    return 0;
}
