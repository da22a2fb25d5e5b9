#pragma once

#include <juce_core/juce_core.h>

namespace Klammor::UI
{
/** The help line, as the controls see it.

    A control reports its title, its current value (may be empty) and its help text while
    the pointer rests on it, and clears the line when the pointer leaves. The help text is
    a description, optionally followed by "\n" and a second line saying how to use the
    control. The editor window is the only implementation; it owns every control and so
    outlives the reference each control keeps. Message thread only.
*/
class InfoListener
{
public:
    virtual ~InfoListener() = default;

    virtual void showInfo (const juce::String& title, const juce::String& value, const juce::String& help) = 0;

    /** Returns the help line to its default texts. */
    virtual void clearInfo() = 0;
};
} // namespace Klammor::UI
