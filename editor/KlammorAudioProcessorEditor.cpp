#include "editor/KlammorAudioProcessorEditor.h"

#include "editor/VersionText.h"
#include "editor/controls/BrowserOpener.h"
#include "editor/controls/FittedText.h"
#include "editor/controls/Palette.h"
#include "update/UpdateService.h"
#include "update/VersionRules.h"

#include <BinaryData.h>

namespace
{
using Klammor::UI::Palette;

const juce::Identifier layoutProperty   { "layout" };
const juce::Identifier fullWidthProperty { "uiW" };
const juce::Identifier miniWidthProperty { "uiWMini" };

const juce::String settingsLayoutKey { "layout" };

juce::String layoutText (bool mini)     { return mini ? "mini" : "full"; }

const juce::Colour tileColour   { 0xff58788c };
const juce::Colour helpBoxFill  { 0xe6232f35 };

const juce::String defaultFirstHelpLine  { "Hover any control to see what it does" };
const juce::String defaultSecondHelpLine { "Double-click a knob to type a value  |  Alt-click resets  |  Drag the corner to resize" };

juce::RangedAudioParameter& parameterFor (KlammorAudioProcessor& processor, const char* id)
{
    // All five parameters are declared by the processor's layout; a missing one is a
    // programming error, not a state a user can reach.
    auto* parameter = processor.parameters.getParameter (id);
    jassert (parameter != nullptr);
    return *parameter;
}

/** Square bounds of a round control, from its design centre and diameter. */
juce::Rectangle<int> roundBounds (float centreX, float centreY, float diameter, float scale)
{
    return { juce::roundToInt (scale * (centreX - diameter * 0.5f)),
             juce::roundToInt (scale * (centreY - diameter * 0.5f)),
             juce::roundToInt (scale * diameter),
             juce::roundToInt (scale * diameter) };
}

/** Each coordinate rounded on its own, so neighbours may differ by a pixel. */
juce::Rectangle<int> scaledBounds (juce::Rectangle<float> design, float scale)
{
    return { juce::roundToInt (scale * design.getX()),
             juce::roundToInt (scale * design.getY()),
             juce::roundToInt (scale * design.getWidth()),
             juce::roundToInt (scale * design.getHeight()) };
}
} // namespace

//==============================================================================
KlammorAudioProcessorEditor::KlammorAudioProcessorEditor (KlammorAudioProcessor& p)
    : AudioProcessorEditor (p),
      audioProcessor (p),
      // Taken before the layout choice, which reads the service's settings file.
      updateService (Klammor::UpdateService::getInstance()),
      isMini (chooseInitialLayout (p, *updateService)),
      geometry (layoutGeometryFor (isMini)),
      // Through the image cache, so a window opened again shares the decoded pictures.
      background (juce::ImageCache::getFromMemory (BinaryData::bg_jpg, BinaryData::bg_jpgSize)),
      knobPicture (juce::ImageCache::getFromMemory (BinaryData::knob_png, BinaryData::knob_pngSize)),
      driveKnob (parameterFor (p, "drive"), knobPicture, "DRIVE",
                 "How hard the horn is pushed. More = more crackle.", *this),
      mixKnob (parameterFor (p, "mix"), knobPicture, "MIX",
               "Dry/wet blend. 100% is the full megaphone.", *this),
      outputKnob (parameterFor (p, "output"), knobPicture, "OUTPUT",
                  "Effect volume (-24 to +12 dB). Use it to level-match.", *this),
      powerButton (parameterFor (p, "power"), *this),
      aboutButton (*this),
      layoutTag (*this),
      updateTag (*this),
      downloadUrl (productPage())
{
    for (int i = 0; i < (int) modeButtons.size(); ++i)
    {
        modeButtons[(size_t) i] = std::make_unique<Klammor::UI::ModeButton> (parameterFor (p, "mode"), i, *this);
        addAndMakeVisible (*modeButtons[(size_t) i]);
    }

    addAndMakeVisible (driveKnob);
    addAndMakeVisible (mixKnob);
    addAndMakeVisible (outputKnob);
    addAndMakeVisible (powerButton);
    addAndMakeVisible (aboutButton);

    layoutTag.onClick = [this] { applyLayout (! isMini, true); };
    layoutTag.title = "LAYOUT";
    layoutTag.hint = "Click to switch";
    addChildComponent (layoutTag);
    layoutTag.setVisible (true);

    updateTag.label = "UPDATE";
    updateTag.highlighted = true;
    updateTag.title = "UPDATE";
    updateTag.hint = "Click to open the download page";
    // The address may come from the network or the settings file: it must reach the
    // browser as it is, never through a shell.
    updateTag.onClick = [this] { Klammor::UI::BrowserOpener::open (downloadUrl); };
    addChildComponent (updateTag);

    addChildComponent (aboutOverlay);

    aboutButton.onClick = [this]
    {
        clearInfo();
        aboutOverlay.setVisible (true);
        aboutOverlay.toFront (true);
        aboutOverlay.grabKeyboardFocus();
    };

    setResizable (true, true);

    // Gives the window its first size, limits and aspect ratio. Opening only reads the
    // remembered layout; nothing is written until the user switches or resizes.
    applyLayout (isMini, false);

    // A newer version that is already known shows before the window is first painted.
    updateService->checkIfDue();
    pollUpdateStatus();

    startTimer (1000);
}

