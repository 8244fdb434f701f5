/*
 * Converts between double and a 6-byte floating format by splitting off the exponent and scaling
 * the fraction to 39 bits. Decoding is a direct rebuild; encoding also has to deal with rounding
 * and with values outside the format's range.
 */
#include "platform/base/real48.h"

#include <cmath>

namespace zentra::real48 {

namespace {
constexpr int kBias = 129;
constexpr int kFractionBits = 39;
constexpr uint64_t kFractionScale = uint64_t(1) << kFractionBits;
}  // namespace

double decode(const Bytes& b)
{
    const int exponent = b[0];
    if (exponent == 0)
        return 0.0;
    uint64_t fraction = 0;
    for (int i = 5; i >= 1; --i)
        fraction = (fraction << 8) | b[i];
    const bool negative = (b[5] & 0x80) != 0;
    // Removes the sign bit, which came in as bit 39 with the top byte.
    fraction &= kFractionScale - 1;
    const double mantissa = 1.0 + double(fraction) / double(kFractionScale);
    const double value = std::ldexp(mantissa, exponent - kBias);
    return negative ? -value : value;
}

bool encode(double value, Bytes& out)
{
    if (!std::isfinite(value))
        return false;
    if (value == 0.0) {
        out.fill(0);
        return true;
    }
    const bool negative = value < 0;
    int exp2 = 0;
    // frexp gives m in [0.5, 1): value = m * 2^exp2 = (2m) * 2^(exp2-1).
    const double m = std::frexp(std::fabs(value), &exp2);
    // For 10.0, frexp gives m = 0.625 and exp2 = 4, so the fraction is 0.25 * 2^39 = 2^37 and the
    // exponent 4 - 1 + 129 = 132.
    uint64_t fraction = uint64_t(std::llround((2.0 * m - 1.0) * double(kFractionScale)));
    int exponent = exp2 - 1 + kBias;
    if (fraction == kFractionScale) {  // rounding carried into the next power of two
        fraction = 0;
        ++exponent;
    }
    // Exponent 0 is reserved for the value 0, so anything this small becomes 0, without its sign.
    // Both range tests come after the rounding carry, which can raise the exponent.
    if (exponent <= 0) {
        out.fill(0);
        return true;
    }
    if (exponent > 255)
        return false;
    out[0] = uint8_t(exponent);
    for (int i = 1; i <= 5; ++i) {
        out[i] = uint8_t(fraction & 0xFF);
        fraction >>= 8;
    }
    // The fraction is below 2^39, so the top bit of byte 5 is still free for the sign.
    if (negative)
        out[5] |= 0x80;
    return true;
}

}  // namespace zentra::real48
