#include "engine/DelayBuffer.h"

namespace Klammor
{
void DelayBuffer::prepare (int numSamples)
{
    // assign reuses the capacity already held and leaves nothing of the old content.
    buffer.assign ((std::size_t) numSamples + 2, 0.0f);
    length = (int) buffer.size();
    writeIndex = 0;
}
} // namespace Klammor
