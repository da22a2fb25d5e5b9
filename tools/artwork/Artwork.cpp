#include "artwork/Artwork.h"
#include "artwork/SprayPaint.h"

namespace KlammorArt
{
namespace
{
// The artwork's paint pots: the interface's colours, plus the shades a can of each gives
// on a wall.
const juce::Colour wall       (0xffe8e3d5);
const juce::Colour wallShadow (0xffd8d1c0);
const juce::Colour ink        (0xff263238);
const juce::Colour slate      (0xff44606b);
const juce::Colour slateDeep  (0xff2c3d44);
const juce::Colour sage       (0xff9db39c);
const juce::Colour tileBlue   (0xff58788c);
const juce::Colour cream      (0xffefe9d4);
const juce::Colour coral      (0xffe9806a);

using Rect = juce::Rectangle<float>;
using Point = juce::Point<float>;

// The panel's checkered frame: tiles of 28 pixels from x 788 to 1572 and from y 104 down
// past the picture's lower edge.
constexpr float frameTile = 28.0f;
const Rect frameOuter (788.0f, 104.0f, 784.0f, 896.0f);

juce::Path polygon (std::initializer_list<Point> points, const juce::AffineTransform& t = {})
{
    juce::Path p;
    bool first = true;

    for (auto pt : points)
    {
        pt = pt.transformedBy (t);

        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);

        first = false;
    }

