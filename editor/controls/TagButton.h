#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/controls/InfoListener.h"

#include <functional>

namespace Klammor::UI
{
/** A pill-shaped caption button (the editor's LAYOUT and UPDATE tags).

    The owner writes the texts, the highlight and the action, and repaints after changing
    the caption or the highlight. A click is a release of any mouse button inside the
    button: the help line is cleared first, then the action runs. Message thread only.
*/
class TagButton  : public juce::Component
{
public:
    explicit TagButton (InfoListener& infoListener);
    ~TagButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    //==============================================================================
    std::function<void()> onClick;
    juce::String label;
    juce::String title;
    juce::String value;
    juce::String help;
    juce::String hint { "Click to switch" };

    /** Paint the pill as if hovered, permanently. */
    bool highlighted = false;

    InfoListener& infoListener;
    bool hovered = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TagButton)
};
} // namespace Klammor::UI
