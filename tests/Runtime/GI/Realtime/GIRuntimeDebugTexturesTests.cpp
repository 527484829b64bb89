// Runtime debug textures: their keys, the input lighting texture's size,
// albedo refused before it exists and copied once it does, a system's
// rectangle of its irradiance atlas, and the overlay record that draws none
// of them by itself.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GI/GISystemTexture.h"
#include "Runtime/GI/Realtime/AtlasTextureRecord.h"
#include "Runtime/GI/Realtime/GIDebugOverlay.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "tests/Runtime/GI/Realtime/GIRuntimeTestSupport.h"

namespace GIRuntimeDebugTexturesTests
{
constexpr int32_t kScene = 9;
// A system goes by two hashes. The data hash names its files and finds its radiosity data and
// output textures, while the kit hash is what the debug textures are asked for and keyed by.
const Hash128 kSystemData(0x61, 0x01);
const Hash128 kSystemKit(0x62, 0x01);
const Hash128 kAtlas(0x63, 0x03);

// Tests that need pixels call LoadSystem first; the key test and the overlay test work without any
// loaded system.
class GIRuntimeDebugTexturesTest : public GIRuntimeTest
{
protected:
    // A 4 x 4 system at (2, 1) of an 8-texel atlas, with the sample points given.
    void LoadSystem(int32_t samplePoints)
    {
        WriteSystemFiles(kSystemData, kSystemKit, 4, 4);
        // This is written after the general set of files, so that the workspace the load reads has
        // the wanted number of sample points.
        WriteFile(kSystemData, "iws.neo", WriteGIDataObjectBytes(kGIInputWorkspaceVersion, samplePoints, 0, IdentifierBytes(kSystemKit)));
        AddSystem(kSystemKit, kSystemData, AddAtlas(8, kAtlas), 2, 1);
        LoadAndApply(kScene);
    }
    // The result of the lookup is dereferenced unchecked, so LoadSystem must have run before.
    RadiosityData& Data() { return *m_Manager->dataStore.FindRadiosityData(kSystemData); }
    static std::vector<uint8_t> PixelsOf(Texture2D& texture)
    {
        const SharedTextureData* data = texture.GetPixelData();
        // The size is worked out from the texture's dimensions and format, so bytes stored past
        // the first width x height texels are not copied.
        const size_t bytes = size_t(texture.GetDataWidth()) * texture.GetDataHeight() * GetBytesPerPixel(texture.GetTextureFormat());
        return std::vector<uint8_t>(data->data.data(), data->data.data() + bytes);
    }
};

TEST_F(GIRuntimeDebugTexturesTest, TheKeyIsTheKindSeededByTheSystemAndTheVersionOfWhatItShows)
{
    auto expected = [&](int32_t kind, const int32_t* version) {
        // Both halves of the kit hash serve as the seed. SpookyHash reads its seed from these two
        // variables and writes the result back into them, so the second call is seeded by the
        // result of the first.
        uint64_t first = kSystemKit.u64[0], second = kSystemKit.u64[1];
        SpookyHash::Hash128(&kind, sizeof(kind), &first, &second);
        if (version)
            SpookyHash::Hash128(version, sizeof(*version), &first, &second);
        return Hash128(first, second);
    };
    // The two versions are given different values, so that a key built with the wrong one cannot
    // match.
    m_Manager->albedoVersion = 3;
    m_Manager->outputVersion = 11;
    // Kinds 1 and 2 show albedo and follow albedoVersion; kinds 3, 4 and 7 below show solver
    // output and follow outputVersion.
    for (int32_t kind : {1, 2})
        EXPECT_EQ(m_Manager->GetRuntimeDebugTextureKey(kSystemKit, kind), expected(kind, &m_Manager->albedoVersion)) << kind;
    for (int32_t kind : {3, 4, 7})
        EXPECT_EQ(m_Manager->GetRuntimeDebugTextureKey(kSystemKit, kind), expected(kind, &m_Manager->outputVersion)) << kind;
    const Hash128 albedo = m_Manager->GetRuntimeDebugTextureKey(kSystemKit, 1);
    ++m_Manager->outputVersion;
    EXPECT_EQ(m_Manager->GetRuntimeDebugTextureKey(kSystemKit, 1), albedo) << "new output does not touch the albedo's key";
    ++m_Manager->albedoVersion;
    EXPECT_NE(m_Manager->GetRuntimeDebugTextureKey(kSystemKit, 1), albedo);
}

TEST_F(GIRuntimeDebugTexturesTest, TheInputLightingTextureHoldsOneTexelPerSamplePointInARoughSquare)
{
    // For 10 points the width is the whole part of the square root, 3, and 3 x 4 texels hold them
    // with 2 to spare. A single point gets 1 x 2, so a texel is left over even where the points
    // would fill the rows exactly.
    struct Case
    {
        int32_t points, width, height;
    };
    for (const Case& c : {Case{10, 3, 4}, Case{1, 1, 2}})
    {
        SCOPED_TRACE(c.points);
        // Both cases load the same hashes, so each starts with a new manager that holds nothing of
        // the case before.
        m_Manager = std::make_unique<GIRuntimeManager>();
        LoadSystem(c.points);
        Texture2D* texture = m_Manager->CreateRuntimeDebugTexture(kSystemKit, kGITextureInputWorkspace);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), c.width);
        EXPECT_EQ(texture->GetDataHeight(), c.height);
        // Unlit points are opaque black; the texels past the last point stay zero.
        const std::vector<uint8_t> pixels = PixelsOf(*texture);
        // With four bytes per texel this is the alpha of the last point: byte 39 for 10 points.
        // The next check reads byte 43, the alpha of the eleventh texel, still inside the 48 bytes
        // of the texture.
        EXPECT_EQ(pixels[size_t(c.points - 1) * 4 + 3], 255);
        EXPECT_EQ(pixels[size_t(c.points) * 4 + 3], 0);
        // The created texture is destroyed by the caller; the manager is replaced in the next
        // round without regard to it.
        DestroySingleObject(texture);
    }
}

