#include "editor/controls/ImageKnob.h"

#include "editor/controls/Palette.h"

namespace Klammor::UI
{
namespace
{
    // Drag steps per pixel, as fractions of the whole range: 200 px cover it, 2500 px with Shift.
    constexpr float dragStep     = 0.005f;
    constexpr float fineDragStep = 0.0004f;

    // Wheel steps per unit of deltaY.
    constexpr float wheelStep     = 0.15f;
    constexpr float fineWheelStep = 0.03f;

    const juce::String numberCharacters { "0123456789.-" };
    const juce::String digits { "0123456789" };

    // The drag tests read the event's own modifier flags, never the global keyboard state,
    // so a drag behaves the same whatever arrives between its events.
    bool hasShift (const juce::MouseEvent& e)   { return e.mods.isShiftDown(); }
}

//==============================================================================
ImageKnob::OutsideClickWatcher::~OutsideClickWatcher()
{
    onOutsideClick = nullptr;
}

void ImageKnob::OutsideClickWatcher::mouseDown (const juce::MouseEvent& e)
{
    if (onOutsideClick)
        onOutsideClick (e.eventComponent);
}

//==============================================================================
ImageKnob::ImageKnob (juce::RangedAudioParameter& parameterToUse,
                      const juce::Image& pictureToUse,
                      const juce::String& nameToUse,
                      const juce::String& helpToUse,
                      InfoListener& listener)
    : parameter (parameterToUse),
      picture (pictureToUse),
      name (nameToUse),
      help (helpToUse),
      infoListener (listener),
      attachment (parameterToUse, [this] (float v) { valueChanged (v); }, nullptr)
{
    addChildComponent (valueEditor);
    valueEditor.setMultiLine (false);
    valueEditor.setJustification (juce::Justification::centred);
    valueEditor.setSelectAllWhenFocused (true);

    valueEditor.setColour (juce::TextEditor::backgroundColourId,      Palette::cream);
    valueEditor.setColour (juce::TextEditor::textColourId,            Palette::ink);
    valueEditor.setColour (juce::TextEditor::outlineColourId,         Palette::accent);
    valueEditor.setColour (juce::TextEditor::focusedOutlineColourId,  Palette::accent);
    valueEditor.setColour (juce::TextEditor::highlightColourId,       Palette::accent.withAlpha (0.45f));
    valueEditor.setColour (juce::TextEditor::highlightedTextColourId, Palette::ink);
    valueEditor.setColour (juce::CaretComponent::caretColourId,       Palette::ink);

    // The text field posts these, so they run after the key or focus change that caused them.
    valueEditor.onReturnKey = [this] { endTextEntry (true); };
    valueEditor.onEscapeKey = [this] { endTextEntry (false); };
    valueEditor.onFocusLost = [this] { endTextEntry (false); };

    outsideClickWatcher.onOutsideClick = [this] (juce::Component* c) { handleOutsideClick (c); };

    attachment.sendInitialUpdate();
}

ImageKnob::~ImageKnob()
{
    // A knob deleted with its entry open must not leave the desktop calling a dead listener.
    juce::Desktop::getInstance().removeGlobalMouseListener (&outsideClickWatcher);

    // The host may close the window while the button is still down on the knob: the
    // gesture the press began must end here, or the host goes on recording automation
    // and keeps its undo step open, and the mouse must not stay in unbounded movement.
    // Nothing is reported to the help line: its owner is already being torn down.
    if (dragging && dragSource.has_value())
        finishDrag (*dragSource);

    // Menus are modal and only one is open at a time, so while this knob's menu is up
    // every open menu is its own. Left open, it would hang over the host after the
    // window has gone, offering actions on a knob that no longer exists.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

//==============================================================================
void ImageKnob::valueChanged (float newValue)
{
    const auto& range = parameter.getNormalisableRange();
    normalisedValue = range.convertTo0to1 (range.snapToLegalValue (newValue));
    repaint();
}

void ImageKnob::setNormalisedValue (double value, bool partOfGesture)
{
    normalisedValue = juce::jlimit (0.0, 1.0, value);

    // Only the value handed to the parameter is snapped: normalisedValue keeps the sum of
    // steps smaller than half an interval until one of them finally moves the parameter.
    const auto& range = parameter.getNormalisableRange();
    const auto target = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, (float) normalisedValue)));

    if (partOfGesture)
        attachment.setValueAsPartOfGesture (target);
    else
        attachment.setValueAsCompleteGesture (target);

    reportInfo();
    repaint();
}

