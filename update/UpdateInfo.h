#pragma once

#include <juce_core/juce_core.h>

namespace Klammor
{

/** The outcome of one update check, handed to the checker's result callback.

    A result with status 0 always carries the version code -1 and an empty address, so a
    reader never has to look past the status to know whether anything was found.
*/
struct UpdateInfo
{
    /** 0: no usable answer from any address; 1: a valid version was found. */
    int status = 0;

    /** The published version code (major * 10000 + minor * 100 + patch), -1 when none. */
    int latestVersion = -1;

    /** The download page from the answer; empty when it had none or it was not trusted. */
    juce::String url;
};

} // namespace Klammor
