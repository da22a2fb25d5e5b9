/*
 * Draws and drives one voice button on the mode parameter. Each button holds its own attachment to
 * that parameter and counts itself selected when the rounded value equals its index. A press only
 * writes the index; the attachment callback sets the selected flag and repaints. That way presses,
 * automation and restored states all take the same path. Hovering puts the voice's name, its
 * description and a usage hint on the help line.
 */
#include "editor/controls/ModeButton.h"

#include "editor/controls/FittedText.h"
#include "editor/controls/Palette.h"
#include "editor/controls/VoiceDescriptions.h"
#include "engine/VoiceNames.h"

#include <cmath>

namespace Klammor::UI
{
ModeButton::ModeButton (juce::RangedAudioParameter& modeParameter, int voiceIndex, InfoListener& listener)
    : parameter (modeParameter),
      index (voiceIndex),
      infoListener (listener),
      attachment (modeParameter, [this] (float v) { modeAttachmentCallback (v); }, nullptr)
{
    // The index reads voiceNames and voiceDescriptions through unchecked casts, so it must be in
    // range.
    jassert (index >= 0 && index < (int) voiceNames.size());
    // Sets selected from the parameter's current value before the first paint.
    attachment.sendInitialUpdate();
}

// The attachment goes before the component base, so no callback reaches a half-destroyed button.
ModeButton::~ModeButton() = default;

void ModeButton::modeAttachmentCallback (float newValue)
{
    // Rounding absorbs float error. A value of 1.9999 still selects the button with index 2.
    const auto nowSelected = (int) std::lround (newValue) == index;

    // Only the two buttons whose state changes repaint.
    if (nowSelected != selected)
    {
        selected = nowSelected;
        repaint();
    }
}

void ModeButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    // The value slot is empty, because a voice button has no number to show.
    infoListener.showInfo (voiceNames[(size_t) index], {},
                           juce::String (voiceDescriptions[(size_t) index]) + "\n" + usageHint);
    repaint();
}

void ModeButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    infoListener.clearInfo();
    repaint();
}

void ModeButton::mouseDown (const juce::MouseEvent&)
{
    // Sends nothing when this voice is already set; otherwise every button's callback
    // updates its own selection at once.
    attachment.setValueAsCompleteGesture ((float) index);
}

void ModeButton::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    // The 1.5 inset on each side keeps a 1.5-wide outline inside the bounds. The jmax keeps a very
    // small button from getting a negative box.
    const auto w = juce::jmax (0.0f, width - 3.0f);
    const auto h = juce::jmax (0.0f, height - 3.0f);
    const juce::Rectangle<float> box (1.5f, 1.5f, w, h);
    const auto corner = 0.22f * h;
    const auto outline = juce::jmax (0.05f * h, 1.5f);

    if (mini)
    {
        g.setColour (Palette::cream);
        g.fillRoundedRectangle (box, corner);
        g.setColour (Palette::ink.withAlpha (0.85f));
        g.drawRoundedRectangle (box, corner, outline);
    }

    if (selected)
    {
        g.setColour (Palette::accent);
        g.fillRoundedRectangle (box, corner);
        g.setColour (Palette::ink.withAlpha (0.9f));
        g.drawRoundedRectangle (box, corner, outline);
    }
    else if (hovered)
    {
        g.setColour (Palette::ink.withAlpha (0.12f));
        g.fillRoundedRectangle (box, corner);
    }

    g.setColour (selected ? Palette::ink : Palette::slate.darker (0.4f));

    // The margin is 7% of the width on each side. With w = 100 the name gets 86 units of width at
    // 0.36 of the box height, and shrinks if it is still wider.
    const auto margin = 0.07f * w;
    drawTextShrunkToFit (g, voiceNames[(size_t) index],
                         { 1.5f + margin, 1.5f, juce::jmax (0.0f, w - 2.0f * margin), h },
                         0.36f * h, true, juce::Justification::centred, 0.04f);
}
} // namespace Klammor::UI
