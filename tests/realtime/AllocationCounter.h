#pragma once

#include <cstddef>

namespace AllocationCounter
{
/** While an instance lives, every heap allocation made on this thread (operator new in
    all its forms, malloc, calloc, realloc) is counted. Other threads are not counted, so
    a background thread of the framework cannot spoil a measurement of the audio thread.
*/
struct ScopedCount
{
    ScopedCount();
    ~ScopedCount();

    std::size_t allocations() const;
};
} // namespace AllocationCounter
