// What the layered kinds share: a creation that fails at the 2 GB limit or
// in allocation leaves the earlier shape with its pixels, so that shape and
// block always agree.
#include <gtest/gtest.h>
#include <functional>
#include "Runtime/Graphics/CubemapArray.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "tests/Runtime/Graphics/LayeredTextureTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace LayeredTextureTests
{
constexpr uint32_t kRGBA8 = 8;

class LayeredTextureFailureTest : public LayeredTextureTest
{
protected:
    void TearDown() override
    {
        // The flag and the allocator hook outlive the test object. Resetting them here also covers
        // a test that an ASSERT ended early, which would otherwise leave later tests with a
        // failing allocator.
        gFailTexturePixelAllocations = false;
        LayeredTexture::SetPixelAllocatorForTests(nullptr);
        LayeredTextureTest::TearDown();
    }
};

TEST_F(LayeredTextureFailureTest, AFailedCreationKeepsTheEarlierShapeAndItsPixels)
{
    using Create = std::function<bool(LayeredTexture&, int32_t size, int32_t layers)>;
    // One row per layered kind. The create function casts down to the type that the same row's
    // make function returned, so the two must be kept paired.
    struct Kind
    {
        const char* name;
        LayeredTexture* (*make)();
        Create create;
        // Sizes past 2 GB at 4 bytes a texel: 1024 x 1024 x 1024 is 4 GB for the volume, 16384 x
        // 16384 is 1 GB a slice, so 2048 slices are 2 TB, and two cubes of six such faces are 12
        // GB.
        int32_t hugeSize, hugeLayers;
    };
    const Kind kinds[] = {
        {"Texture3D", [] { return static_cast<LayeredTexture*>(NewRegisteredObject<Texture3D>()); },
         [](LayeredTexture& t, int32_t size, int32_t layers) { return static_cast<Texture3D&>(t).InitializeStorage(size, size, layers, kRGBA8, 0, 1); },
         1024, 1024},
        {"Texture2DArray", [] { return static_cast<LayeredTexture*>(NewRegisteredObject<Texture2DArray>()); },
         [](LayeredTexture& t, int32_t size, int32_t layers) { return static_cast<Texture2DArray&>(t).InitializeStorage(size, size, layers, kRGBA8, 0, 1); },
         16384, 2048},
        {"CubemapArray", [] { return static_cast<LayeredTexture*>(NewRegisteredObject<CubemapArray>()); },
         [](LayeredTexture& t, int32_t size, int32_t layers) { return static_cast<CubemapArray&>(t).InitializeStorage(size, size, layers, kRGBA8, 0, 1); },
         16384, 2},
    };
    // Installed before the first creation, so the block that has to survive comes from the same
    // allocator that later fails.
    LayeredTexture::SetPixelAllocatorForTests(&FailingPixelAllocator);
    for (const Kind& kind : kinds)
    {
        LayeredTexture* texture = kind.make();
        texture->Reset();
        ASSERT_TRUE(kind.create(*texture, 2, 2)) << kind.name;
        const uint8_t* pixels = texture->GetPixelData();
        const uint64_t size = texture->GetDataSize();
        // The oversized shape is tried with a working allocator, so its refusal comes from the
        // size alone. The second pass asks for 4 x 4 x 4 texels, well within the limit, so only
        // the allocation can fail.
        for (bool allocationFails : {false, true})
        {
            gFailTexturePixelAllocations = allocationFails;
            ScopedLogCapture capture;
            // Past 2 GB, or a small shape whose block cannot be had.
            EXPECT_FALSE(allocationFails ? kind.create(*texture, 4, 4) : kind.create(*texture, kind.hugeSize, kind.hugeLayers)) << kind.name;
            gFailTexturePixelAllocations = false;
            EXPECT_EQ(texture->GetDataWidth(), 2) << kind.name << allocationFails;
            EXPECT_EQ(texture->GetDepth(), 2) << kind.name << allocationFails;
            EXPECT_EQ(texture->GetDataSize(), size) << kind.name << allocationFails;
            // The address is compared too: the earlier block itself has to stay, not a new one of
            // equal size.
            EXPECT_EQ(texture->GetPixelData(), pixels) << kind.name << allocationFails;
            if (!allocationFails)
            {
                EXPECT_EQ(capture.CountContaining("is too large"), 1u) << kind.name;
            }
        }
    }
}

// Stored pixels are kept only when the shape is one the engine can walk and
// the stored size and the bytes that came with it cover it.
TEST_F(LayeredTextureTest, StoredPixelsThatDoNotCoverAValidShapeAreDroppedWithOneError)
{
    struct Case
    {
        const char* name;
        int32_t format, depth;
        // Both are added to the bytes of one layer. For a slice of 16 bytes, "a byte short" stores
        // the size 16 with 15 bytes of image, while "stored size short" has 12 for both, so size
        // and bytes agree but do not cover the shape.
        int32_t dataSizeChange, bytesChange;
        bool kept;
    };
    const Case cases[] = {
        {"valid", 8, 1, 0, 0, true},
        {"a byte short", 8, 1, 0, -1, false},
        {"stored size short", 8, 1, -4, -4, false},
        {"invalid format", 999, 1, 0, 0, false},
        {"no layer", 8, 0, 0, 0, false},
        {"negative layers", 8, -3, 0, 0, false},
    };
    for (LayeredKind kind : {LayeredKind::kVolume, LayeredKind::kArray, LayeredKind::kCubeArray})
    {
        // 2×2 RGBA8 layers: one slice, or one cube of six faces.
        const int32_t layerBytes = kind == LayeredKind::kCubeArray ? 6 * 16 : 16;
        for (const Case& c : cases)
        {
            StoredLayered stored;
            stored.kind = kind;
            stored.format = c.format;
            // The zero and negative depths keep the size and bytes of one whole layer, so the
            // depth is the only thing wrong with them.
            stored.depth = c.depth;
            stored.dataSize = uint32_t(layerBytes + c.dataSizeChange);
            stored.image.assign(size_t(layerBytes + c.bytesChange), 3);
            ScopedLogCapture capture;
            // Read needs its type at compile time, so the kind picks one of three instantiations
            // here; it must match stored.kind, which picks the stored class name and fields.
            LayeredTexture* texture = kind == LayeredKind::kVolume  ? static_cast<LayeredTexture*>(Read<Texture3D>(stored))
                                      : kind == LayeredKind::kArray ? static_cast<LayeredTexture*>(Read<Texture2DArray>(stored))
                                                                    : static_cast<LayeredTexture*>(Read<CubemapArray>(stored));
            const char* name = StoredLayered::ClassName(kind);
            EXPECT_EQ(texture->GetPixelData() != nullptr, c.kept) << name << ": " << c.name;
            // The capture is new for each case and counts every message, so a valid texture must
            // load without logging anything.
            EXPECT_EQ(capture.Count(), c.kept ? 0u : 1u) << name << ": " << c.name;
        }
    }
}
} // namespace LayeredTextureTests
