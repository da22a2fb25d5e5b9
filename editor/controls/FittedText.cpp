/*
 * Draws one line of text into an area. The line is measured at the requested height, and if it is
 * wider than the area the font height is shrunk in proportion before drawing.
 */
#include "editor/controls/FittedText.h"

namespace Klammor::UI
{
void drawTextShrunkToFit (juce::Graphics& g,
                          const juce::String& text,
                          juce::Rectangle<float> area,
                          float height,
                          bool bold,
                          juce::Justification justification,
                          float extraKerning)
{
    if (text.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    juce::Font font (height, bold ? juce::Font::bold : juce::Font::plain);

    if (extraKerning > 0.0f)
        font = font.withExtraKerningFactor (extraKerning);

    // Measured with whitespace included, so spaces at either end take their room too.
    juce::GlyphArrangement glyphs;
    // The maximum width of 1e10 means the measured line is never cut short, so the full width is
    // known.
    glyphs.addCurtailedLineOfText (font, text, 0.0f, 0.0f, 1.0e10f, false);
    const auto measuredWidth = glyphs.getBoundingBox (0, -1, true).getWidth();

    // For example, height 20, area width 100 and measured width 150 give a new height of 100 × 20
    // / 150 ≈ 13.3. A zero measured width skips the division.
    if (measuredWidth > area.getWidth() && measuredWidth > 0.0f)
        font.setHeight (juce::jlimit (0.1f, 10000.0f, area.getWidth() * height / measuredWidth));

    g.setFont (font);
    // No ellipsis is added, so a line that still overflows after the 0.1 floor is drawn as it is.
    g.drawText (text, area, justification, false);
}
} // namespace Klammor::UI