    p.closeSubPath();
    return p;
}

juce::Path roundedBox (Rect r, float corner, const juce::AffineTransform& t = {})
{
    juce::Path p;
    p.addRoundedRectangle (r, corner);
    p.applyTransform (t);
    return p;
}

juce::Path ellipse (Rect r, const juce::AffineTransform& t = {})
{
    juce::Path p;
    p.addEllipse (r);
    p.applyTransform (t);
    return p;
}

//==============================================================================
void paintWall (juce::Graphics& g, SprayPaint& spray)
{
    g.fillAll (wall);

    // Old weather stains: big, very faint blotches so the wall is not a flat fill.
    auto& rng = spray.random();

    for (int i = 0; i < 14; ++i)
    {
        const Point c (rng.nextFloat() * 800.0f, rng.nextFloat() * 1000.0f);
        const auto r = 90.0f + rng.nextFloat() * 220.0f;
        juce::ColourGradient stain (wallShadow.withAlpha (0.35f), c, wallShadow.withAlpha (0.0f), c.translated (r, 0.0f), true);
        g.setGradientFill (stain);
        g.fillEllipse (c.x - r, c.y - r, 2.0f * r, 2.0f * r);
    }

    // Faint courses of the concrete blocks under the paint.
    for (float y = 130.0f; y < 1000.0f; y += 150.0f)
    {
        g.setColour (wallShadow.withAlpha (0.55f));
        g.fillRect (0.0f, y, 800.0f, 2.0f);
        const auto offset = std::fmod (y, 300.0f) < 150.0f ? 0.0f : 150.0f;

        for (float x = offset + 60.0f; x < 800.0f; x += 300.0f)
            g.fillRect (x, y - 150.0f, 2.0f, 150.0f);
    }

    // A shadow where the panel stands off the wall.
    juce::ColourGradient shade (ink.withAlpha (0.28f), frameOuter.getX(), 0.0f,
                                ink.withAlpha (0.0f), frameOuter.getX() - 46.0f, 0.0f, false);
    g.setGradientFill (shade);
    g.fillRect (frameOuter.getX() - 46.0f, frameOuter.getY() + 18.0f, 46.0f, 1000.0f);
}

//==============================================================================
// The megaphone is drawn in its own frame: x runs along its axis from the back of the
// housing towards the bell, y across it. `toWall` tilts it upwards and puts it in place.
void paintMegaphone (juce::Graphics&, SprayPaint& spray, const juce::AffineTransform& toWall)
{
    const auto& t = toWall;

    // A sage burst behind the figure ties hand and horn into one sign on the wall.
    spray.fill (ellipse ({ -60, -260, 520, 520 }, t), sage.withAlpha (0.55f), 3.0f);

    // Pistol grip and trigger under the housing.
    const auto grip = polygon ({ { 38, 40 }, { 100, 40 }, { 86, 210 }, { 24, 210 } }, t);
    spray.fill (grip, ink);
    spray.fill (roundedBox ({ 100, 56, 22, 52 }, 9, t), coral);

    // Housing, with the mouthpiece grille at its back.
    const auto housing = roundedBox ({ 0, -56, 130, 112 }, 22, t);
    spray.fill (housing, slate);
    spray.fill (roundedBox ({ 0, 8, 130, 48 }, 18, t), slateDeep.withAlpha (0.8f), 0.4f);
    spray.fill (roundedBox ({ -46, -40, 56, 80 }, 14, t), ink);

    for (int i = 0; i < 4; ++i)
        spray.fill (roundedBox ({ -38.0f + 11.0f * (float) i, -26, 5, 52 }, 2.5f, t), slate.brighter (0.3f), 0.3f);

    // The cone: cream with its lower flank in shadow, a coral band near the bell.
    const auto cone = polygon ({ { 118, -50 }, { 410, -172 }, { 410, 172 }, { 118, 50 } }, t);
    spray.fill (cone, cream);
    spray.fill (polygon ({ { 118, 14 }, { 410, 48 }, { 410, 172 }, { 118, 50 } }, t), wallShadow.darker (0.15f), 0.5f);
    spray.fill (polygon ({ { 300, -126 }, { 340, -143 }, { 340, 143 }, { 300, 126 } }, t), coral);
    spray.stroke (cone, ink, 9.0f);

    // The bell's mouth, seen from the side: a coral rim round the dark throat.
    spray.fill (ellipse ({ 384, -180, 64, 360 }, t), coral);
    spray.fill (ellipse ({ 396, -160, 42, 320 }, t), slateDeep);
    spray.stroke (ellipse ({ 384, -180, 64, 360 }, t), ink, 8.0f);

    // Highlight along the cone's upper flank.
    juce::Path shine;
    shine.startNewSubPath (Point (150, -42).transformedBy (t));
    shine.lineTo (Point (370, -136).transformedBy (t));
    spray.stroke (shine, juce::Colours::white.withAlpha (0.75f), 8.0f, 0.5f);
}

// The fist round the grip and the forearm reaching in from the picture's lower edge: a
// cartoon hand in skin tone with ink keylines, a sage sleeve with a blue cuff.
void paintHand (juce::Graphics&, SprayPaint& spray, const juce::AffineTransform& t)
{
    const juce::Colour skin (0xffe9b89c);
    const auto keyline = [&spray] (const juce::Path& p, float width) { spray.stroke (p, ink, width, 0.35f); };

    // Forearm and sleeve run down and to the left, out of the picture.
    const auto wristBack  = Point (6, 176).transformedBy (t);
    const auto wristFront = Point (92, 184).transformedBy (t);
    const auto arm = polygon ({ wristBack, wristFront, wristFront + Point (-60, 150), wristBack + Point (-90, 140) });
    spray.fill (arm, skin);
    keyline (arm, 6.0f);

    const auto cuffTop = 0.42f;
    const auto lerp = [] (Point a, Point b, float f) { return a + (b - a) * f; };
    const auto sleeveBack  = lerp (wristBack,  wristBack + Point (-90, 140), cuffTop);
    const auto sleeveFront = lerp (wristFront, wristFront + Point (-60, 150), cuffTop);
    const auto sleeve = polygon ({ sleeveBack + Point (-8, 0), sleeveFront + Point (10, -4),
                                   sleeveFront + Point (-150, 420), sleeveBack + Point (-220, 420) });
    spray.fill (sleeve, sage.darker (0.08f));
    spray.fill (polygon ({ sleeveBack + Point (-8, 0), sleeveFront + Point (10, -4),
                           sleeveFront + Point (4, 28), sleeveBack + Point (-18, 30) }), tileBlue);
    keyline (sleeve, 7.0f);

    for (int i = 0; i < 3; ++i)
    {
        juce::Path fold;
        const auto f = (float) i;
        fold.startNewSubPath (sleeveBack + Point (-30.0f - 18.0f * f, 80.0f + 56.0f * f));
        fold.lineTo (sleeveBack + Point (40.0f - 14.0f * f, 62.0f + 60.0f * f));
        spray.stroke (fold, ink.withAlpha (0.55f), 5.0f, 0.4f);
    }

    // Back of the hand over the grip.
    const auto palm = roundedBox ({ -4, 50, 92, 136 }, 34, t);
    spray.fill (palm, skin);
    keyline (palm, 7.0f);

    // Four fingers curled round the front of the grip, the lowest drawn last.
    for (int i = 0; i < 4; ++i)
    {
        const auto y = 60.0f + 31.0f * (float) i;
        const auto finger = roundedBox ({ 44, y, 92.0f - 6.0f * (float) i, 36 }, 18, t);
        spray.fill (finger, skin, 0.6f);
        keyline (finger, 6.0f);

        juce::Path knuckle;
        knuckle.startNewSubPath (Point (92, y + 10.0f).transformedBy (t));
        knuckle.lineTo (Point (92, y + 26.0f).transformedBy (t));
        spray.stroke (knuckle, ink.withAlpha (0.6f), 4.0f, 0.3f);
    }

    // The thumb, laid over the top of the grip towards the trigger, nail showing.
    const auto thumb = roundedBox ({ 4, 30, 108, 34 }, 17, t);
    spray.fill (thumb, skin, 0.6f);
    keyline (thumb, 6.0f);
    spray.fill (roundedBox ({ 82, 36, 22, 18 }, 7, t), cream, 0.3f);
}

// Jagged bolts shouting out of the bell, fanning towards the panel.
void paintBolts (juce::Graphics&, SprayPaint& spray, Point mouth, float axisAngle)
{
    struct Bolt { float angle, length, width; juce::Colour colour; };
    const Bolt bolts[] = { { -0.56f, 215.0f, 74.0f, coral },
                           { -0.02f, 235.0f, 84.0f, cream },
                           {  0.52f, 190.0f, 70.0f, coral } };

    for (const auto& b : bolts)
    {
        const auto a = axisAngle + b.angle;
        const Point along (std::cos (a), std::sin (a));
        const Point across (-along.y, along.x);
        const auto at = [&] (float f, float side) { return mouth + along * (56.0f + b.length * f) + across * (b.width * side); };

        // A lightning flash: a broad head, two jags, a sharp tip.
        const auto bolt = polygon ({ at (0.00f, -0.50f), at (0.46f, -0.30f), at (0.40f, -0.02f), at (1.00f, 0.06f),
                                     at (0.56f,  0.34f), at (0.62f,  0.06f), at (0.02f,  0.50f) });
        spray.fill (bolt.createPathWithRoundedCorners (3.0f), b.colour);
        spray.stroke (bolt.createPathWithRoundedCorners (3.0f), ink, 6.0f, 0.6f);
    }

    // Short sound dashes between the bolts.
    for (const auto a : { -0.29f, 0.25f })
    {
        const auto angle = axisAngle + a;
        const Point along (std::cos (angle), std::sin (angle));
        juce::Path dash;
        dash.startNewSubPath (mouth + along * 70.0f);
        dash.lineTo (mouth + along * 118.0f);
        spray.stroke (dash, ink.withAlpha (0.85f), 8.0f, 0.6f);
    }
}

//==============================================================================
// The product's name stencilled low on the wall, with a coral shadow.
void paintName (juce::Graphics&, SprayPaint& spray)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (juce::Font (118.0f, juce::Font::bold).withExtraKerningFactor (0.04f), "KLAMMOR", 0.0f, 0.0f);
    juce::Path word;
    glyphs.createPath (word);

