// The planet's band texture colours: each band in its own channel, highest
// at the centre column and the band's low row, zero outside the band; a
// band without width or height range is empty.
#include <gtest/gtest.h>
#include "game/PlanetBody.h"
#include "game/PlanetHeightTexture.h"
#include "managed/corlib/CorlibCollections.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"

namespace Game
{
namespace
{
TEST(PlanetHeightTexture, EachBandFillsItsChannelByHeightAndOffsetFromItsCentre)
{
    ASSERT_NE(EnsureKavexTestDomain(), nullptr);
    auto* bands = static_cast<KavexArrayOf<PlanetBand*>*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<PlanetBand*>(), 4));
    for (uintptr_t i = 0; i < 4; ++i)
        KavexGCWriteBarrier(&(*bands)[i], PlanetBand::New());
    PlanetBand* second = (*bands)[1];
    second->low = 0.25f;
    second->high = 0.75f;
    second->centre = 0.5f;
    second->width = 0.25f;
    KavexArrayOf<QuarnEngine::Color>* colours = PlanetHeightTexture::BandColours(bands);
    ASSERT_EQ(colours->Length(), 65536u);
    struct Texel
    {
        int32_t row, column;
        float green;
    };
    const Texel texels[] = {
        {64, 128, 1.0f},  // the low edge at the centre
        {128, 128, 0.5f}, // half way up
        {128, 96, 0.25f}, // half way up, half way out
        {192, 128, 0.0f}, // the high edge
        {63, 128, 0.0f},  // below the band
        {200, 128, 0.0f}, // above it
        {64, 192, 0.0f},  // at the width
        {64, 10, 0.0f},   // beyond it
        {0, 0, 0.0f},     // the zero bands' own corner stays empty too
    };
    for (const Texel& texel : texels)
    {
        const QuarnEngine::Color colour = (*colours)[static_cast<uintptr_t>(texel.row * 256 + texel.column)];
        EXPECT_FLOAT_EQ(colour.g, texel.green) << texel.row << ", " << texel.column;
        // Zero bands leave their channels empty.
        EXPECT_EQ(colour.r, 0.0f);
        EXPECT_EQ(colour.b, 0.0f);
        EXPECT_EQ(colour.a, 0.0f);
    }
}
} // namespace
} // namespace Game
