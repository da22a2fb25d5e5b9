#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/controls/InfoListener.h"

#include <functional>
#include <optional>

namespace Klammor::UI
{
/** The editor's rotary control: the knob picture turned through 270 degrees by the
    parameter's normalised value, over a soft shadow.

    Drag vertically (Shift: fine), turn the wheel (Shift: fine), Ctrl- or Alt-click to
    reset, right-click for a menu, double-click to type a value. The parameter is only
    read and written through the attachment, so the host sees a begin and an end for
    every gesture. While the pointer rests on it, and while it is dragged or edited, the
    knob reports its name, value and help to the help line. Message thread only.
*/
class ImageKnob  : public juce::Component
{
public:
    ImageKnob (juce::RangedAudioParameter& parameter,
               const juce::Image& picture,
               const juce::String& name,
               const juce::String& help,
               InfoListener& infoListener);

    ~ImageKnob() override;

    /** Moves the knob and its parameter to a normalised position (limited to 0..1). */
    void setNormalisedValue (double value, bool partOfGesture);

    /** Sends the name, the value text and the help to the help line. */
    void reportInfo();

    /** Sets the parameter's default as one complete gesture. */
    void resetToDefault();

    /** Opens the typed entry over the knob's centre. */
    void beginTextEntry();

    /** Closes the typed entry; with commit, a text holding a digit sets the parameter. */
    void endTextEntry (bool commit);

    //==============================================================================
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    /** Hears every mouse press in the process while registered with the desktop, which
        it is only while the typed entry is open.
    */
    struct OutsideClickWatcher  : public juce::MouseListener
    {
        ~OutsideClickWatcher() override;
        void mouseDown (const juce::MouseEvent&) override;

        std::function<void (juce::Component*)> onOutsideClick;
    };

    //==============================================================================
    juce::RangedAudioParameter& parameter;
    juce::Image picture;
    juce::Image cachedPicture;
    juce::String name;
    juce::String help;
    InfoListener& infoListener;
    juce::ParameterAttachment attachment;
    juce::TextEditor valueEditor;
    OutsideClickWatcher outsideClickWatcher;

    double normalisedValue = 0.0;
    bool hovered = false;
    bool dragging = false;
    bool editing = false;

    /** Draw the MINI layout's disc; the editor writes it and repaints. */
    bool mini = false;

    int lastDragOffset = 0;

    /** The second help line of every knob. */
    static inline const juce::String usageHint { "Drag  |  Shift: fine  |  Wheel: nudge  |  Dbl-click: type  |  Alt-click: reset" };

private:
    void finishDrag (const juce::MouseInputSource& source);
    void valueChanged (float newValue);
    void showMenu();
    void handleOutsideClick (juce::Component* clicked);

    /** The mouse that holds the current drag, so that a knob deleted mid-drag can let
        go of it as a release would.
    */
    std::optional<juce::MouseInputSource> dragSource;

    /** True from showing the right-click menu until its answer arrives. */
    bool menuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageKnob)
};
} // namespace Klammor::UI
