#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/controls/InfoListener.h"

#include <functional>

namespace Klammor::UI
{
/** The round "i" button that opens the about card. A click is a release of any mouse
    button inside the button; the owner's action does the rest. Message thread only.
*/
class AboutButton  : public juce::Component
{
public:
    explicit AboutButton (InfoListener& infoListener);
    ~AboutButton() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    //==============================================================================
    std::function<void()> onClick;
    InfoListener& infoListener;
    bool hovered = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutButton)
};
} // namespace Klammor::UI
