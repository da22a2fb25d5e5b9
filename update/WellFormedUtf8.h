#pragma once

#include <cstddef>

namespace Klammor
{

/** True when the bytes are well-formed UTF-8 as RFC 3629 defines it: no stray or missing
    continuation bytes, no overlong forms, no surrogates, nothing above U+10FFFF. Zero
    bytes count as ordinary characters.

    Text from outside (a server's answer, a host's saved state, the settings file) must
    pass this before the framework turns it into strings: the framework's UTF-8 handling
    trusts the lead byte of every sequence and sizes its buffers from decoded characters,
    so a malformed sequence makes it read, and an overlong one write, past the end of a
    buffer.
*/
bool isWellFormedUtf8 (const char* bytes, size_t numBytes) noexcept;

} // namespace Klammor
