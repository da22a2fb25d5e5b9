/*
 * Draws the round information button and reports hover and clicks to its owner. Entering and
 * leaving call showInfo and clearInfo on the shared listener and flip the hover flag that paint
 * reads for the disc's colour. A release inside the bounds calls onClick when one is set.
 */
#include "editor/controls/AboutButton.h"

#include "editor/controls/FittedText.h"
#include "editor/controls/Palette.h"

namespace Klammor::UI
{
AboutButton::AboutButton (InfoListener& listener)
    : infoListener (listener)
{
}

AboutButton::~AboutButton() = default;

void AboutButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    infoListener.showInfo ("ABOUT", {}, "About KLAMMOR, quick tips and support links.\nClick to open");
    repaint();
}

void AboutButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    infoListener.clearInfo();
    repaint();
}

void AboutButton::mouseUp (const juce::MouseEvent& e)
{
    // The owner's action clears the help line itself when it opens the card.
    if (contains (e.getPosition().toFloat()) && onClick)
        onClick();
}

void AboutButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // The disc is inset by 2 pixels on each side, and jmax stops its size going negative on a
    // button under 4 pixels.
    const juce::Rectangle<float> disc (2.0f, 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f));

    g.setColour (hovered ? Palette::accent : Palette::ink.withAlpha (0.82f));
    g.fillEllipse (disc);

    g.setColour (Palette::cream);
    // The ring sits 6% of the disc's width inside it, with a stroke of at least 1 pixel: a
    // 40-pixel button gives a 36-pixel disc and t = 2.16.
    const auto t = 0.06f * disc.getWidth();
    const juce::Rectangle<float> ring (disc.getX() + t, disc.getY() + t,
                                       juce::jmax (0.0f, disc.getWidth() - 2.0f * t),
                                       juce::jmax (0.0f, disc.getHeight() - 2.0f * t));
    g.drawEllipse (ring, juce::jmax (t, 1.0f));

    drawTextShrunkToFit (g, "i", disc, 0.62f * disc.getHeight(), true, juce::Justification::centred, 0.0f);
}
} // namespace Klammor::UI