void ImageKnob::resetToDefault()
{
    const auto& range = parameter.getNormalisableRange();
    const auto target = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter.getDefaultValue())));

    attachment.setValueAsCompleteGesture (target);
    reportInfo();
}

void ImageKnob::reportInfo()
{
    infoListener.showInfo (name, parameter.getCurrentValueAsText(), help + "\n" + usageHint);
}

//==============================================================================
void ImageKnob::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    reportInfo();
    repaint();
}

void ImageKnob::mouseExit (const juce::MouseEvent&)
{
    hovered = false;

    if (! dragging && ! editing)
        infoListener.clearInfo();

    repaint();
}

void ImageKnob::mouseDown (const juce::MouseEvent& e)
{
    if (editing)
        return;

    if (e.mods.isRightButtonDown())
    {
        showMenu();
        return;
    }

    if (e.mods.isCtrlDown() || e.mods.isAltDown())
    {
        resetToDefault();
        return;
    }

    dragging = true;
    dragSource.emplace (e.source);
    lastDragOffset = 0;
    attachment.beginGesture();

    // Hides the cursor and lets the drag run on past the screen's edges.
    e.source.enableUnboundedMouseMovement (true);

    reportInfo();
    repaint();
}

void ImageKnob::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto offset = juce::roundToInt (e.position.y - e.mouseDownPosition.y);
    const auto step = (float) (lastDragOffset - offset) * (hasShift (e) ? fineDragStep : dragStep);
    lastDragOffset = offset;

    setNormalisedValue (normalisedValue + step, true);
}

void ImageKnob::mouseUp (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    finishDrag (e.source);

    if (! isMouseOver (false) && ! editing)
        infoListener.clearInfo();

    repaint();
}

void ImageKnob::finishDrag (const juce::MouseInputSource& source)
{
    attachment.endGesture();
    dragging = false;
    source.enableUnboundedMouseMovement (false);
    dragSource.reset();
}

void ImageKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isLeftButtonDown() && ! editing)
        beginTextEntry();
}

void ImageKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel is never passed on to the parent, also when it is ignored here.
    if (editing || dragging)
        return;

    auto step = (hasShift (e) ? fineWheelStep : wheelStep) * wheel.deltaY;

    if (wheel.isReversed)
        step = -step;

    if (juce::approximatelyEqual (step, 0.0f))
        return;

    setNormalisedValue (normalisedValue + step, false);
}

//==============================================================================
void ImageKnob::beginTextEntry()
{
    editing = true;
    juce::Desktop::getInstance().addGlobalMouseListener (&outsideClickWatcher);

    valueEditor.setText (parameter.getCurrentValueAsText().retainCharacters (numberCharacters), false);
    valueEditor.setVisible (true);
    valueEditor.toFront (true);
    valueEditor.grabKeyboardFocus();
    valueEditor.selectAll();
}

void ImageKnob::endTextEntry (bool commit)
{
    // The focus-lost callback arrives after the field has been hidden; by then the entry
    // is already closed and this does nothing.
    if (! editing)
        return;

    editing = false;
    juce::Desktop::getInstance().removeGlobalMouseListener (&outsideClickWatcher);

    const auto text = valueEditor.getText();
    valueEditor.setVisible (false);

    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        if (focused == &valueEditor || valueEditor.isParentOf (focused))
            giveAwayKeyboardFocus();

    if (commit && text.containsAnyOf (digits))
    {
        const auto& range = parameter.getNormalisableRange();
        const auto normalised = juce::jlimit (0.0f, 1.0f, parameter.getValueForText (text));
        attachment.setValueAsCompleteGesture (range.snapToLegalValue (range.convertFrom0to1 (normalised)));
    }

    if (isMouseOver (false))
        reportInfo();
    else
        infoListener.clearInfo();

    repaint();
}

