#include "editor/controls/PowerButton.h"

#include "editor/controls/Palette.h"

namespace Klammor::UI
{
PowerButton::PowerButton (juce::RangedAudioParameter& powerParameter, InfoListener& listener)
    : infoListener (listener),
      attachment (powerParameter, [this] (float v) { powerAttachmentCallback (v); }, nullptr)
{
    attachment.sendInitialUpdate();
}

// The attachment goes before the component base, so no callback reaches a half-destroyed button.
PowerButton::~PowerButton() = default;

void PowerButton::powerAttachmentCallback (float newValue)
{
    isOn = newValue > 0.5f;
    repaint();
}

void PowerButton::reportInfo()
{
    infoListener.showInfo (juce::String ("POWER  ") + (isOn ? "ON" : "OFF"), {},
                           "Effect on/off. Off = clean signal, no clicks.\nClick to toggle");
}

void PowerButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    reportInfo();
    repaint();
}

void PowerButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    infoListener.clearInfo();
    repaint();
}

void PowerButton::mouseDown (const juce::MouseEvent&)
{
    // Set on the message thread, the value reaches powerAttachmentCallback before this
    // call returns, so isOn already holds the new state for the help title.
    attachment.setValueAsCompleteGesture (isOn ? 0.0f : 1.0f);
    reportInfo();
}

void PowerButton::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto cx = 0.5f * w;
    const auto cy = 0.5f * h;
    const auto r = 0.5f * juce::jmin (w, h);

    const auto disc = [cx, cy] (float k) { return juce::Rectangle<float> (cx - k, cy - k, 2.0f * k, 2.0f * k); };

    if (mini)
    {
        g.setColour (Palette::cream.darker (0.12f));
        g.fillEllipse (disc (0.8f * r));
        g.setColour (Palette::ink.withAlpha (0.85f));
        g.drawEllipse (disc (0.8f * r), 0.07f * r);
    }

    if (isOn)
    {
        g.setColour (Palette::accent.withAlpha (0.28f));
        g.fillEllipse (disc (0.9f * r));
        g.setColour (Palette::accent.withAlpha (0.9f));
        g.drawEllipse (disc (0.88f * r), 0.09f * r);
    }
    else if (hovered)
    {
        g.setColour (Palette::ink.withAlpha (0.12f));
        g.fillEllipse (disc (0.9f * r));
    }

    // The power symbol: an arc open at the top, and a bar dropping into the gap.
    const auto symbolRadius = 0.42f * r;
    const auto sy = cy - 0.13f * r;

    juce::Path symbol;
    symbol.addCentredArc (cx, sy, symbolRadius, symbolRadius, 0.0f,
                          0.65f, juce::MathConstants<float>::twoPi - 0.65f, true);
    symbol.startNewSubPath (cx, sy - 1.25f * symbolRadius);
    symbol.lineTo (cx, sy - 0.15f * symbolRadius);

    g.setColour (isOn ? Palette::accent.darker (0.15f) : Palette::ink.withAlpha (0.6f));
    g.strokePath (symbol, juce::PathStrokeType (0.13f * r, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}
} // namespace Klammor::UI
