#pragma once

// What the kernel says about one process in /proc/<pid>/stat: its state, its parent, its
// process group and its session. Tests read it to see where a started process ended up
// and whether anything of it is left for this process to collect.

#include <juce_core/juce_core.h>

#include <optional>

namespace KlammorTest
{
struct ProcessStatus
{
    char state = 0;             // 'Z' once it has ended and waits for its parent to collect it
    int parentPid = 0;
    int processGroup = 0;
    int session = 0;

    /** The status of a process that still has its entry; nothing once it has gone. */
    static std::optional<ProcessStatus> of (int pid)
    {
        return parse (juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString());
    }

    /** Reads one line in the format of /proc/<pid>/stat; nothing when it is not one. */
    static std::optional<ProcessStatus> parse (const juce::String& line)
    {
        // The program's name stands in parentheses and may hold spaces and parentheses
        // itself, so the fields are counted from the last closing one.
        const auto nameEnd = line.lastIndexOfChar (')');

        if (nameEnd < 0)
            return std::nullopt;

        const auto fields = juce::StringArray::fromTokens (line.substring (nameEnd + 1).trim(), " ", {});

        if (fields.size() < 4 || fields[0].length() != 1)
            return std::nullopt;

        ProcessStatus status;
        status.state = (char) fields[0][0];
        status.parentPid = fields[1].getIntValue();
        status.processGroup = fields[2].getIntValue();
        status.session = fields[3].getIntValue();
        return status;
    }
};
} // namespace KlammorTest