void ImageKnob::handleOutsideClick (juce::Component* clicked)
{
    if (! editing)
        return;

    for (auto* c = clicked; c != nullptr; c = c->getParentComponent())
        if (c == &valueEditor)
            return;

    endTextEntry (false);
}

void ImageKnob::showMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Reset to default");
    menu.addItem (2, "Type a value...");

    // The menu outlives this call and may answer after the knob has been deleted.
    menuOpen = true;
    menu.showMenuAsync (juce::PopupMenu::Options(),
                        [safeThis = juce::Component::SafePointer<ImageKnob> (this)] (int result)
                        {
                            if (safeThis == nullptr)
                                return;

                            safeThis->menuOpen = false;

                            if (result == 1)
                                safeThis->resetToDefault();
                            else if (result == 2)
                                safeThis->beginTextEntry();
                        });
}

//==============================================================================
void ImageKnob::resized()
{
    // The cache is made at twice the drawn diameter and drawn at about half scale.
    const auto n = juce::roundToInt (2.0f * (0.83f * (float) getWidth()));

    if (n > 8)
        cachedPicture = picture.isValid() ? picture.rescaled (n, n, juce::Graphics::highResamplingQuality)
                                          : juce::Image();

    const auto w = juce::roundToInt (0.8f * (float) getWidth());
    const auto h = juce::roundToInt (0.28f * (float) getHeight());
    valueEditor.setBounds ((getWidth() - w) / 2, (getHeight() - h) / 2, w, h);
    valueEditor.setFont (juce::Font (0.62f * (float) valueEditor.getHeight(), juce::Font::bold));
}

void ImageKnob::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    const auto cx = width / 2.0f;
    const auto cy = height / 2.0f;
    const auto diameter = 0.83f * width;

    if (mini)
    {
        const auto r = 0.48f * width;
        const juce::Rectangle<float> disc (cx - r, cy - r, 2.0f * r, 2.0f * r);
        g.setColour (Palette::ink.withAlpha (0.55f));
        g.fillEllipse (disc);
        g.setColour (Palette::cream.withAlpha (0.92f));
        g.drawEllipse (disc, juce::jmax (0.05f * width, 1.5f));
    }

    const juce::Rectangle<float> face (cx - diameter / 2.0f, cy - diameter / 2.0f, diameter, diameter);

    juce::Path facePath;
    facePath.addEllipse (face);
    juce::DropShadow (juce::Colours::black.withAlpha (0.45f),
                      juce::roundToInt (0.1f * diameter),
                      { 0, juce::roundToInt (0.05f * diameter) }).drawForPath (g, facePath);

    if (cachedPicture.isValid())
    {
        const auto angle = (float) normalisedValue * 4.712389f - 2.3561945f;
        const auto iw = (float) cachedPicture.getWidth();
        const auto ih = (float) cachedPicture.getHeight();

        // The shadow left its translucent colour in the context, and images are drawn
        // with the context's opacity: the picture itself must be drawn solid.
        g.setOpacity (1.0f);
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImageTransformed (cachedPicture,
                                juce::AffineTransform::translation (-iw / 2.0f, -ih / 2.0f)
                                    .scaled (diameter / iw)
                                    .rotated (angle)
                                    .translated (cx, cy),
                                false);
    }

    if (hovered || dragging)
    {
        const auto t = juce::jmax (0.022f * width, 1.5f);
        g.setColour (Palette::accent.withAlpha (dragging ? 0.85f : 0.5f));
        g.drawEllipse (face.expanded (t), t);
    }
}
} // namespace Klammor::UI