    const auto box = word.getBounds();
    const Rect target (300.0f, 826.0f, 456.0f, 124.0f);
    const auto fit = juce::AffineTransform::translation (-box.getCentreX(), -box.getCentreY())
                         .scaled (target.getWidth() / box.getWidth())
                         .rotated (-0.05f)
                         .translated (target.getCentreX(), target.getCentreY());
    word.applyTransform (fit);

    spray.fill (word, coral.withAlpha (0.9f), 1.2f);
    word.applyTransform (juce::AffineTransform::translation (-7.0f, -6.0f));
    spray.fill (word, ink, 0.8f);
    spray.drips (word, ink, 4, 34.0f, 4.0f);
}

//==============================================================================
void paintPanel (juce::Graphics& g, SprayPaint& spray, const Klammor::UI::LayoutGeometry& layout)
{
    // Checkered frame of sage and blue tiles, then the dark slate panel inside it.
    const auto columns = juce::roundToInt (frameOuter.getWidth() / frameTile);
    const auto rows = juce::roundToInt (frameOuter.getHeight() / frameTile) + 1;
    auto& rng = spray.random();

    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < columns; ++c)
        {
            const Rect tile (frameOuter.getX() + frameTile * (float) c, frameOuter.getY() + frameTile * (float) r, frameTile, frameTile);
            const auto jitter = (rng.nextFloat() - 0.5f) * 0.08f;
            const auto base = (c + r) % 2 == 0 ? sage : tileBlue;
            g.setColour (jitter > 0 ? base.brighter (jitter) : base.darker (-jitter));
            g.fillRect (tile);
        }
    }

    const auto inner = frameOuter.reduced (frameTile, 0.0f).withTrimmedTop (frameTile);
    juce::ColourGradient panelFill (slate.darker (0.45f), inner.getX(), inner.getY(),
                                    slateDeep.darker (0.35f), inner.getX(), inner.getBottom(), false);
    g.setGradientFill (panelFill);
    g.fillRect (inner);

    // A soft inner shadow where the frame meets the panel.
    for (int i = 0; i < 10; ++i)
    {
        g.setColour (juce::Colours::black.withAlpha (0.035f));
        g.drawRect (inner.withTrimmedBottom (-20.0f).reduced ((float) i * 2.0f), 2.0f);
    }

    g.setColour (ink.withAlpha (0.85f));
    g.drawRect (frameOuter.withTrimmedBottom (-10.0f), 3.0f);
    g.drawRect (inner.withTrimmedBottom (-10.0f), 3.0f);

    // Light bar behind the title box.
    const auto title = layout.titleBounds;
    spray.fill (roundedBox (title, title.getHeight() * 0.22f), cream, 0.8f);

    // The panel between the title bar and the voice plates stays bare: whatever is
    // painted on a panel reads as part of the instrument, and a picture that looks like a
    // meter, a lamp or a dial that never moves makes the plug-in look broken.
    const auto powerRadius = layout.powerDiameter * 0.5f;

    // Round light button behind the power button.
    const Rect power (layout.powerCentreX - powerRadius, layout.powerCentreY - powerRadius,
                      layout.powerDiameter, layout.powerDiameter);
    spray.fill (ellipse (power.expanded (6.0f)), ink.withAlpha (0.6f), 0.6f);
    spray.fill (ellipse (power), cream, 0.8f);

    // Four light plates behind the voice buttons.
    for (const auto& b : layout.modeButtonBounds)
    {
        const auto plate = roundedBox (b.reduced (1.5f), (b.getHeight() - 3.0f) * 0.22f);
        spray.fill (roundedBox (b.reduced (1.5f).translated (0.0f, 5.0f), (b.getHeight() - 3.0f) * 0.22f), ink.withAlpha (0.5f), 0.5f);
        spray.fill (plate, cream, 0.8f);
    }

    // Three light rings around the knobs, even all the way round: an arc over part of
    // the travel, or marks at its ends, would read as a value display that never moves.
    for (int i = 0; i < 3; ++i)
    {
        const Point centre (layout.knobCentreX[(size_t) i], layout.knobCentreY[(size_t) i]);
        const auto r = layout.knobDiameter * 0.5f - 6.0f;

        juce::Path ring;
        ring.addCentredArc (centre.x, centre.y, r, r, 0.0f, 0.0f, juce::MathConstants<float>::twoPi, true);
        spray.stroke (ring, cream, 8.0f, 0.6f);
    }

    // Dust drifting over the panel from the spraying.
    for (int i = 0; i < 5; ++i)
        spray.dust ({ inner.getX() + rng.nextFloat() * inner.getWidth(), inner.getY() + rng.nextFloat() * inner.getHeight() },
                    60.0f, 120, cream.withAlpha (0.25f), 0.9f);
}
} // namespace

