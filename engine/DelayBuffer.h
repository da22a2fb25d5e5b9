#pragma once

#include <cstddef>
#include <vector>

namespace Klammor
{
/** A one-channel ring of samples. The engine owns the rings and does its own reading and
    writing, since each of its delays taps the ring in a slightly different way; this only
    keeps the storage and the write position together.
*/
struct DelayBuffer
{
    /** Makes the ring numSamples + 2 slots long, all silent, writing from slot 0.
        Allocates only when the ring grows beyond any earlier preparation.
    */
    void prepare (int numSamples);

    std::vector<float> buffer;
    int writeIndex = 0;     // slot the next sample goes to
    int length = 1;         // equals buffer.size() once prepared
};
} // namespace Klammor