// Members go in reverse order: the voice buttons from index 3 down, the update service
// reference last, and the timer (a base) after all members, so no tick reaches a
// half-destroyed editor.
KlammorAudioProcessorEditor::~KlammorAudioProcessorEditor() = default;

//==============================================================================
bool KlammorAudioProcessorEditor::chooseInitialLayout (KlammorAudioProcessor& owner,
                                                       Klammor::UpdateService& service)
{
    // Both texts are read before either decides; the project's choice wins over the
    // machine's.
    juce::String fromState;

    {
        // A host may restore the state on another thread meanwhile.
        const juce::ScopedLock sl (owner.stateTreeLock);
        fromState = owner.parameters.state.getProperty (layoutProperty, juce::String()).toString();
    }

    juce::String fromSettings;

    {
        const juce::ScopedLock sl (service.lock);
        fromSettings = service.settings.getValue (settingsLayoutKey, {});
    }

    for (const auto& text : { fromState, fromSettings })
    {
        if (text == "mini")  return true;
        if (text == "full")  return false;
    }

    // Ableton Live's device view is short and wide: start compact there.
    return juce::File::getSpecialLocation (juce::File::hostApplicationPath)
               .getFullPathName().containsIgnoreCase ("Ableton");
}

const Klammor::UI::LayoutGeometry& KlammorAudioProcessorEditor::layoutGeometryFor (bool mini)
{
    return mini ? Klammor::UI::LayoutGeometry::mini() : Klammor::UI::LayoutGeometry::full();
}

void KlammorAudioProcessorEditor::applyLayout (bool mini, bool remember)
{
    isMini = mini;
    geometry = layoutGeometryFor (mini);

    for (auto& button : modeButtons)
    {
        button->mini = isMini;
        button->repaint();
    }

    for (auto* knob : { &driveKnob, &mixKnob, &outputKnob })
    {
        knob->mini = isMini;
        knob->repaint();
    }

    powerButton.mini = isMini;
    powerButton.repaint();

    // The tag names the layout a click switches to.
    layoutTag.label = isMini ? "FULL" : "MINI";
    layoutTag.value = {};
    layoutTag.help = isMini ? "Full painted layout (remembered for next time)."
                            : "Compact MINI layout (remembered for next time).";

    if (remember)
    {
        {
            const juce::ScopedLock sl (audioProcessor.stateTreeLock);
            audioProcessor.parameters.state.setProperty (layoutProperty, layoutText (isMini), nullptr);
        }

        // The checker thread writes the same file; the service's lock keeps our
        // read-modify-write apart from its writes, and storeSetting re-reads the file
        // first so other keys (and other instances' writes) survive the save.
        const juce::ScopedLock sl (updateService->lock);
        Klammor::UpdateService::storeSetting (updateService->settings, settingsLayoutKey, layoutText (isMini));
    }

    const auto& widthProperty = isMini ? miniWidthProperty : fullWidthProperty;
    const auto remembered = [this, &widthProperty]
    {
        const juce::ScopedLock sl (audioProcessor.stateTreeLock);
        return (int) audioProcessor.parameters.state.getProperty (widthProperty, geometry.defaultWidth);
    }();

    const auto width = juce::jlimit (geometry.minWidth, geometry.maxWidth, remembered);
    const auto height = juce::roundToInt ((float) width * geometry.baseHeight / geometry.baseWidth);

    applyingLayout = true;

    setResizeLimits (geometry.minWidth, geometry.minHeight, geometry.maxWidth, geometry.maxHeight);

    if (auto* boundsConstrainer = getConstrainer())
        boundsConstrainer->setFixedAspectRatio ((double) geometry.baseWidth / (double) geometry.baseHeight);

    // Same size: setSize would not call resized, but the new geometry must still be laid out.
    if (getWidth() == width && getHeight() == height)
        resized();
    else
        setSize (width, height);

    applyingLayout = false;

    clearInfo();
    repaint();
}

