/*
 * Steps a counter once per draw, scrambles it into 64 bits and scales those to the asked range.
 */
#include "planning/ga_random.h"

#include <cassert>

namespace zentra::planning {

int SeededRandom::Draw(int n)
{
    assert(n >= 1);
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state_;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // Keeps the high 64 bits of z times n, so the result stays below n: z = 2^63 with n = 10 gives
    // 5.
    return static_cast<int>((static_cast<unsigned __int128>(z) * static_cast<unsigned>(n)) >> 64);
}

}  // namespace zentra::planning
