#include "update/UpdateService.h"

namespace Klammor
{

//==============================================================================
/** Keeps only a weak reference to the live service, so the service dies with its last
    holder and a later instance makes a fresh one that reads the settings file again.
*/
class UpdateService::InstanceHolder
{
public:
    std::shared_ptr<UpdateService> getOrCreate()
    {
        const juce::SpinLock::ScopedLockType sl (lock);

        if (auto live = instance.lock())
            return live;

        // Made while the spin lock is held, so two threads asking at once never make two
        // services. If the constructor throws, the lock is released and `instance` stays.
        std::shared_ptr<UpdateService> fresh (new UpdateService());
        instance = fresh;
        return fresh;
    }

private:
    juce::SpinLock lock;
    std::weak_ptr<UpdateService> instance;
};

std::shared_ptr<UpdateService> UpdateService::getInstance()
{
    static InstanceHolder holder;
    return holder.getOrCreate();
}

//==============================================================================
juce::PropertiesFile::Options UpdateService::getSettingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName     = "KLAMMOR";
    options.filenameSuffix      = ".settings";
    options.folderName          = "VELDORN";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers    = false;
    options.storageFormat       = juce::PropertiesFile::storeAsXML;
    return options;
}

juce::File UpdateService::getSettingsFile()
{
    const auto options = getSettingsOptions();

   #if JUCE_LINUX || JUCE_BSD
    // JUCE's default for these options on Linux is ~/VELDORN, straight in the home folder.
    // The per-user application-data folder there is ~/.config (what JUCE itself answers
    // for userApplicationDataDirectory), so the file is placed in it the way JUCE places
    // it on Windows.
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
               .getChildFile (options.folderName)
               .getChildFile (options.applicationName + options.filenameSuffix);
   #else
    return options.getDefaultFile();
   #endif
}

//==============================================================================
UpdateService::UpdateService()
    : settings (getSettingsFile(), getSettingsOptions())
{
    // A missing or unreadable file reads as empty texts, so every value starts at 0 or
    // empty; a garbled number reads as its leading digits, or 0.
    const juce::ScopedLock sl (lock);

    latestVersion = settings.getValue ("latestVersion", {}).getIntValue();
    latestUrl = settings.getValue ("latestUrl", {});
    lastUpdateCheck = settings.getValue ("lastUpdateCheck", {}).getLargeIntValue();
}

UpdateService::~UpdateService() = default;

//==============================================================================
void UpdateService::checkIfDue()
{
    const auto now = juce::Time::currentTimeMillis();

    {
        const juce::ScopedLock sl (lock);

        // Signed differences: a time stamp in the future (or a clock set back) counts as
        // recent, so it blocks checks until an hour after it rather than allowing a burst.
        if (now - lastCheckAttempt < kUpdateCheckIntervalMs)
            return;

        if (lastUpdateCheck > 0 && now - lastUpdateCheck < kUpdateCheckIntervalMs)
            return;

        // Set whatever the outcome, so a failing host is asked at most once an hour.
        lastCheckAttempt = now;
    }

    startCheck();
}

void UpdateService::startCheck()
{
    const juce::String webHost (KLAMMOR_WEB_HOST);

    std::vector<juce::URL> addresses { juce::URL ("https://" + webHost + "/plugins/klammor/version.json"),
                                       juce::URL ("https://" + webHost + "/klammor/version.json") };

    // The checker is destroyed before any other member, so the plain pointer cannot
    // outlive the service while a pass runs.
    auto callback = [this] (const UpdateInfo& result) { onCheckResult (result); };

    checker.start (std::move (addresses), std::move (callback));
}

void UpdateService::onCheckResult (const UpdateInfo& result)
{
    if (result.status == 0)
        return;

    const juce::ScopedLock sl (lock);

    // The time the answer arrived, not the time the check started.
    const auto now = juce::Time::currentTimeMillis();
    lastUpdateCheck = now;
    storeSetting (settings, "lastUpdateCheck", juce::String (now));

    latestVersion = result.latestVersion;
    latestUrl = result.url;
    storeSetting (settings, "latestVersion", juce::String (result.latestVersion));
    storeSetting (settings, "latestUrl", result.url);
}

void UpdateService::storeSetting (juce::PropertiesFile& file, const juce::String& key, const juce::String& value)
{
    // Other instances and processes write the same file (the editor's "layout"), so take
    // their keys in first and save at once instead of relying on the delayed save.
    file.reload();
    file.setValue (key, juce::var (value));
    file.saveIfNeeded();
}

} // namespace Klammor
