// Feeds arbitrary bytes to the saved-state reader, as a host does with whatever a project
// file holds. Besides crashes and sanitizer reports it checks what must hold after any
// restore: every parameter is finite and inside its range, and the state written
// afterwards is a well-formed block that restores to exactly itself.

#include "FuzzSupport.h"

#include "engine/KlammorAudioProcessor.h"

#include <cmath>
#include <cstdint>

namespace
{
KlammorAudioProcessor* processor = nullptr;   // one for the whole run; reachable, so not a leak
juce::MemoryBlock defaultState;

juce::MemoryBlock save()
{
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    return block;
}

void restore (const juce::MemoryBlock& block)
{
    processor->setStateInformation (block.getData(), (int) block.getSize());
}

void checkParameters()
{
    for (auto* parameter : processor->getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        KLAMMOR_FUZZ_CHECK (ranged != nullptr, "every parameter is a ranged one");

        const auto id = ranged->getParameterID();
        const auto raw = processor->parameters.getRawParameterValue (id)->load();
        const auto& range = ranged->getNormalisableRange();

        KLAMMOR_FUZZ_CHECK (std::isfinite (raw), id + " holds " + juce::String (raw));
        KLAMMOR_FUZZ_CHECK (raw >= range.start && raw <= range.end, id + " holds " + juce::String (raw));
    }
}

void checkBlockFormat (const juce::MemoryBlock& block)
{
    KLAMMOR_FUZZ_CHECK (block.getSize() > 9, "a written state is never empty");

    const auto* bytes = static_cast<const char*> (block.getData());
    KLAMMOR_FUZZ_CHECK (juce::ByteOrder::littleEndianInt (bytes) == 0x21324356u, "magic number");
    KLAMMOR_FUZZ_CHECK (juce::ByteOrder::littleEndianInt (bytes + 4) == (uint32_t) block.getSize() - 9,
                        "length field is the size minus 9");
    KLAMMOR_FUZZ_CHECK (bytes[block.getSize() - 1] == 0, "trailing zero byte");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    KlammorFuzz::initialiseProcess();
    processor = new KlammorAudioProcessor();
    defaultState = save();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    // Every input starts from the same tree, so a crash case replays on its own.
    restore (defaultState);

    processor->setStateInformation (data, (int) size);
    checkParameters();

    const auto first = save();
    checkBlockFormat (first);

    restore (first);
    checkParameters();

    const auto second = save();
    KLAMMOR_FUZZ_CHECK (first == second, "a written state restores to exactly itself:\n"
                                             + juce::String::fromUTF8 ((const char*) first.getData() + 8, (int) first.getSize() - 9)
                                             + "\n" + juce::String::fromUTF8 ((const char*) second.getData() + 8, (int) second.getSize() - 9));
    return 0;
}
