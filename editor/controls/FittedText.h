#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Klammor::UI
{
/** Draws one line of text in the context's current colour, shrinking the font when the
    line is wider than the area.

    Only the width decides: the line is measured once at the wanted height, and when it is
    too wide the height is scaled by area width / measured width (kept within 0.1 to 10000).
    Leaves the context's font set to the font that was used. An empty text or an area
    without width or height draws nothing and leaves the context untouched.

    Nothing is cached: fonts and measurements are made anew on every call.
*/
void drawTextShrunkToFit (juce::Graphics& g,
                          const juce::String& text,
                          juce::Rectangle<float> area,
                          float height,
                          bool bold,
                          juce::Justification justification,
                          float extraKerning);
} // namespace Klammor::UI
