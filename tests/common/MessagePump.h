#pragma once

// Lets a test run the message loop itself, one step at a time, on the thread that runs
// the tests: for window events, timers and messages posted from other threads.

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// The platform's one-message step of the dispatch loop (juce_events, Linux run loop).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace KlammorTest
{
/** Runs every message that is waiting: posted callbacks, async updates, window events. */
inline void pumpMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

/** Runs the message loop until the condition holds or the time is up; true when it holds. */
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() >= end)
            return false;

        pumpMessages();
        juce::Thread::sleep (1);
    }

    return true;
}

/** Runs the message loop for a while: for things that arrive from the window system or a timer. */
inline void pumpFor (int milliseconds)
{
    pumpUntil ([] { return false; }, milliseconds);
}
} // namespace KlammorTest
