/*
 * Builds and runs the about card. The constructor wires the support, close and site-link children.
 * computeLayout turns the current size into a CardLayout, and resized, paint and mouseDown each
 * call it afresh, so the placed buttons, the painted text and the outside-press test always agree.
 * The compact arrangement leaves the tips heading, tips and credit as empty rectangles, skips
 * painting them and draws the remaining text 1.7 times larger. Every page opens through
 * BrowserOpener, and closing only hides the component.
 */
#include "editor/controls/AboutOverlay.h"

#include "editor/controls/BrowserOpener.h"
#include "editor/controls/FittedText.h"
#include "editor/controls/Palette.h"

namespace Klammor::UI
{
namespace
{
    // These come from build-time definitions; the constructor labels the site link with homePage's
    // domain and gives it the full address as its tooltip.
    const juce::String homePage { KLAMMOR_HOME_PAGE };
    const juce::String donationPage { KLAMMOR_DONATION_PAGE };
    const juce::String productVersion { JucePlugin_VersionString };

    // Splits one row of the button line: support button, a small gap, then "Close".
    void splitButtonRow (juce::Rectangle<float> row, AboutOverlay::CardLayout& layout)
    {
        // Each cut re-reads the row's remaining width: a 100-wide row gives the support button 62,
        // a gap of 0.08 × 38 = 3.04, and Close the last 34.96.
        layout.supportButton = row.removeFromLeft (0.62f * row.getWidth());
        row.removeFromLeft (0.08f * row.getWidth());
        layout.closeButton = row;
    }

    void splitTitleRow (juce::Rectangle<float> row, AboutOverlay::CardLayout& layout)
    {
        layout.version = row.removeFromRight (0.25f * row.getWidth());
        layout.title = row;
    }

    void splitMadeByRow (juce::Rectangle<float> row, AboutOverlay::CardLayout& layout)
    {
        layout.siteLink = row.removeFromRight (0.45f * row.getWidth());
        layout.madeBy = row;
    }
}

// paint indexes these with the same index as CardLayout::tips, so both must keep five entries.
const std::array<juce::String, 5> AboutOverlay::tipTexts {
    "Drag up/down to change - hold Shift for fine control",
    "Double-click a knob to type a value (Enter sets, click away cancels)",
    "Alt/Ctrl + click resets - right-click for a menu",
    "Mouse wheel nudges - hover anything for help",
    "Drag the bottom-right corner to resize the window"
};

const juce::String AboutOverlay::tagline { "Bullhorn effect - 4 voices, one drive knob, zero menu diving." };

const juce::String AboutOverlay::creditLine { "Built with JUCE. Checks " KLAMMOR_MAKER_DOMAIN " once an hour for updates." };

//==============================================================================
AboutOverlay::AboutOverlay()
    : siteLink (juce::URL (homePage).getDomain(), juce::URL (homePage))
{
    // Lets the overlay take keyboard focus so that keyPressed can see Escape; keys reach it only
    // while it has the focus.
    setWantsKeyboardFocus (true);

    addAndMakeVisible (supportButton);
    supportButton.setButtonText (KLAMMOR_DONATION_SERVICE);
    supportButton.setColour (juce::TextButton::buttonColourId, Palette::accent);
    supportButton.setColour (juce::TextButton::textColourOffId, Palette::ink);
    // The buttons are members, so the captured this lives at least as long as their callbacks can
    // fire.
    supportButton.onClick = [this] { aboutSupportLinkAction(); };

    addAndMakeVisible (closeButton);
    closeButton.setButtonText ("Close");
    closeButton.setColour (juce::TextButton::buttonColourId, Palette::sage);
    closeButton.setColour (juce::TextButton::textColourOffId, Palette::ink);
    closeButton.onClick = [this] { aboutCloseAction(); };

    addAndMakeVisible (siteLink);
    siteLink.setColour (juce::HyperlinkButton::textColourId, Palette::slate.darker (0.2f));
    siteLink.setTooltip (homePage);
}

AboutOverlay::~AboutOverlay() = default;

void AboutOverlay::aboutSupportLinkAction()
{
    // Quiet on failure: no browser simply means nothing opens, and the card stays.
    BrowserOpener::open (donationPage);
}

void AboutOverlay::SiteLink::clicked()
{
    // toString (false) leaves out any GET parameters of the stored address.
    BrowserOpener::open (getURL().toString (false));
}

void AboutOverlay::aboutCloseAction()
{
    setVisible (false);
}

//==============================================================================
AboutOverlay::CardLayout AboutOverlay::computeLayout() const
{
    CardLayout layout;

    const auto W = (float) getWidth();
    const auto H = (float) getHeight();
    layout.compact = getHeight() < compactBelowHeight;

    // Compact mode keeps a margin of 3% of the width and 5% of the height on each side. Otherwise
    // the card is centred at 74% × 82%, so a 1000 × 625 overlay gives a 740 × 512.5 card at (130,
    // 56.25).
    if (layout.compact)
        layout.card = getLocalBounds().toFloat().reduced (0.03f * W, 0.05f * H);
    else
        layout.card = { (W - 0.74f * W) / 2.0f, (H - 0.82f * H) / 2.0f, 0.74f * W, 0.82f * H };

    const auto e = layout.card.getHeight();
    // Scale is taken against a 430-pixel reference card height and used for the corner radius and
    // the border: 512.5 / 430 ≈ 1.19 gives a corner of about 16.7 pixels.
    layout.scale = e / 430.0f;

    auto workArea = layout.card;
    layout.tileStrip = workArea.removeFromTop ((layout.compact ? 0.07f : 0.035f) * e);

    // Rows are cut from the top, each at most its share of the card's height, so when
    // space runs out the lowest rows shrink first and none goes below zero.
    auto content = layout.compact ? workArea.reduced (0.05f * layout.card.getWidth(), 0.03f * e)
                                  : workArea.reduced (0.06f * layout.card.getWidth(), 0.02f * e);
    // Row fractions are of the card's height e, not of the content. The full rows take 0.85 e of
    // the 0.925 e left after the strip and margins, and the compact rows take 0.82 e of 0.87 e, so
    // normally no row is cut short.
    const auto row = [&content, e] (float f) { return content.removeFromTop (f * e); };

    if (layout.compact)
    {
        splitTitleRow (row (0.22f), layout);
        layout.tagline = row (0.14f);
        row (0.04f);
        splitMadeByRow (row (0.16f), layout);
        row (0.04f);
        splitButtonRow (row (0.22f), layout);
        return layout;
    }

    splitTitleRow (row (0.13f), layout);
    layout.tagline = row (0.075f);
    row (0.025f);
    layout.tipsHeading = row (0.06f);

    for (auto& tip : layout.tips)
        tip = row (0.06f);

    row (0.02f);
    splitMadeByRow (row (0.075f), layout);
    row (0.015f);
    splitButtonRow (row (0.1f), layout);
    layout.credit = row (0.05f);
    return layout;
}

void AboutOverlay::resized()
{
    const auto layout = computeLayout();

    const auto place = [] (juce::Component& c, juce::Rectangle<float> r)
    {
        c.setBounds (juce::roundToInt (r.getX()), juce::roundToInt (r.getY()),
                     juce::roundToInt (r.getWidth()), juce::roundToInt (r.getHeight()));
    };

    place (supportButton, layout.supportButton);
    place (closeButton, layout.closeButton);
    place (siteLink, layout.siteLink);

    const auto k = layout.compact ? 1.7f : 1.0f;
    siteLink.setFont (juce::Font (layout.card.getHeight() * 0.05f * k, juce::Font::bold),
                      false, juce::Justification::centredRight);
    siteLink.repaint();
}

void AboutOverlay::mouseDown (const juce::MouseEvent& e)
{
    // The bounds test is half-open, so a press on the card's right or bottom edge closes it;
    // presses on the child buttons go to those buttons, not here.
    const auto card = computeLayout().card;
    const auto p = e.position;

    const auto inside = p.x >= card.getX() && p.y >= card.getY()
                     && p.x < card.getRight() && p.y < card.getBottom();

    if (! inside)
        setVisible (false);
}

bool AboutOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();

