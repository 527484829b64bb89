#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "Runtime/Graphics/LOD/LODFade.h"

namespace
{
TEST(LODFade, PacksTheFractionAndHowTheRendererFades)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        uint8_t rendererMask;
        uint8_t activeMask;
        float fade;
        uint32_t packed;
    };
    const Case cases[] = {
        // One active LOD: fading on its own only with a fade.
        {1, 1, 0.0f, 0},
        {1, 1, 1.0f, 0x1FFFF},
        {1, 1, 0.5f, 0x10000 | 32767},
        // Out of range and NaN saturate instead of converting out of range.
        {1, 1, 2.0f, 0x1FFFF},
        {1, 1, inf, 0x1FFFF},
        {1, 1, -1.0f, 0x10000},
        {1, 1, nan, 0x10000},
        // A cross-fade: the coarser side 2, the finer 3, clamped away from 0, 0.5 and 1.
        {1, 3, 0.25f, 0x20000 | 16383},
        {2, 3, 0.25f, 0x30000 | 16383},
        {1, 3, 0.0f, 0x20000 | 65},
        {1, 3, 0.5f, 0x20000 | 32701},
        {1, 3, 0.7f, 0x20000 | 45874},
        {1, 3, 1.0f, 0x20000 | 65469},
        {4, 6, -3.0f, 0x30000 | 65},
        {1, 3, nan, 0x20000},
        // In both LODs of the cross-fade, or nothing to go by: no fade.
        {3, 3, 0.4f, 0},
        {1, 0, 0.5f, 0},
        {1, 7, 0.5f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        EXPECT_EQ(c.packed, CalculateLODFade(c.rendererMask, c.activeMask, c.fade));
    }
}
} // namespace
