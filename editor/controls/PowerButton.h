#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/controls/InfoListener.h"

namespace Klammor::UI
{
/** The round on/off switch on "power".

    Any mouse press toggles the parameter as one complete host gesture. The power symbol
    is lit in the accent colour while the effect is on. Message thread only.
*/
class PowerButton  : public juce::Component
{
public:
    PowerButton (juce::RangedAudioParameter& powerParameter, InfoListener& infoListener);
    ~PowerButton() override;

    /** The attachment's value callback: the plain value of "power", 0 or 1. */
    void powerAttachmentCallback (float newValue);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    //==============================================================================
    InfoListener& infoListener;
    juce::ParameterAttachment attachment;
    bool isOn = true;
    bool hovered = false;

    /** Draw the compact layout's cream plate; the editor writes it and repaints. */
    bool mini = false;

private:
    void reportInfo();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerButton)
};
} // namespace Klammor::UI
