/*
 * Runs the six-byte Real48 codec both ways: exact byte layouts, round trips within a relative
 * tolerance, and numbers that encode refuses or turns into zero.
 */
#include "platform/base/real48.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zentra;

TEST(Real48, KnownByteLayouts)
{
    // The first byte is the exponent, 0x81 standing for 2^0; the last holds the sign in its top
    // bit. So -10 gives 0x81 + 3 = 0x84, and 0x80 | 0x20 (the quarter) = 0xA0.
    struct Case {
        double value;
        real48::Bytes bytes;
    } cases[] = {
        {0.0, {0, 0, 0, 0, 0, 0}},         {1.0, {0x81, 0, 0, 0, 0, 0}},
        {-1.0, {0x81, 0, 0, 0, 0, 0x80}},  {2.0, {0x82, 0, 0, 0, 0, 0}},
        {0.5, {0x80, 0, 0, 0, 0, 0}},      {1.5, {0x81, 0, 0, 0, 0, 0x40}},  // fraction 2^38: top fraction bit
        {-10.0, {0x84, 0, 0, 0, 0, 0xA0}},                                   // 1.25 * 2^3
    };
    for (const auto& c : cases) {
        real48::Bytes out{};
        ASSERT_TRUE(real48::encode(c.value, out));
        EXPECT_EQ(out, c.bytes) << c.value;
        EXPECT_EQ(real48::decode(c.bytes), c.value);
    }
}

TEST(Real48, RoundTripKeepsAbout39BitsOfPrecision)
{
    for (double v : {3.14159265358979, -123456.789, 1e-30, 6.02e23, 0.1}) {
        real48::Bytes b{};
        ASSERT_TRUE(real48::encode(v, b));
        EXPECT_NEAR(real48::decode(b), v, std::fabs(v) * 1e-11) << v;
    }
}

TEST(Real48, OutOfRangeValues)
{
    real48::Bytes b{};
    EXPECT_FALSE(real48::encode(1e40, b));
    EXPECT_FALSE(real48::encode(NAN, b));
    ASSERT_TRUE(real48::encode(1e-40, b));  // too small: zero
    EXPECT_EQ(b, (real48::Bytes{0, 0, 0, 0, 0, 0}));
}