void KlammorAudioProcessorEditor::resized()
{
    const auto width = getWidth();

    if (width > geometry.maxWidth || width < geometry.minWidth)
    {
        // Only the width decides; the resize this causes lays the children out.
        const auto clamped = juce::jlimit (geometry.minWidth, geometry.maxWidth, width);
        setBounds (getX(), getY(), clamped, juce::roundToInt ((float) clamped * geometry.baseHeight / geometry.baseWidth));
        return;
    }

    scale = (float) width / geometry.baseWidth;

    if (! applyingLayout)
    {
        const juce::ScopedLock sl (audioProcessor.stateTreeLock);
        audioProcessor.parameters.state.setProperty (isMini ? miniWidthProperty : fullWidthProperty, width, nullptr);
    }

    // Rescaled once per size change, so painting only blits the picture.
    if (! isMini)
        scaledBackground = background.isValid() ? background.rescaled (getWidth(), getHeight(), juce::Graphics::highResamplingQuality)
                                                : juce::Image();

    juce::Component* knobs[] = { &driveKnob, &mixKnob, &outputKnob };

    for (size_t i = 0; i < 3; ++i)
        knobs[i]->setBounds (roundBounds (geometry.knobCentreX[i], geometry.knobCentreY[i], geometry.knobDiameter, scale));

    for (size_t i = 0; i < modeButtons.size(); ++i)
        modeButtons[i]->setBounds (scaledBounds (geometry.modeButtonBounds[i], scale));

    powerButton.setBounds (roundBounds (geometry.powerCentreX, geometry.powerCentreY, geometry.powerDiameter, scale));
    aboutButton.setBounds (roundBounds (geometry.aboutCentreX, geometry.aboutCentreY, geometry.aboutDiameter, scale));
    layoutTag.setBounds (scaledBounds (geometry.layoutTagBounds, scale));
    updateTag.setBounds (scaledBounds (geometry.updateTagBounds, scale));
    aboutOverlay.setBounds (getLocalBounds());
}

//==============================================================================
juce::String KlammorAudioProcessorEditor::titleText() const
{
    if (infoTitle.isEmpty())
        return "KLAMMOR";

    return infoValue.isEmpty() ? infoTitle : infoTitle + "   " + infoValue;
}

juce::String KlammorAudioProcessorEditor::firstHelpLine() const
{
    return infoHelp.isEmpty() ? defaultFirstHelpLine : infoHelp.upToFirstOccurrenceOf ("\n", false, false);
}

juce::String KlammorAudioProcessorEditor::secondHelpLine() const
{
    return infoHelp.isEmpty() ? defaultSecondHelpLine : infoHelp.fromFirstOccurrenceOf ("\n", false, false);
}

void KlammorAudioProcessorEditor::paint (juce::Graphics& g)
{
    using Klammor::UI::drawTextShrunkToFit;

    const auto s = scale;

    if (isMini)
        paintMiniBackground (g);
    else if (scaledBackground.isValid())
        g.drawImageAt (scaledBackground, 0, 0);
    else
        g.fillAll (Palette::slate);

    // Knob captions.
    g.setColour (Palette::cream.withAlpha (0.92f));
    const char* captions[] = { "DRIVE", "MIX", "OUTPUT" };

    for (size_t i = 0; i < 3; ++i)
    {
        const juce::Rectangle<float> area ((geometry.knobCentreX[i] - geometry.captionWidth * 0.5f) * s,
                                           geometry.captionY * s,
                                           geometry.captionWidth * s,
                                           geometry.captionHeight * s);
        drawTextShrunkToFit (g, captions[i], area, area.getHeight() * 0.78f, true, juce::Justification::centred, 0.12f);
    }

    // Title box: the full layout's is painted into the background picture.
    const auto title = scaled (geometry.titleBounds);

    if (isMini)
    {
        const auto corner = title.getHeight() * 0.22f;
        g.setColour (Palette::cream);
        g.fillRoundedRectangle (title, corner);
        g.setColour (Palette::ink.withAlpha (0.8f));
        g.drawRoundedRectangle (title, corner, juce::jmax (2.0f * s, 1.0f));
    }

    g.setColour (Palette::ink);
    drawTextShrunkToFit (g, titleText(),
                         { title.getX() + title.getWidth() * 0.04f, title.getY(), title.getWidth() * 0.92f, title.getHeight() },
                         title.getHeight() * 0.52f, true, juce::Justification::centred, 0.1f);

    paintHelpLine (g);
}

