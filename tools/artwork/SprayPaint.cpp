/*
 * Paints shapes onto the wrapped graphics context so they look sprayed onto a wall. Each method
 * takes its randomness from one shared generator seeded in the constructor, so the same seed and
 * the same order of calls paint the same picture. `fill` lays a faint halo, then the solid shape,
 * then specks scattered along its outline. `stroke` turns a line into an outline and fills that,
 * while `drips` and `dust` add runs and loose dots. `addGrain` works on a finished image with its
 * own generator.
 */
#include "artwork/SprayPaint.h"

namespace KlammorArt
{
SprayPaint::SprayPaint (juce::Graphics& context, juce::int64 seed)
    : g (context), rng (seed)
{
}

float SprayPaint::gaussian()
{
    // Box-Muller; good enough for scattering paint.
    const auto u1 = juce::jmax (1.0e-6f, rng.nextFloat());
    const auto u2 = rng.nextFloat();
    // The first draw is floored at 1e-6 so the log never sees zero, which caps the result's
    // magnitude at about 5.26.
    return std::sqrt (-2.0f * std::log (u1)) * std::cos (juce::MathConstants<float>::twoPi * u2);
}

void SprayPaint::halo (const juce::Path& shape, juce::Colour colour, float reach, bool filled)
{
    // Widening strokes of very thin paint build up a soft falloff around the shape.
    constexpr int layers = 6;

    // Widest stroke first, each only 4.5% of the colour's alpha; points near the edge lie under
    // every layer, so paint builds up there. With reach 9 the widths run 18, 15, 12, 9, 6, 3.
    for (int i = layers; i >= 1; --i)
    {
        const auto width = reach * (float) i / (float) layers * 2.0f;
        g.setColour (colour.withMultipliedAlpha (0.045f));
        g.strokePath (shape, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // A 5% wash inside, so the halo does not leave the interior untouched.
    if (filled)
    {
        g.setColour (colour.withMultipliedAlpha (0.05f));
        g.fillPath (shape);
    }
}

void SprayPaint::speckleOutline (const juce::Path& shape, juce::Colour colour, float spread, float density)
{
    juce::PathFlatteningIterator it (shape, {}, 0.5f);

    while (it.next())
    {
        const juce::Line<float> segment (it.x1, it.y1, it.x2, it.y2);
        // The speck count grows with segment length: at density 0.55, a 100-pixel segment gets 55
        // specks, and density 0 gives none.
        const auto count = juce::roundToInt (segment.getLength() * density);

        for (int i = 0; i < count; ++i)
        {
            const auto p = segment.getPointAlongLine (rng.nextFloat() * segment.getLength());
            const auto offset = juce::Point<float> (gaussian(), gaussian()) * spread;
            const auto r = 0.35f + rng.nextFloat() * 1.1f;
            g.setColour (colour.withMultipliedAlpha (0.25f + 0.6f * rng.nextFloat()));
            g.fillEllipse (p.x + offset.x - r, p.y + offset.y - r, 2.0f * r, 2.0f * r);
        }
    }
}

// Softness scales halo reach, speck spread and speck density together; softness 1 gives reach 9,
// spread 3.5 and density 0.55.
void SprayPaint::fill (const juce::Path& shape, juce::Colour colour, float softness)
{
    halo (shape, colour, 9.0f * softness, true);
    g.setColour (colour);
    g.fillPath (shape);
    speckleOutline (shape, colour, 3.5f * softness, 0.55f * softness);
}

// The stroke's rounded outline goes through `fill`, so lines get the same halo and specks as
// areas.
void SprayPaint::stroke (const juce::Path& line, juce::Colour colour, float thickness, float softness)
{
    juce::Path outline;
    juce::PathStrokeType (thickness, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
        .createStrokedPath (outline, line);
    fill (outline, colour, softness);
}

void SprayPaint::drips (const juce::Path& shape, juce::Colour colour, int count, float maxLength, float width)
{
    const auto bounds = shape.getBounds();

    // Tries are capped at 60 per wanted drip, so a shape whose columns never hit the outline
    // cannot loop forever; a count of 4 allows 240 tries.
    for (int made = 0, tries = 0; made < count && tries < count * 60; ++tries)
    {
        // Find the lowest point of the outline at a random x: paint gathers there and runs.
        const auto x = bounds.getX() + bounds.getWidth() * (0.08f + 0.84f * rng.nextFloat());
        auto y = bounds.getBottom();

        // x lies within the middle 84% of the bounds; this walks up one pixel at a time to the
        // shape's lowest covered point, and a column with none is skipped.
        while (y > bounds.getY() && ! shape.contains (x, y - 1.0f))
            y -= 1.0f;

        if (y <= bounds.getY())
            continue;

        const auto length = maxLength * (0.3f + 0.7f * rng.nextFloat());
        const auto w = width * (0.6f + 0.5f * rng.nextFloat());

        // A run is widest where it leaves the shape and thins out towards its bead.
        const auto drift = gaussian() * 0.8f;
        juce::Path run;
        // Starting 3 pixels above the found point tucks the run into the shape, leaving no gap at
        // the join.
        run.startNewSubPath (x - w, y - 3.0f);
        run.quadraticTo (x - w * 0.4f, y + length * 0.2f, x - w * 0.38f + drift, y + length);
        run.lineTo (x + w * 0.38f + drift, y + length);
        run.quadraticTo (x + w * 0.4f, y + length * 0.2f, x + w, y - 3.0f);
        run.closeSubPath();
        g.setColour (colour.withMultipliedAlpha (0.92f));
        g.fillPath (run);
        const auto bead = w * 0.6f;
        g.fillEllipse (x + drift - bead, y + length - bead * 0.8f, bead * 2.0f, bead * 2.3f);
        ++made;
    }
}

void SprayPaint::dust (juce::Point<float> centre, float spread, int count, juce::Colour colour, float maxDot)
{
    for (int i = 0; i < count; ++i)
    {
        const auto p = centre + juce::Point<float> (gaussian(), gaussian()) * spread;
        const auto r = 0.3f + rng.nextFloat() * maxDot;
        g.setColour (colour.withMultipliedAlpha (0.2f + 0.6f * rng.nextFloat()));
        g.fillEllipse (p.x - r, p.y - r, 2.0f * r, 2.0f * r);
    }
}

void addGrain (juce::Image& image, juce::Rectangle<int> area, float amount, juce::int64 seed)
{
    juce::Random rng (seed);
    area = area.getIntersection (image.getBounds());
    juce::Image::BitmapData data (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                  juce::Image::BitmapData::readWrite);

    for (int y = 0; y < data.height; ++y)
    {
        for (int x = 0; x < data.width; ++x)
        {
            const auto c = data.getPixelColour (x, y);

            if (c.getAlpha() == 0)
                continue;

            // Mostly fine noise, with an occasional darker fleck like grit in the plaster.
            auto n = (rng.nextFloat() - 0.5f) * amount;

            // With amount 0.035, noise shifts each channel by up to about 4.5 levels, and roughly
            // one pixel in 400 drops about 14 more.
            if (rng.nextInt (400) == 0)
                n -= amount * 1.6f;

            // Each channel is clamped to 0..255, and alpha is kept as it was.
            const auto shift = [n] (juce::uint8 v) { return (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) v + n * 255.0f)); };
            data.setPixelColour (x, y, juce::Colour (shift (c.getRed()), shift (c.getGreen()), shift (c.getBlue()), c.getAlpha()));
        }
    }
}
} // namespace KlammorArt
