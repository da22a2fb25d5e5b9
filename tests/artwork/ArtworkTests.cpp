// The editor's background picture, both as the module embeds it and as the generator
// paints it now: the panel shows only the plates and rings under the controls, so nothing
// on it looks like a meter or a lamp that never moves.

#include "artwork/Artwork.h"
#include "editor/LayoutGeometry.h"

#include <BinaryData.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using Klammor::UI::LayoutGeometry;

juce::Image embeddedBackground()
{
    return juce::ImageFileFormat::loadFrom (BinaryData::bg_jpg, (size_t) BinaryData::bg_jpgSize);
}

juce::Image generatedBackground()
{
    return KlammorArt::paintBackground (LayoutGeometry::full());
}

struct PictureCase
{
    const char* name;
    juce::Image (*make)();
};

class BackgroundPicture : public ::testing::TestWithParam<PictureCase>
{
protected:
    static float luminance (juce::Colour c)
    {
        return 0.299f * (float) c.getRed() + 0.587f * (float) c.getGreen() + 0.114f * (float) c.getBlue();
    }

    static float standardDeviation (const std::vector<float>& values)
    {
        double sum = 0.0, squares = 0.0;

        for (auto v : values)
        {
            sum += v;
            squares += (double) v * v;
        }

        const auto n = (double) values.size();
        const auto mean = sum / n;
        return (float) std::sqrt (juce::jmax (0.0, squares / n - mean * mean));
    }

    /** The bare stretch of panel between the title bar and the voice plates, left of the
        power button's plate, kept clear of the plates' overspray.
    */
    static juce::Rectangle<int> bandBetweenTitleAndVoices (const LayoutGeometry& layout)
    {
        constexpr float clearance = 24.0f;
        const auto left = layout.titleBounds.getX();
        const auto right = layout.powerCentreX - layout.powerDiameter * 0.5f - clearance;
        const auto top = layout.titleBounds.getBottom() + clearance;
        const auto bottom = layout.modeButtonBounds[0].getY() - clearance;
        return juce::Rectangle<float>::leftTopRightBottom (left, top, right, bottom).toNearestInt();
    }
};

TEST_P (BackgroundPicture, HasTheFullLayoutsDesignSize)
{
    const auto picture = GetParam().make();
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 1600);
    EXPECT_EQ (picture.getHeight(), 1000);
}

TEST_P (BackgroundPicture, PanelBetweenTitleAndVoicesIsPlainSurface)
{
    const auto picture = GetParam().make();
    ASSERT_TRUE (picture.isValid());

    const auto band = bandBetweenTitleAndVoices (LayoutGeometry::full());
    ASSERT_GT (band.getWidth(), 200);
    ASSERT_GT (band.getHeight(), 100);

    // Grain and a little spray dust are the panel's finish; bars, lamps or scales
    // painted there stand out from it by tens of levels.
    std::vector<float> columnMeans ((size_t) band.getWidth(), 0.0f);
    float roughestRow = 0.0f;

    for (int y = band.getY(); y < band.getBottom(); ++y)
    {
        std::vector<float> row;

        for (int x = band.getX(); x < band.getRight(); ++x)
        {
            const auto l = luminance (picture.getPixelAt (x, y));
            row.push_back (l);
            columnMeans[(size_t) (x - band.getX())] += l / (float) band.getHeight();
        }

        roughestRow = juce::jmax (roughestRow, standardDeviation (row));
    }

    EXPECT_LT (roughestRow, 12.0f) << "a row of the band varies like a painted shape";
    EXPECT_LT (standardDeviation (columnMeans), 4.0f) << "the band's columns differ like painted bars";
}

TEST_P (BackgroundPicture, KnobRingsAreEvenAllTheWayRound)
{
    const auto picture = GetParam().make();
    ASSERT_TRUE (picture.isValid());
    const auto& layout = LayoutGeometry::full();

    // A brighter arc over the knob's travel, or marks at its ends, would read as a value
    // display; the ring is the same all the way round. Across the ring's width the
    // brightest pixel is taken, so the spray's ragged edge does not count.
    for (size_t i = 0; i < 3; ++i)
    {
        const juce::Point<float> centre (layout.knobCentreX[i], layout.knobCentreY[i]);
        const auto radius = layout.knobDiameter * 0.5f - 6.0f;
        float dimmest = 255.0f, brightest = 0.0f;

        for (int degrees = 0; degrees < 360; degrees += 5)
        {
            const auto a = juce::degreesToRadians ((float) degrees);
            const juce::Point<float> outward (std::sin (a), -std::cos (a));
            float ring = 0.0f;

            for (float d = -8.0f; d <= 8.0f; d += 1.0f)
            {
                const auto p = (centre + outward * (radius + d)).roundToInt();
                ring = juce::jmax (ring, luminance (picture.getPixelAt (p.x, p.y)));
            }

            dimmest = juce::jmin (dimmest, ring);
            brightest = juce::jmax (brightest, ring);
        }

        EXPECT_GT (dimmest, 160.0f) << "knob " << i << ": part of the ring is missing or faint";
        EXPECT_LT (brightest - dimmest, 40.0f) << "knob " << i << ": the ring is uneven";
    }
}

INSTANTIATE_TEST_SUITE_P (Sources, BackgroundPicture,
    ::testing::Values (PictureCase { "Embedded", embeddedBackground },
                       PictureCase { "Generated", generatedBackground }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
