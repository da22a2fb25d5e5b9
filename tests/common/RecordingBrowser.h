#pragma once

// A stand-in for the desktop's browser launcher: an "xdg-open" script, first on PATH for
// the object's life, that writes down every call (its process, its parent, its process
// group and session, and each argument exactly as it arrived). By default it then ends at
// once; it can also stay running, as the real launcher does while the browser it became
// is open. Tests use it to see what the editor really hands to the launcher, whether
// anything in an address ran as a command, and what the launcher took over from the host.

#include "common/MessagePump.h"
#include "common/ProcessStatus.h"

#include <cstdlib>
#include <vector>

#include <unistd.h>

namespace KlammorTest
{
class RecordingBrowser
{
public:
    /** One start of the launcher. */
    struct Call
    {
        int pid = 0;
        int parentPid = 0;
        int processGroup = 0;
        int session = 0;
        juce::StringArray arguments;
    };

    /** What the stand-in does once it has written the call down. */
    enum class Afterwards
    {
        ends,
        staysOpen       // becomes a long sleep in the same process, until a test kills it
    };

    explicit RecordingBrowser (Afterwards afterwards = Afterwards::ends)
    {
        calls.createDirectory();

        // One file per call, written whole and then renamed, so a reader never sees half
        // of one. Fields end with a NUL byte: any text can stand in an argument. The
        // kernel's status line of the script's own process gives its group and session.
        // Programs are named by their full paths, so the script works whatever PATH holds.
        const auto script = folder.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\n"
                                "record='" + calls.getFullPathName() + "'/$$\n"
                                "{ printf '%s\\000' \"$$\" \"$PPID\" \"$(/bin/cat /proc/$$/stat)\"; for a in \"$@\"; do printf '%s\\000' \"$a\"; done; } > \"$record.part\"\n"
                                "/bin/mv \"$record.part\" \"$record.call\"\n"
                                + juce::String (afterwards == Afterwards::staysOpen ? "exec /bin/sleep 30\n" : ""),
                                false, false, "\n");
        script.setExecutePermission (true);

        oldPath = juce::String (getenv ("PATH"));
        setenv ("PATH", (folder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~RecordingBrowser()
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    /** A file no test creates: a hostile address names it in a command that would make it. */
    juce::File marker() const              { return folder.getChildFile ("marker"); }

    /** The folder that holds the stand-in, first on PATH. */
    juce::File launcherFolder() const      { return folder; }

    /** Every call recorded so far, after waiting up to 5 s for at least `count` of them. */
    std::vector<Call> waitForCalls (size_t count = 1) const
    {
        pumpUntil ([this, count] { return recordedCalls().size() >= count; }, 5000);
        return recordedCalls();
    }

    /** The address of the only call, or a text that says what arrived instead. */
    juce::String receivedAddress() const
    {
        const auto all = waitForCalls();

        if (all.size() != 1 || all.front().arguments.size() != 1)
            return "<" + juce::String ((int) all.size()) + " calls, first with "
                 + juce::String (all.empty() ? 0 : all.front().arguments.size()) + " arguments>";

        return all.front().arguments[0];
    }

    /** True once the process has ended and left nothing for this process to collect: its
        entry has gone, or it waits only for another parent, the one that adopted it (init
        or a subreaper collects it in its own time). A finished child of this process that
        nobody collects stays behind in state Z. Pumps the message loop for up to 5 s while
        it waits, so the message thread could collect a child of its own.
    */
    static bool leftNothingToCollect (int pid)
    {
        return pumpUntil ([pid]
                          {
                              const auto status = ProcessStatus::of (pid);
                              return ! status.has_value() || (status->state == 'Z' && status->parentPid != (int) getpid());
                          },
                          5000);
    }

    /** For a stand-in that stays open: true once the process of a call has become the
        long sleep and is asleep in it, after waiting up to 5 s. Before that the shell
        still holds its script open, and the program opens its libraries and locale files
        while it starts: only from then on does the process hold just what it was given.
    */
    static bool isStayingOpen (int pid)
    {
        const juce::File name ("/proc/" + juce::String (pid) + "/comm");

        return pumpUntil ([pid, &name]
                          {
                              const auto status = ProcessStatus::of (pid);
                              return status.has_value() && status->state == 'S' && name.loadFileAsString().trim() == "sleep";
                          },
                          5000);
    }

private:
    std::vector<Call> recordedCalls() const
    {
        std::vector<Call> result;

        for (const auto& file : calls.findChildFiles (juce::File::findFiles, false, "*.call"))
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData (bytes);

            juce::StringArray fields;
            const auto* data = static_cast<const char*> (bytes.getData());

            for (size_t start = 0, i = 0; i < bytes.getSize(); ++i)
            {
                if (data[i] == 0)
                {
                    fields.add (juce::String::fromUTF8 (data + start, (int) (i - start)));
                    start = i + 1;
                }
            }

            const auto status = ProcessStatus::parse (fields[2]);

            if (fields.size() < 3 || ! status.has_value())
                continue;

            Call call;
            call.pid = fields[0].getIntValue();
            call.parentPid = fields[1].getIntValue();
            call.processGroup = status->processGroup;
            call.session = status->session;
            fields.removeRange (0, 3);
            call.arguments = fields;
            result.push_back (call);
        }

        return result;
    }

    juce::File folder { juce::File::createTempFile ("browser") };
    juce::File calls { folder.getChildFile ("calls") };
    juce::String oldPath;
};
} // namespace KlammorTest
