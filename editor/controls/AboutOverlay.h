#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace Klammor::UI
{
/** The about card: laid over the whole editor, it dims it and shows a cream card with
    the product name and version, quick tips, the maker's link and a support button.

    Below 320 pixels of height it uses a compact arrangement without the tips. It hides
    itself on "Close", on a press outside the card and on a plain Escape; it consumes every
    key while it has the focus. The layout is worked out anew from the current size on
    every resize, paint and press. Message thread only.
*/
class AboutOverlay  : public juce::Component
{
public:
    /** Where everything on the card goes, in the overlay's coordinates. */
    struct CardLayout
    {
        bool compact = false;
        float scale = 1.0f;
        juce::Rectangle<float> card;
        juce::Rectangle<float> tileStrip;
        juce::Rectangle<float> title;
        juce::Rectangle<float> version;
        juce::Rectangle<float> tagline;
        juce::Rectangle<float> tipsHeading;
        juce::Rectangle<float> madeBy;
        juce::Rectangle<float> credit;
        juce::Rectangle<float> siteLink;
        juce::Rectangle<float> supportButton;
        juce::Rectangle<float> closeButton;
        std::array<juce::Rectangle<float>, 5> tips;
    };

    /** Below this height the card uses its compact arrangement. */
    static constexpr int compactBelowHeight = 320;

    AboutOverlay();
    ~AboutOverlay() override;

    CardLayout computeLayout() const;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void resized() override;

    /** The maker's link. A click opens its address like every other page the window
        opens, rather than through the framework's own launch, which goes through a shell.
    */
    class SiteLink  : public juce::HyperlinkButton
    {
    public:
        using juce::HyperlinkButton::HyperlinkButton;

    protected:
        void clicked() override;
    };

    //==============================================================================
    juce::TextButton supportButton;
    juce::TextButton closeButton;
    SiteLink siteLink;

    static const std::array<juce::String, 5> tipTexts;
    static const juce::String tagline;
    static const juce::String creditLine;

private:
    void aboutSupportLinkAction();
    void aboutCloseAction();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
} // namespace Klammor::UI
