#pragma once

#include <array>

namespace Klammor
{
/** What each voice sounds like, in the order of voiceNames; the voice buttons' help. */
inline constexpr std::array<const char*, 4> voiceDescriptions {
    "Standard bullhorn. Tight mids, gritty horn resonance.",
    "Narrow and metallic, with a short horn echo.",
    "Wider and softer, with slap echo and room.",
    "Broken lo-fi horn: bit and sample-rate crushing."
};
} // namespace Klammor
