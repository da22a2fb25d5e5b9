#pragma once

#include <juce_graphics/juce_graphics.h>

namespace KlammorArt
{
/** Spray-can painting on top of juce::Graphics: every shape gets a soft overspray halo,
    a ring of loose speckles along its outline and, where asked, paint runs below it.
    All randomness comes from one seeded generator, so the pictures are reproducible.
*/
class SprayPaint
{
public:
    SprayPaint (juce::Graphics& g, juce::int64 seed);

    /** Fills the path like a can held close: crisp body, soft halo, speckled edge. */
    void fill (const juce::Path& shape, juce::Colour colour, float softness = 1.0f);

    /** Strokes a line of paint along the path, with the same halo and speckles. */
    void stroke (const juce::Path& line, juce::Colour colour, float thickness, float softness = 1.0f);

    /** Paint runs hanging from the lowest points of the shape's outline. */
    void drips (const juce::Path& shape, juce::Colour colour, int count, float maxLength, float width);

    /** Loose dots scattered with a Gaussian spread around a point. */
    void dust (juce::Point<float> centre, float spread, int count, juce::Colour colour, float maxDot);

    juce::Random& random()  { return rng; }

private:
    void halo (const juce::Path& shape, juce::Colour colour, float reach, bool filled);
    void speckleOutline (const juce::Path& shape, juce::Colour colour, float spread, float density);
    float gaussian();

    juce::Graphics& g;
    juce::Random rng;
};

/** Adds a fine noise to every pixel (grain of the wall and of sprayed paint). */
void addGrain (juce::Image& image, juce::Rectangle<int> area, float amount, juce::int64 seed);
} // namespace KlammorArt