void KlammorAudioProcessorEditor::paintMiniBackground (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto s = scale;

    g.fillAll (Palette::slate.darker (0.18f));

    // A frame of tiles along the four edges, as many as fit at 22 design pixels each.
    const auto tile = 22.0f * s;
    const auto columns = juce::jmax (1, juce::roundToInt (w / tile));
    const auto rows = juce::jmax (1, juce::roundToInt (h / tile));
    const auto tw = w / (float) columns;
    const auto th = h / (float) rows;

    const auto fillTile = [&] (int column, int row)
    {
        g.setColour ((column + row) % 2 == 0 ? Palette::sage : tileColour);
        g.fillRect (juce::Rectangle<float> ((float) column * tw, (float) row * th, tw, th));
    };

    for (int i = 0; i < columns; ++i)
    {
        fillTile (i, 0);
        fillTile (i, rows - 1);
    }

    for (int j = 1; j < rows - 1; ++j)
    {
        fillTile (0, j);
        fillTile (columns - 1, j);
    }

    g.setColour (Palette::ink.withAlpha (0.8f));
    const auto thickness = juce::jmax (2.0f * s, 1.0f);
    g.drawRect (juce::Rectangle<float> (tw, th, w - 2.0f * tw, h - 2.0f * th), thickness);
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, w, h), thickness);
}

void KlammorAudioProcessorEditor::paintHelpLine (juce::Graphics& g)
{
    using Klammor::UI::drawTextShrunkToFit;

    const auto box = scaled (geometry.helpBounds);
    g.setColour (helpBoxFill);
    g.fillRoundedRectangle (box, box.getHeight() * 0.22f);

    const juce::Rectangle<float> inner (box.getX() + box.getWidth() * 0.03f,
                                        box.getY() + box.getHeight() * 0.1f,
                                        juce::jmax (0.0f, box.getWidth() * 0.94f),
                                        juce::jmax (0.0f, box.getHeight() * 0.8f));

    if (isMini)
    {
        g.setColour (Palette::cream);
        drawTextShrunkToFit (g, firstHelpLine(), inner, inner.getHeight() * 0.62f, true, juce::Justification::centred, 0.0f);
        return;
    }

    auto lower = inner;
    const auto upper = lower.removeFromTop (inner.getHeight() * 0.54f);

    g.setColour (Palette::cream);
    drawTextShrunkToFit (g, firstHelpLine(), upper, upper.getHeight() * 0.86f, true, juce::Justification::centred, 0.0f);

    g.setColour (Palette::sage.brighter (0.2f));
    drawTextShrunkToFit (g, secondHelpLine(), lower, lower.getHeight() * 0.8f, false, juce::Justification::centred, 0.0f);
}

//==============================================================================
void KlammorAudioProcessorEditor::showInfo (const juce::String& title, const juce::String& value, const juce::String& help)
{
    infoTitle = title;
    infoValue = value;
    infoHelp = help;

    // Runs at every step of a knob drag: repaint only the two boxes, not the window.
    repaint (scaled (geometry.titleBounds).getSmallestIntegerContainer());
    repaint (scaled (geometry.helpBounds).getSmallestIntegerContainer());
}

void KlammorAudioProcessorEditor::clearInfo()
{
    showInfo ({}, {}, {});
}

//==============================================================================
juce::String KlammorAudioProcessorEditor::productPage()
{
    return juce::String ("https://") + KLAMMOR_WEB_HOST + "/plugins/klammor";
}

juce::String KlammorAudioProcessorEditor::updateHelpText()
{
    return juce::String ("A newer version is on ") + KLAMMOR_MAKER_DOMAIN
         + " (you have v" + JucePlugin_VersionString + ").";
}

void KlammorAudioProcessorEditor::timerCallback()
{
    updateService->checkIfDue();
    pollUpdateStatus();
}

void KlammorAudioProcessorEditor::pollUpdateStatus()
{
    // The checker thread stores a new result under the service's lock; the version is
    // atomic and read without it. The address is copied under the lock only when the tag
    // must be filled again, so an idle tick costs one atomic read.
    const int version = updateService->latestVersion;

    if (version <= Klammor::kCurrentVersionCode)
    {
        if (updateTag.isVisible())
        {
            shownUpdateVersion = 0;
            updateTag.setVisible (false);
        }

        return;
    }

    if (updateTag.isVisible() && version == shownUpdateVersion)
        return;

    juce::String address;

    {
        const juce::ScopedLock sl (updateService->lock);
        address = updateService->latestUrl;
    }

    showUpdateNotice (version, address);
}

void KlammorAudioProcessorEditor::showUpdateNotice (int version, const juce::String& address)
{
    shownUpdateVersion = version;

    // An address that is not on the maker's web host is never opened, whatever the
    // settings file says.
    downloadUrl = Klammor::isTrustedDownloadUrl (address) ? address : productPage();

    updateTag.value = "v" + Klammor::versionToText (version);
    updateTag.help = updateHelpText();
    updateTag.setVisible (true);
    resized();
}
