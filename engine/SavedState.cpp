#include "engine/KlammorAudioProcessor.h"
#include "update/WellFormedUtf8.h"

#include <algorithm>
#include <cmath>
#include <string_view>

// The state is the framework's XML-in-binary block holding the parameter-state tree:
// one PARAM child per parameter, plus the editor's remembered layout and widths as
// root properties, so all of them travel with the host's project.
//
// Neither side takes a lock of the processor: the VST3 wrapper calls them while audio
// may be running. The parameter state's own lock is held only while the tree is
// flushed and copied (copyState) or swapped (replaceState); the audio thread never
// takes it and sees restored values as ordinary parameter changes, which it glides to.

void KlammorAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = [this]
    {
        const juce::ScopedLock sl (stateTreeLock);
        return parameters.copyState();
    }();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

//==============================================================================
// A host hands back whatever its project file holds, and the framework's XML reader is
// not safe with every text: it trusts malformed UTF-8 and so reads (and, for overlong
// forms, later writes) past the end of its buffers; it loops forever on a processing
// instruction inside an element followed by text; it expands entities declared in a
// DOCTYPE recursively without any limit; it steps over the end of the text after a
// malformed character reference and turns out-of-range ones into malformed text; and it
// recurses once per nesting level, so a deeply nested text overflows the stack. A block with any of these is no state this
// plug-in wrote (it writes well-formed UTF-8: a declaration, the root and one child per
// parameter), so it is refused before parsing, like any text that does not parse.

// Every element the reader opens starts at a '<' of the text, so this bounds the depth of
// its recursion (a few hundred bytes of stack per level) far below any thread's stack,
// while leaving room for a great many unknown children.
static constexpr int maxMarkupCharacters = 512;

// One of the five predefined entities, or a decimal or hexadecimal character reference
// naming a Unicode scalar value other than 0.
static bool isWellFormedReference (std::string_view reference)
{
    // The reader compares these ignoring case.
    const auto startsWithIgnoringCase = [reference] (std::string_view prefix)
    {
        return reference.size() >= prefix.size()
            && std::equal (prefix.begin(), prefix.end(), reference.begin(),
                           [] (char a, char b) { return juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (uint8_t) b) == (juce::juce_wchar) a; });
    };

    for (const std::string_view predefined : { "amp;", "lt;", "gt;", "quot;", "apos;" })
        if (startsWithIgnoringCase (predefined))
            return true;

    if (reference.size() < 3 || reference[0] != '#')
        return false;

    const auto hex = reference[1] == 'x' || reference[1] == 'X';
    const auto maxDigits = hex ? 6u : 7u;
    uint32_t code = 0;
    size_t digits = 0;

    for (auto i = hex ? 2u : 1u; i < reference.size(); ++i)
    {
        if (reference[i] == ';')
            return digits > 0 && code > 0 && code <= 0x10ffff && (code < 0xd800 || code > 0xdfff);

        const auto digit = hex ? juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (uint8_t) reference[i])
                               : (reference[i] >= '0' && reference[i] <= '9' ? reference[i] - '0' : -1);

        if (digit < 0 || ++digits > maxDigits)
            return false;

        code = code * (hex ? 16u : 10u) + (uint32_t) digit;
    }

    return false;
}

static bool isSafeToParse (const char* text, int numBytes)
{
    // The text ends at its first zero byte.
    const auto end = std::find (text, text + numBytes, '\0');

    if (! Klammor::isWellFormedUtf8 (text, (size_t) (end - text)))
        return false;

    const auto markup = std::count (text, end, '<');

    if (markup > maxMarkupCharacters)
        return false;

    const std::string_view view (text, (size_t) (end - text));

    if (view.find ("<!DOCTYPE") != std::string_view::npos)
        return false;

    for (auto i = view.find ('&'); i != std::string_view::npos; i = view.find ('&', i + 1))
        if (! isWellFormedReference (view.substr (i + 1)))
            return false;

    // Processing instructions belong before the root element (the XML declaration).
    for (size_t i = view.find ('<'); i != std::string_view::npos; i = view.find ('<', i + 1))
    {
        if (i + 1 < view.size() && view[i + 1] != '?' && view[i + 1] != '!')
            return view.find ("<?", i) == std::string_view::npos;
    }

    return true;
}

// Blocks that getXmlFromBinary refuses anyway (short, wrong magic, length of 0 or below)
// pass here unchecked.
static bool holdsSafeText (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != 0x21324356)
        return true;

    const auto length = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));

    if (length <= 0)
        return true;

    return isSafeToParse (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, length));
}

// XML forbids an attribute twice in one element, but the framework's reader keeps both,
// and the tree then answers the first while writing back only the last. A child holding
// "id" twice would be bound to one parameter and saved under another's name, so the
// first parameter's value would silently drop out of every later save. Such a block is
// malformed and refused. (The depth is bounded by the check above.)
static bool hasRepeatedProperty (const juce::ValueTree& tree)
{
    for (int i = 1; i < tree.getNumProperties(); ++i)
        for (int j = 0; j < i; ++j)
            if (tree.getPropertyName (i) == tree.getPropertyName (j))
                return true;

    for (const auto& child : tree)
        if (hasRepeatedProperty (child))
            return true;

    return false;
}

void KlammorAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (! holdsSafeText (data, sizeInBytes))
        return;

    // getXmlFromBinary refuses short blocks, a wrong magic number and a length of 0 or
    // below, and stops the text at the end of the block when the length field overstates it.
    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr)
        return;

    const auto stateType = [this]
    {
        const juce::ScopedLock sl (stateTreeLock);
        return parameters.state.getType();
    }();

    if (! xml->hasTagName (stateType))
        return;

    auto newState = juce::ValueTree::fromXml (*xml);

    if (hasRepeatedProperty (newState))
        return;

    // The framework reads "nan" as a number and clamps it into no range, so a parameter
    // would hold NaN and the sound engine would turn every sample into NaN. Like any other
    // value text that is no number, it counts as 0 (the parameter then clamps it).
    for (auto child : newState)
    {
        if (parameters.getParameter (child.getProperty ("id").toString()) == nullptr)
            continue;

        if (child.hasProperty ("value") && std::isnan ((double) child.getProperty ("value")))
            child.setProperty ("value", 0.0, nullptr);
    }

    // A block may name only some parameters (an older or hand-made project). The others
    // must keep their current values, but the framework would reset them to their
    // defaults when it adds their missing children, so they are added here first,
    // holding the value the parameter has now.
    for (auto* parameter : getParameters())
    {
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
        {
            if (! newState.getChildWithProperty ("id", ranged->getParameterID()).isValid())
            {
                juce::ValueTree child ("PARAM");
                child.setProperty ("id", ranged->getParameterID(), nullptr);
                child.setProperty ("value", ranged->convertFrom0to1 (ranged->getValue()), nullptr);
                newState.appendChild (child, nullptr);
            }
        }
    }

    const juce::ScopedLock sl (stateTreeLock);
    parameters.replaceState (newState);
}