TEST_F(GIRuntimeDebugTexturesTest, AnAlbedoTextureIsRefusedBeforeTheAlbedoExistsAndCopiesItAfter)
{
    LoadSystem(4);
    EXPECT_EQ(m_Manager->CreateRuntimeDebugTexture(kSystemKit, kGITextureAlbedo), nullptr);
    EXPECT_EQ(m_Manager->CreateRuntimeDebugTexture(Hash128(5, 5), kGITextureIrradiance), nullptr) << "not in the mapping";
    // Asking for the data is what brings the albedo into existence. Nothing else happens between
    // the refused request above and the successful one below.
    uint8_t* albedo = Data().GetAlbedoTextureData();
    ASSERT_NE(albedo, nullptr);
    // The 64 bytes are all different, so a swapped channel or a shifted row would show in the
    // comparison.
    for (int i = 0; i < 4 * 4 * 4; ++i)
        albedo[i] = uint8_t(i);
    Texture2D* texture = m_Manager->CreateRuntimeDebugTexture(kSystemKit, kGITextureAlbedo);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetDataWidth(), 4);
    EXPECT_EQ(PixelsOf(*texture), std::vector<uint8_t>(albedo, albedo + 4 * 4 * 4));
    DestroySingleObject(texture);
}

TEST_F(GIRuntimeDebugTexturesTest, AnIrradianceTextureIsTheSystemsRectangleOfItsAtlas)
{
    LoadSystem(4);
    Texture2D* atlas = m_Manager->GetSystemOutputTexture(kSystemData, 0);
    ASSERT_NE(atlas, nullptr);
    // The pixels are written straight into the atlas texture's own data, past its const access, so
    // that the test knows each texel.
    uint8_t* pixels = const_cast<uint8_t*>(atlas->GetPixelData()->data.data());
    // Every texel of the atlas holds its own index, 0 to 63, as a four-byte integer, so a copied
    // texel tells where it came from.
    for (int32_t i = 0; i < 8 * 8; ++i)
        std::memcpy(pixels + size_t(i) * 4, &i, 4);
    Texture2D* texture = m_Manager->CreateRuntimeDebugTexture(kSystemKit, kGITextureIrradiance);
    ASSERT_NE(texture, nullptr);
    const std::vector<uint8_t> copied = PixelsOf(*texture);
    ASSERT_EQ(copied.size(), 4u * 4u * 4u);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            int32_t texel = 0;
            std::memcpy(&texel, copied.data() + size_t(y * 4 + x) * 4, 4);
            // The system sits at column 2 of row 1. Its first texel is therefore atlas texel 1 * 8
            // + 2 = 10 and its last, at x = 3 and y = 3, is 4 * 8 + 5 = 37.
            EXPECT_EQ(texel, (y + 1) * 8 + x + 2) << x << "," << y;
        }
    DestroySingleObject(texture);
}

TEST_F(GIRuntimeDebugTexturesTest, TheOverlayRecordExistsFromStartUpAndItsStepFetchesNothing)
{
    GIDebugOverlay* overlay = GetGIDebugOverlay();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->selectedRenderer, 0);
    EXPECT_EQ(overlay->textureKind, kGITextureIrradiance);
    EXPECT_EQ(overlay->filterMode, 0);
    EXPECT_FALSE(overlay->autoCycle);
    EXPECT_FALSE(overlay->paused);
    EXPECT_EQ(overlay->currentIndex, 0);
    EXPECT_EQ(overlay->cycleInterval, 2.0f);
    EXPECT_EQ(overlay->nextCycleTime, 0.0);
    // The playing state belongs to the whole process, so it is saved here and put back right after
    // the step.
    const bool playing = IsWorldPlaying();
    SetIsWorldPlaying(true);
    RunGIDebugOverlayStep(640, 480);
    SetIsWorldPlaying(playing);
    // With selectedRenderer at 0 the step has no renderer to show a texture for, and the texture's
    // id stays 0.
    EXPECT_EQ(overlay->textureInstanceID, 0);
    EXPECT_EQ(overlay->selectedRenderer, 0);
}
}
