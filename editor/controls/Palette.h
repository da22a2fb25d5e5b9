#pragma once

#include <juce_graphics/juce_graphics.h>

namespace Klammor::UI
{
/** The five colours of the interface. Every other colour the editor and the controls use
    is one of these with a changed alpha, darkened or brightened, or a literal value that
    only one control needs.
*/
struct Palette
{
    /** Dark text and outlines. */
    static inline const juce::Colour ink    { 0xff263238 };
    /** Even tiles, the about card's "Close" button, the second help line. */
    static inline const juce::Colour sage   { 0xff9db39c };
    /** Backgrounds, unselected voice names, the about card's small texts. */
    static inline const juce::Colour slate  { 0xff44606b };
    /** Light text, plates and the about card. */
    static inline const juce::Colour cream  { 0xffefe9d4 };
    /** Selection and hover. */
    static inline const juce::Colour accent { 0xffe9806a };
};
} // namespace Klammor::UI
