#pragma once

// A stand-in for the desktop's browser launcher: an "xdg-open" script, first on PATH for
// the helper's life, that writes down every call (its process, its parent and each
// argument exactly as it arrived) and ends at once. Tests use it to see what the editor
// really hands to the launcher, and whether anything in an address ran as a command.

#include "common/MessagePump.h"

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
        juce::StringArray arguments;
    };

    RecordingBrowser()
    {
        calls.createDirectory();

        // One file per call, written whole and then renamed, so a reader never sees half
        // of one. Fields end with a NUL byte: any text can stand in an argument.
        const auto script = folder.getChildFile ("xdg-open");
        script.replaceWithText ("#!/bin/sh\n"
                                "record='" + calls.getFullPathName() + "'/$$\n"
                                "{ printf '%s\\000' \"$$\" \"$PPID\"; for a in \"$@\"; do printf '%s\\000' \"$a\"; done; } > \"$record.part\"\n"
                                "mv \"$record.part\" \"$record.call\"\n",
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
    juce::File marker() const      { return folder.getChildFile ("marker"); }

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

    /** True once the process has gone completely: a finished process that nobody has
        collected still has its entry, in state Z. Pumps the message loop for up to 5 s
        while it waits, so the message thread can collect it.
    */
    static bool processIsGone (int pid)
    {
        const juce::File entry ("/proc/" + juce::String (pid));
        return pumpUntil ([&entry] { return ! entry.exists(); }, 5000);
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

            if (fields.size() < 2)
                continue;

            Call call;
            call.pid = fields[0].getIntValue();
            call.parentPid = fields[1].getIntValue();
            fields.removeRange (0, 2);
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