//==============================================================================
juce::Image paintBackground (const Klammor::UI::LayoutGeometry& layout)
{
    const auto width = juce::roundToInt (layout.baseWidth);
    const auto height = juce::roundToInt (layout.baseHeight);
    juce::Image image (juce::Image::RGB, width, height, true);

    {
        juce::Graphics g (image);
        SprayPaint spray (g, 20240301);

        paintWall (g, spray);

        // The megaphone points up and to the right, about 12 degrees above the horizon.
        const auto axisAngle = -0.21f;
        const auto toWall = juce::AffineTransform::rotation (axisAngle).translated (110.0f, 560.0f);

        paintMegaphone (g, spray, toWall);
        paintHand (g, spray, toWall);
        paintBolts (g, spray, Point (416.0f, 0.0f).transformedBy (toWall), axisAngle);
        paintName (g, spray);

        paintPanel (g, spray, layout);
    }

    addGrain (image, image.getBounds(), 0.035f, 7);
    return image;
}

//==============================================================================
juce::Image paintKnob()
{
    constexpr int size = 512;
    constexpr float centre = size * 0.5f;
    constexpr float radius = centre - 4.0f;
    constexpr float rimWidth = 30.0f;

    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Random rng (512);

    // Brushed face: each radius gets its own slightly lighter or darker grey-sage, which
    // reads as concentric brushing, and a broad sheen across two opposite quadrants.
    std::vector<float> brush ((size_t) size, 0.0f);

    for (auto& b : brush)
        b = (rng.nextFloat() - 0.5f) * 0.10f;

    for (size_t i = 1; i < brush.size(); ++i)
        brush[i] = 0.55f * brush[i] + 0.45f * brush[i - 1];

    const juce::Colour face (0xff8e9d92);

    {
        juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < size; ++y)
        {
            for (int x = 0; x < size; ++x)
            {
                const auto dx = (float) x + 0.5f - centre;
                const auto dy = (float) y + 0.5f - centre;
                const auto r = std::sqrt (dx * dx + dy * dy);

                if (r > radius + 1.0f)
                    continue;

                const auto angle = std::atan2 (dy, dx);
                const auto sheen = 0.10f * std::cos (2.0f * (angle + 0.8f)) + 0.04f * std::cos (6.0f * angle);
                const auto fine = (rng.nextFloat() - 0.5f) * 0.025f;
                const auto light = brush[(size_t) juce::jlimit (0, size - 1, (int) r)] + sheen + fine - 0.10f * (r / radius);

                auto c = light >= 0.0f ? face.brighter (light * 2.0f) : face.darker (-light * 2.0f);
                const auto coverage = juce::jlimit (0.0f, 1.0f, radius - r + 0.5f);
                data.setPixelColour (x, y, c.withAlpha (coverage));
            }
        }
    }

    juce::Graphics g (image);
    const juce::Rectangle<float> disc (centre - radius, centre - radius, 2.0f * radius, 2.0f * radius);

    // Cream rim with a fine dark edge on each side, and a shadow cast onto the face.
    const auto rimCentre = disc.reduced (rimWidth * 0.5f);
    juce::ColourGradient innerShade (juce::Colours::black.withAlpha (0.35f), centre, centre - radius + rimWidth,
                                     juce::Colours::black.withAlpha (0.0f), centre, centre - radius + rimWidth + 26.0f, false);
    g.setColour (juce::Colours::black.withAlpha (0.22f));
    g.drawEllipse (disc.reduced (rimWidth + 4.0f), 8.0f);
    g.setColour (juce::Colour (0xffefe9d4));
    g.drawEllipse (rimCentre, rimWidth);
    juce::ColourGradient rimLight (juce::Colours::white.withAlpha (0.45f), centre, centre - radius,
                                   juce::Colours::black.withAlpha (0.18f), centre, centre + radius, false);
    g.setGradientFill (rimLight);
    g.drawEllipse (rimCentre, rimWidth);
    g.setColour (juce::Colour (0xff263238).withAlpha (0.7f));
    g.drawEllipse (disc.reduced (rimWidth), 3.0f);
    g.drawEllipse (disc.reduced (1.5f), 3.0f);

    // Grip notches round the rim.
    for (int i = 0; i < 36; ++i)
    {
        const auto a = juce::MathConstants<float>::twoPi * (float) i / 36.0f;
        const juce::Point<float> dir (std::sin (a), -std::cos (a));
        g.setColour (juce::Colour (0xff263238).withAlpha (0.18f));
        g.drawLine ({ juce::Point<float> (centre, centre) + dir * (radius - rimWidth + 6.0f),
                      juce::Point<float> (centre, centre) + dir * (radius - 6.0f) }, 3.0f);
    }

    // The coral pointer, from the centre straight up to the rim, with a dark keyline so it
    // stays readable on the light rim.
    juce::Path pointer;
    pointer.startNewSubPath (centre, centre);
    pointer.lineTo (centre, centre - radius + 16.0f);
    g.setColour (juce::Colour (0xff263238).withAlpha (0.8f));
    g.strokePath (pointer, juce::PathStrokeType (34.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (juce::Colour (0xffe9806a));
    g.strokePath (pointer, juce::PathStrokeType (24.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Centre cap.
    g.setColour (juce::Colour (0xff263238));
    g.fillEllipse (centre - 30.0f, centre - 30.0f, 60.0f, 60.0f);
    g.setColour (juce::Colour (0xffe9806a));
    g.fillEllipse (centre - 20.0f, centre - 20.0f, 40.0f, 40.0f);

    return image;
}
} // namespace KlammorArt
