/*
 * A pill-shaped label that puts its title, value and help on the help line while hovered. It runs
 * onClick when a press is released inside it. The pill is drawn lit when hovered or highlighted.
 */
#include "editor/controls/TagButton.h"

#include "editor/controls/FittedText.h"
#include "editor/controls/Palette.h"

namespace Klammor::UI
{
TagButton::TagButton (InfoListener& listener)
    : infoListener (listener)
{
}

TagButton::~TagButton() = default;

void TagButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    infoListener.showInfo (title, value, help + "\n" + hint);
    repaint();
}

void TagButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    infoListener.clearInfo();
    repaint();
}

void TagButton::mouseUp (const juce::MouseEvent& e)
{
    // A release outside the pill cancels the click. A missing handler leaves the help line
    // untouched.
    if (! contains (e.getPosition().toFloat()) || ! onClick)
        return;

    // Cleared before the action, which may swap the whole layout under the pointer.
    infoListener.clearInfo();
    onClick();
}

void TagButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> pill (1.5f, 1.5f, juce::jmax (0.0f, w - 3.0f), juce::jmax (0.0f, h - 3.0f));
    // Hover and highlight share the same accent fill, with the label drawn in ink.
    const auto lit = hovered || highlighted;

    g.setColour (lit ? Palette::accent : Palette::ink.withAlpha (0.82f));
    g.fillRoundedRectangle (pill, 0.3f * pill.getHeight());

    g.setColour (lit ? Palette::ink : Palette::cream);
    // The label is inset by 8% of the pill's width on each side and aims for 0.55 of its height.
    drawTextShrunkToFit (g, label, pill.reduced (0.08f * pill.getWidth(), 0.0f),
                         0.55f * pill.getHeight(), true, juce::Justification::centred, 0.08f);
}
} // namespace Klammor::UI
