#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

// The entry points libFuzzer calls; each fuzz target defines them.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace KlammorFuzz
{
/** Sets the process up the way a host would before the first plug-in call: JUCE's
    message manager on this thread, and HOME pointed at a fresh temporary folder so that
    nothing the product writes (its settings file) touches the user's own files.
    Safe to call more than once.
*/
void initialiseProcess();

/** Fails the run with a message; libFuzzer then saves the input as a crash case. */
[[noreturn]] void fail (const juce::String& message);
} // namespace KlammorFuzz

#define KLAMMOR_FUZZ_CHECK(condition, message) \
    do { if (! (condition)) KlammorFuzz::fail (juce::String (#condition) + ": " + (message)); } while (false)
