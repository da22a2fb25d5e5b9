#pragma once

#include <juce_core/juce_core.h>

namespace KlammorHost
{
/** What `render` sets on the plug-in before playing the file. Unset values keep the
    plug-in's defaults.
*/
struct RenderOptions
{
    std::optional<int> mode;        // voice index 0..3
    std::optional<float> drive;     // 0..1
    std::optional<float> mix;       // 0..1
    std::optional<float> outputDb;  // -24..12
    std::optional<bool> power;
    std::optional<bool> bypass;
    int blockSize = 512;

    /** Parses "--name value" pairs. Returns false with a reason for an unknown option,
        a missing value or a value out of range.
    */
    bool parse (const juce::StringArray& args, juce::String& error);
};
} // namespace KlammorHost
