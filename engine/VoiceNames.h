#pragma once

#include <array>

namespace Klammor
{
/** The four voices, in voice order. A name's position is the choice index of "mode",
    the row of the voice table and the voice button it labels.
*/
inline constexpr std::array<const char*, 4> voiceNames { "CLASSIC", "POLICE", "STADIUM", "CRUSHED" };

inline constexpr int numVoices = (int) voiceNames.size();
} // namespace Klammor
