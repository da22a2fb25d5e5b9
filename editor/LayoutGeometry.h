#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace Klammor::UI
{
/** The constant geometry of one editor layout.

    Every float is in design pixels of the layout (the full layout is designed at
    1600 x 1000, the size of its background picture; MINI at 960 x 400) and is scaled by
    the editor's width / baseWidth. The integer limits are editor pixels.

    The artwork generator paints the background picture from these same values, so the
    painted plates and rings sit exactly under the controls the editor places.
*/
struct LayoutGeometry
{
    float baseWidth;
    float baseHeight;

    std::array<float, 3> knobCentreX;       // drive, mix, output
    std::array<float, 3> knobCentreY;
    float knobDiameter;

    std::array<juce::Rectangle<float>, 4> modeButtonBounds;     // in voice order

    juce::Rectangle<float> titleBounds;
    juce::Rectangle<float> helpBounds;
    juce::Rectangle<float> layoutTagBounds;
    juce::Rectangle<float> updateTagBounds;

    float powerCentreX;
    float powerCentreY;
    float powerDiameter;

    float aboutCentreX;
    float aboutCentreY;
    float aboutDiameter;

    float captionY;
    float captionHeight;
    float captionWidth;

    int minWidth;
    int minHeight;
    int maxWidth;
    int maxHeight;
    int defaultWidth;

    /** The full layout, painted over the background picture. */
    static const LayoutGeometry& full();

    /** The compact MINI layout, drawn in code. */
    static const LayoutGeometry& mini();
};
} // namespace Klammor::UI
