#pragma once

#include "editor/LayoutGeometry.h"

namespace KlammorArt
{
/** The full layout's background, at the layout's design size (1600 x 1000): the hand with
    the shouting megaphone on the wall, and the slate panel whose plates and rings sit
    exactly where `layout` places the editor's controls.
*/
juce::Image paintBackground (const Klammor::UI::LayoutGeometry& layout);

/** The knob face, 512 x 512 with alpha, pointer straight up. */
juce::Image paintKnob();
} // namespace KlammorArt