    // Only a bare Escape closes the card; with Shift, Ctrl or Alt it is ignored but still
    // consumed.
    if (key.getKeyCode() == juce::KeyPress::escapeKey
        && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown())
        setVisible (false);

    // The card covers the editor: no key reaches what lies beneath.
    return true;
}

void AboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xd0101619));

    const auto layout = computeLayout();
    const auto& card = layout.card;
    const auto corner = 14.0f * layout.scale;
    const auto e = card.getHeight();
    const auto k = layout.compact ? 1.7f : 1.0f;

    g.setColour (Palette::cream);
    g.fillRoundedRectangle (card, corner);

    const auto s = layout.tileStrip.getHeight();

    // A zero-height strip would make the loop below step by 0 and never end.
    if (s > 0.0f)
    {
        juce::Graphics::ScopedSaveState saved (g);

        juce::Path outline;
        outline.addRoundedRectangle (card, corner);
        // Clipping to the card's rounded outline stops the square tiles at the corners, and the
        // saved state restores the clip before the border and text are drawn.
        g.reduceClipRegion (outline);

        auto tile = 0;

        // The tiles are squares of the strip's height in alternating colours; the last may run
        // past the strip's right edge and is cut there by the clip.
        for (auto x = layout.tileStrip.getX(); x < layout.tileStrip.getRight(); x += s, ++tile)
        {
            g.setColour (tile % 2 == 0 ? Palette::slate : Palette::sage);
            g.fillRect (juce::Rectangle<float> (x, layout.tileStrip.getY(), s, s));
        }
    }

    g.setColour (Palette::ink);
    g.drawRoundedRectangle (card, corner, 3.0f * layout.scale);

    const auto left = juce::Justification::centredLeft;

    g.setColour (Palette::ink);
    drawTextShrunkToFit (g, "KLAMMOR", layout.title, 0.105f * e * k, true, left, 0.12f);

    g.setColour (Palette::slate);
    drawTextShrunkToFit (g, "v" + productVersion, layout.version, 0.045f * e * k, false,
                         juce::Justification::centredRight, 0.0f);

    g.setColour (Palette::slate.darker (0.3f));
    drawTextShrunkToFit (g, tagline, layout.tagline, 0.047f * e * k, false, left, 0.0f);

    if (! layout.compact)
    {
        g.setColour (Palette::accent.darker (0.25f));
        drawTextShrunkToFit (g, "QUICK TIPS", layout.tipsHeading, 0.045f * e, true, left, 0.1f);

        const auto bullet = juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa2  "));
        g.setColour (Palette::ink);

        for (size_t i = 0; i < tipTexts.size(); ++i)
            drawTextShrunkToFit (g, bullet + tipTexts[i], layout.tips[i], 0.043f * e, false, left, 0.0f);

        g.setColour (Palette::slate);
        drawTextShrunkToFit (g, creditLine, layout.credit, 0.034f * e, false, left, 0.0f);
    }

    g.setColour (Palette::ink);
    drawTextShrunkToFit (g, "Made by VELDORN", layout.madeBy, 0.05f * e * k, true, left, 0.0f);
}
} // namespace Klammor::UI
