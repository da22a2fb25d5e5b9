#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/controls/InfoListener.h"

namespace Klammor::UI
{
/** One of the four voice buttons on "mode".

    Filled in the accent colour while its voice is the current one. Any mouse press
    selects its voice as one complete host gesture; the selection itself only ever changes
    in the attachment's callback, so the old and the new button each repaint themselves
    once, whether the change came from a press, host automation or a restored state.
    Message thread only.
*/
class ModeButton  : public juce::Component
{
public:
    ModeButton (juce::RangedAudioParameter& modeParameter, int voiceIndex, InfoListener& infoListener);
    ~ModeButton() override;

    /** The attachment's value callback: the value of "mode" in its own units (0 to 3). */
    void modeAttachmentCallback (float newValue);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    //==============================================================================
    juce::RangedAudioParameter& parameter;
    const int index;
    InfoListener& infoListener;
    juce::ParameterAttachment attachment;
    bool selected = false;
    bool hovered = false;

    /** Draw the compact layout's cream plate; the editor writes it and repaints. */
    bool mini = false;

    static inline const juce::String usageHint { "Click to switch voice (it glides, no clicks)" };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModeButton)
};
} // namespace Klammor::UI
