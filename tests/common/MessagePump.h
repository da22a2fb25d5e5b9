#pragma once

// Lets a test run the message loop itself, one step at a time, on the thread that runs
// the tests.

#include <juce_events/juce_events.h>

namespace juce
{
// The platform's one-message step of the dispatch loop (juce_events, Linux run loop).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}
