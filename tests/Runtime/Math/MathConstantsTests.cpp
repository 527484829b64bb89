#include <gtest/gtest.h>
#include <bit>
#include <cstdint>
#include "Runtime/Math/MathConstants.h"

// The shared constants are the very floats the files that took them wrote
// for themselves, so no angle they compute moves by a bit.
TEST(MathConstants, AreTheFloatsOfPiAndOfPiOver180)
{
    EXPECT_EQ(std::bit_cast<uint32_t>(kPi), 0x40490FDBu);
    EXPECT_EQ(std::bit_cast<uint32_t>(kPi), std::bit_cast<uint32_t>(3.1415927f));
    EXPECT_EQ(std::bit_cast<uint32_t>(kDegreesToRadians), 0x3C8EFA35u);
    EXPECT_EQ(std::bit_cast<uint32_t>(kDegreesToRadians), std::bit_cast<uint32_t>(0.017453292f));
}
