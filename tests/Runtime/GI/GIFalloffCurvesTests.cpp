// The GI runtime's falloff curves: the thirteen sample distances, the
// default table, and the tables each falloff model builds from them.
#include <gtest/gtest.h>
#include <algorithm>
#include "Runtime/GI/GIFalloffCurves.h"
#include "Runtime/Graphics/LightFalloff.h"

namespace GIFalloffCurvesTests
{
// A table has sixteen entries: 0 and 1 are zero, 2 to 14 hold one value for each of the thirteen
// sample distances, and 15 is one.
TEST(GIFalloffCurves, TheDefaultTableSampleDistancesAndTablesOfEachModel)
{
    const GIFalloffCurves& curves = GetGIFalloffCurves();
    const float distances[13] = {0.681385f, 0.534522f, 0.443203f, 0.377964f, 0.327327f, 0.285714f, 0.25f,
                                 0.218218f, 0.188982f, 0.161165f, 0.133631f, 0.104828f, 0.071429f};
    for (int i = 0; i < 13; ++i)
        EXPECT_EQ(curves.sampleDistances[i], distances[i]) << i;
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(curves.defaults[i], 0.0f) << i;
    EXPECT_EQ(curves.defaults[15], 1.0f);

    LightFalloffTableCache cache(curves);
    const float range = 3.0f;
    const float* engine = cache.Get(3, range)->GetValues();
    // The pointers are compared, not the values: a different model and a different range still
    // give the very same table.
    EXPECT_EQ(cache.Get(4, 7.0f)->GetValues(), engine) << "models 3 and 4 share the default table";
    const float* windowed = cache.Get(0, range)->GetValues();
    const float* inverse = cache.Get(1, range)->GetValues();
    const float* linear = cache.Get(2, range)->GetValues();
    for (const float* table : {engine, windowed, inverse, linear})
    {
        EXPECT_EQ(table[0], 0.0f);
        EXPECT_EQ(table[1], 0.0f);
        EXPECT_EQ(table[15], 1.0f);
    }
    for (int i = 2; i <= 14; ++i)
    {
        // Entry i reads distance i - 2, scaled by the range. For i = 8 that is d = 0.25 and c =
        // 0.75, so inverse is 1 / 0.5625 = 1.778, windowed is that times 0.99609 squared = 1.764,
        // and linear is 7 / 13 * 3 = 1.615. The engine table uses d without the range.
        const float d = distances[i - 2], c = d * range;
        const float s = std::clamp(1.0f - (c * c / (range * range)) * (c * c / (range * range)), 0.0f, 1.0f);
        EXPECT_FLOAT_EQ(engine[i], LightFalloff(d * d)) << i;
        EXPECT_FLOAT_EQ(windowed[i], 1.0f / (c * c) * s * s) << i;
        EXPECT_FLOAT_EQ(inverse[i], 1.0f / (c * c)) << i;
        EXPECT_FLOAT_EQ(linear[i], float(i - 1) / 13.0f * range) << i;
    }
}
}
