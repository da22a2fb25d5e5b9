#pragma once

#include "update/UpdateChecker.h"

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>
#include <memory>

namespace Klammor
{

/** The one update service of the process, shared by every processor and editor.

    It remembers the last valid answer of an update check in memory and in the per-user
    settings file, starts at most one check an hour (and none within an hour of the last
    valid answer), and stores what its checker thread reports. Results reach the editor
    only through the members it polls; the service never calls into the editor.

    Threads: checkIfDue runs on whatever thread makes a processor and on the message
    thread; onCheckResult runs on the checker thread. Lock order is the instance holder's
    spin lock, then `lock`, then the settings file's own lock; no lock is held while the
    network is read.
*/
class UpdateService
{
public:
    /** The live service, made on first use; never empty. Callable on any thread. */
    static std::shared_ptr<UpdateService> getInstance();

    ~UpdateService();

    /** Starts a check when none was started by this service in the last hour and no
        valid answer is known from the last hour. Never waits for the network.
    */
    void checkIfDue();

    /** Stores a valid result (time, version code and address) in memory and in the
        settings file; a result with status 0 changes nothing. Runs on the checker thread.
    */
    void onCheckResult (const UpdateInfo& result);

    /** Re-reads the file so that keys written meanwhile by other instances or processes
        survive, sets the key and saves at once when its value changed. Call under `lock`.
    */
    static void storeSetting (juce::PropertiesFile& file, const juce::String& key, const juce::String& value);

    /** The options of the settings file: "VELDORN/KLAMMOR.settings" in XML. */
    static juce::PropertiesFile::Options getSettingsOptions();

    /** Where the settings file lives: the folder "VELDORN" in the user's application-data
        folder (~/.config on Linux, %APPDATA% on Windows, ~/Library/Application Support on
        macOS).
    */
    static juce::File getSettingsFile();

    static constexpr juce::int64 kUpdateCheckIntervalMs = 3600000;

    //==============================================================================
    /** Guards latestUrl, the check times, the writes of latestVersion and every read or
        read-modify-write of the settings file. The editor takes it to copy latestUrl and
        to read or write its "layout" key.
    */
    juce::CriticalSection lock;

    /** The per-user settings file. Besides the service's own keys the editor keeps its
        "layout" key here (always under `lock`).
    */
    juce::PropertiesFile settings;

    /** Version code of the last valid answer, 0 when none is known. Written under
        `lock`; the editor reads it without the lock on every timer tick.
    */
    std::atomic<int> latestVersion { 0 };

    /** Download address of the last valid answer, possibly empty. Under `lock`. */
    juce::String latestUrl;

private:
    class InstanceHolder;
    friend class UpdateServiceProbe;

    UpdateService();

    /** Hands the primary and the fallback address and the result callback to the checker. */
    void startCheck();

    // Time the last valid answer arrived (ms since 1970 UTC); 0 or less means never.
    juce::int64 lastUpdateCheck = 0;

    // Time this service last started a check; in memory only, so a fresh service (all
    // instances closed and reopened) may check again at once.
    juce::int64 lastCheckAttempt = 0;

    // Declared last so it is destroyed first: its thread is stopped before any member the
    // result callback touches goes away.
    UpdateChecker checker;

    JUCE_DECLARE_NON_COPYABLE (UpdateService)
};

} // namespace Klammor
