/*
 * Supplies the two fixed layout tables as function-local statics, each built once on first use and
 * returned by reference. The braced values fill the struct's fields in declaration order: the base
 * size, then the knob, voice-button, box, power, about and caption values, then the five pixel
 * limits. Each layout's limits keep its aspect ratio: 640/400 and 1000/625 equal 1600/1000 = 1.6,
 * and MINI's 360/150 and 720/300 equal 960/400 = 2.4.
 */
#include "editor/LayoutGeometry.h"

namespace Klammor::UI
{
const LayoutGeometry& LayoutGeometry::full()
{
    // At the default width of 1000 the scale is 1000/1600 = 0.625, so a 184-pixel knob is drawn
    // 115 pixels wide.
    static const LayoutGeometry geometry
    {
        1600.0f, 1000.0f,
        { 981.5f, 1179.0f, 1374.5f },
        { 682.5f, 681.5f, 680.0f },
        184.0f,
        { juce::Rectangle<float> (902.0f,  479.0f, 125.0f, 78.0f),
          juce::Rectangle<float> (1046.0f, 479.0f, 125.0f, 78.0f),
          juce::Rectangle<float> (1190.0f, 479.0f, 125.0f, 78.0f),
          juce::Rectangle<float> (1333.0f, 479.0f, 125.0f, 78.0f) },
        { 951.0f, 173.0f, 451.0f, 79.0f },
        { 830.0f, 914.0f, 700.0f, 72.0f },
        { 100.0f, 44.0f, 104.0f, 36.0f },
        { 214.0f, 44.0f, 150.0f, 36.0f },
        1410.0f, 344.0f, 124.0f,
        62.0f, 62.0f, 56.0f,
        779.0f, 42.0f, 190.0f,
        640, 400, 1000, 625, 800
    };

    return geometry;
}

const LayoutGeometry& LayoutGeometry::mini()
{
    // The voice buttons form a two-by-two grid, filled row by row.
    static const LayoutGeometry geometry
    {
        960.0f, 400.0f,
        { 545.0f, 700.0f, 855.0f },
        { 200.0f, 200.0f, 200.0f },
        130.0f,
        { juce::Rectangle<float> (190.0f, 128.0f, 112.0f, 54.0f),
          juce::Rectangle<float> (314.0f, 128.0f, 112.0f, 54.0f),
          juce::Rectangle<float> (190.0f, 194.0f, 112.0f, 54.0f),
          juce::Rectangle<float> (314.0f, 194.0f, 112.0f, 54.0f) },
        { 60.0f, 40.0f, 400.0f, 56.0f },
        { 60.0f, 318.0f, 840.0f, 54.0f },
        { 770.0f, 48.0f, 100.0f, 40.0f },
        { 612.0f, 48.0f, 148.0f, 40.0f },
        110.0f, 190.0f, 100.0f,
        905.0f, 68.0f, 50.0f,
        270.0f, 34.0f, 140.0f,
        360, 150, 720, 300, 480
    };

    return geometry;
}
} // namespace Klammor::UI
