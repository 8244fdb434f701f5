#pragma once
// The 6-byte real of stored run states: byte 0 is the exponent biased by 129 (0 means the
// value 0), bytes 1 to 5 a 39-bit fraction with the least significant byte first, and the
// top bit of byte 5 the sign. Value = (-1)^s * 2^(e-129) * (1 + f / 2^39).

#include <array>
#include <cstdint>

namespace zentra::real48 {

using Bytes = std::array<uint8_t, 6>;

double decode(const Bytes& bytes);

// Rounds to the nearest representable value. Values too small for the format become 0;
// values too large (and infinities, NaN) return false and leave `out` untouched.
bool encode(double value, Bytes& out);

}  // namespace zentra::real48
