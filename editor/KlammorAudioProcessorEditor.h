#pragma once

#include "editor/LayoutGeometry.h"
#include "editor/controls/AboutButton.h"
#include "editor/controls/AboutOverlay.h"
#include "editor/controls/ImageKnob.h"
#include "editor/controls/InfoListener.h"
#include "editor/controls/ModeButton.h"
#include "editor/controls/PowerButton.h"
#include "editor/controls/TagButton.h"
#include "engine/KlammorAudioProcessor.h"

#include <array>
#include <memory>

namespace Klammor
{
class UpdateService;
}

/** The plug-in's only window.

    Two layouts: the full one, painted over the background picture, and the compact MINI
    one drawn in code. Both scale with the window's width at a fixed aspect ratio. The
    editor remembers its layout and its width per layout in the processor's state tree (so
    they travel with the host project) and the layout also in the update service's settings
    file, which gives new instances their first layout.

    Everything here runs on the message thread. The update service is shared with the
    checker thread; the editor reads its results only by polling on its 1000 ms timer and
    takes the service's lock only around the settings file and the download address.
*/
class KlammorAudioProcessorEditor  : public juce::AudioProcessorEditor,
                                     public Klammor::UI::InfoListener,
                                     public juce::Timer
{
public:
    explicit KlammorAudioProcessorEditor (KlammorAudioProcessor&);
    ~KlammorAudioProcessorEditor() override;

    //==============================================================================
    void paint (juce::Graphics&) override;
    void resized() override;

    void showInfo (const juce::String& title, const juce::String& value, const juce::String& help) override;
    void clearInfo() override;

    /** Every 1000 ms: asks the update service to check when one is due, then polls it. */
    void timerCallback() override;

    //==============================================================================
    /** The first layout of a new window: the state tree's "layout", then the settings
        file's, then MINI inside a host whose path contains "Ableton". True for MINI.
    */
    static bool chooseInitialLayout (KlammorAudioProcessor&, Klammor::UpdateService&);

    static const Klammor::UI::LayoutGeometry& layoutGeometryFor (bool mini);

    /** Switches to a layout and sizes the window to that layout's remembered width. With
        `remember`, the choice is also written to the state tree and the settings file.
    */
    void applyLayout (bool mini, bool remember);

    /** Reads the update service's remembered version and shows or hides the UPDATE tag. */
    void pollUpdateStatus();

    /** Fills the UPDATE tag for a newer version and shows it. */
    void showUpdateNotice (int version, const juce::String& address);

    /** What the title box shows for the current report. */
    juce::String titleText() const;

    /** The help box's first and second line for the current report. */
    juce::String firstHelpLine() const;
    juce::String secondHelpLine() const;

    //==============================================================================
    /** Where the UPDATE tag leads when no trusted download address is known. */
    static juce::String productPage();

    /** The sentence the UPDATE tag reports as its help. */
    static juce::String updateHelpText();

    //==============================================================================
    // The window's state, shared by the layouts, the painting and the update notice.
    // Declaration order is construction order: the layout is chosen before any child is
    // made, and the voice buttons are deleted before the knobs they sit beside.
    KlammorAudioProcessor& audioProcessor;
    std::shared_ptr<Klammor::UpdateService> updateService;

    bool isMini;
    Klammor::UI::LayoutGeometry geometry;

    juce::Image background;
    juce::Image knobPicture;
    juce::Image scaledBackground;

    Klammor::UI::ImageKnob driveKnob;
    Klammor::UI::ImageKnob mixKnob;
    Klammor::UI::ImageKnob outputKnob;
    std::array<std::unique_ptr<Klammor::UI::ModeButton>, 4> modeButtons;
    Klammor::UI::PowerButton powerButton;
    Klammor::UI::AboutButton aboutButton;
    Klammor::UI::TagButton layoutTag;
    Klammor::UI::TagButton updateTag;
    Klammor::UI::AboutOverlay aboutOverlay;

    juce::String infoTitle;
    juce::String infoValue;
    juce::String infoHelp;
    juce::String downloadUrl;

    float scale = 0.5f;
    bool applyingLayout = false;
    int shownUpdateVersion = 0;

private:
    void paintMiniBackground (juce::Graphics&);
    void paintHelpLine (juce::Graphics&);

    juce::Rectangle<float> scaled (juce::Rectangle<float> design) const   { return design * scale; }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KlammorAudioProcessorEditor)
};
