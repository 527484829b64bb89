// The sprite render data: defaults, texture coordinates from positions with
// packing rotations, copy-on-write geometry and the device buffers.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace SpriteRenderDataTests
{
// Remembers the names given to buffers and counts in-place updates.
class NamingNullDevice : public GfxDeviceNull
{
public:
    // Both overrides only record what the upload code asks for, so a test can tell newly made
    // buffers from old ones written again.
    void SetBufferName(GfxBuffer*, const char* name) override { names.push_back(name); }
    void UpdateBufferData(GfxBuffer* buffer, const void* data, size_t offset, size_t size) override
    {
        ++inPlaceUpdates;
        // Still forwards to the null device, so counting does not change what happens to the
        // buffer.
        GfxDeviceNull::UpdateBufferData(buffer, data, offset, size);
    }
    std::vector<std::string> names;
    int inPlaceUpdates = 0;
};

class SpriteRenderDataTest : public ObjectModelTest
{
protected:
    Texture2D* NewTexture(int32_t width, int32_t height)
    {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        EXPECT_TRUE(texture->InitializeStorage(width, height, 4, 0, 1, 1));
        return texture;
    }
    // One vertex at the position, its coordinates preset to (9, 9).
    static void SetSingleVertex(SpriteRenderData& data, const Vector3f& position)
    {
        // The pointer comes with a reference, which is released at the end so that the record is
        // the sole holder again.
        SharedMeshData* geometry = data.AcquireUniqueData();
        SetSpriteVertexCount(*geometry, 1);
        // A value that generation would not produce for these tests' positions, so reading (9, 9)
        // back means that the coordinates were not touched.
        const Vector2f preset(9.0f, 9.0f);
        SetSpriteChannelData(*geometry, kShaderChannelPosition, &position, 1);
        SetSpriteChannelData(*geometry, kShaderChannelTexCoord0, &preset, 1);
        geometry->Release();
    }
    static Vector2f FirstUV(const SharedMeshData& geometry)
    {
        Vector2f uv(0.0f, 0.0f);
        const StridedChannel channel = geometry.GetVertexData().GetChannelPointer(kShaderChannelTexCoord0);
        if (channel.pointer)
            memcpy(&uv, channel.pointer, sizeof(uv));
        return uv;
    }

    // Declared as a member so that a device exists for the whole test; one test swaps in its own
    // and puts this one back.
    ScopedNullGfxDevice m_Device;
};

TEST_F(SpriteRenderDataTest, ANewRecordIsUnpackedAndDirty)
{
    const SpriteRenderData data;
    // An offset of (-1, -1) is the unpacked state; (0, 0) would be a valid place in an atlas.
    EXPECT_EQ(data.atlasRectOffset, Vector2f(-1.0f, -1.0f));
    EXPECT_EQ(data.uvTransform, Vector4f(1.0f, 0.0f, 1.0f, 0.0f));
    EXPECT_EQ(data.downscaleMultiplier, 1.0f);
    EXPECT_EQ(data.settingsRaw, 0u);
    EXPECT_TRUE(data.AreUVsDirty());
    EXPECT_TRUE(data.AreBuffersDirty());
    EXPECT_EQ(data.GetGeometry().GetVertexCount(), 0u);
    // Even an empty record owns a geometry object, with itself as the only holder.
    EXPECT_EQ(data.GetGeometry().GetRefCount(), 1);
    EXPECT_FALSE(data.IsValidForDrawing());
}

TEST_F(SpriteRenderDataTest, CoordinatesFollowTheTransformAndThePackingRotation)
{
    Texture2D* texture = NewTexture(256, 128);
    // The packed rectangle spans u 0 .. 100/256 and v 25/128 .. 75/128 for this rect and pivot.
    const Rectf rect(0.0f, 0.0f, 100.0f, 50.0f);
    const Vector2f pivot(0.5f, 0.5f);
    const struct
    {
        // Bit 0 mirrors u and bit 1 mirrors v around the centre of the packed rectangle, here
        // pixel (50, 50). Unrotated, the vertex lies at pixel (100, 0), so 1 gives u = 0 and 2
        // gives v = 100/128 = 0.78125. Values 4 and 15 write no coordinates.
        uint32_t rotation;
        float downscale;
        Vector2f uv;
    } cases[] = {
        {0, 1.0f, Vector2f(0.390625f, 0.0f)},
        {1, 1.0f, Vector2f(0.0f, 0.0f)},
        {2, 1.0f, Vector2f(0.390625f, 0.78125f)},
        {3, 1.0f, Vector2f(0.0f, 0.78125f)},
        {0, 2.0f, Vector2f(0.78125f, 0.0f)},
        {4, 1.0f, Vector2f(9.0f, 9.0f)},
        {15, 1.0f, Vector2f(9.0f, 9.0f)},
    };
    for (const auto& c : cases)
    {
        SpriteRenderData data;
        data.texture = PPtr<Texture2D>(texture);
        // The order is x scale, x offset, y scale, y offset. For the vertex (0.5, -0.5), u = (0.5
        // * 100 + 50) / 256 = 0.390625 and v = (-0.5 * 100 + 50) / 128 = 0. A downscale multiplier
        // of 2 doubles u to 0.78125.
        data.uvTransform = Vector4f(100.0f, 50.0f, 100.0f, 50.0f);
        data.textureRect = Rectf(0.0f, 0.0f, 100.0f, 50.0f);
        data.downscaleMultiplier = c.downscale;
        data.settingsRaw = c.rotation << kSpritePackingRotationShift;
        SetSingleVertex(data, Vector3f(0.5f, -0.5f, 0.0f));
        data.GenerateUVs(false, &pivot, &rect);
        const Vector2f uv = FirstUV(data.GetGeometry());
        EXPECT_FLOAT_EQ(uv.x, c.uv.x) << c.rotation << " " << c.downscale;
        EXPECT_FLOAT_EQ(uv.y, c.uv.y) << c.rotation << " " << c.downscale;
        // The coordinates count as done even for a rotation that writes none, so such a sprite is
        // not tried again on each call. The buffers stay dirty because they have not been
        // uploaded.
        EXPECT_FALSE(data.AreUVsDirty()) << c.rotation;
        EXPECT_TRUE(data.AreBuffersDirty()) << c.rotation;
    }
}

TEST_F(SpriteRenderDataTest, ValidCoordinatesAreKeptUnlessForcedAndAMissingTextureStopsGeneration)
{
    Texture2D* texture = NewTexture(256, 128);
    SpriteRenderData data;
    data.uvTransform = Vector4f(100.0f, 50.0f, 100.0f, 50.0f);
    // Bit 20 has no part in this test; it is set to show that clearing the valid bit leaves its
    // neighbours alone.
    data.settingsRaw = kSpriteUVsValidBit | (1u << 20);
    SetSingleVertex(data, Vector3f(0.5f, -0.5f, 0.0f));

    // Even a forced call needs the texture, since its size divides the coordinates. It returns
    // with both dirty flags and the settings unchanged, so a later call can still succeed.
    data.GenerateUVs(true, nullptr, nullptr);
    EXPECT_EQ(FirstUV(data.GetGeometry()), Vector2f(9.0f, 9.0f)) << "no texture";
    EXPECT_TRUE(data.AreUVsDirty() && data.AreBuffersDirty());
    EXPECT_EQ(data.settingsRaw, kSpriteUVsValidBit | (1u << 20));

    data.texture = PPtr<Texture2D>(texture);
    // The valid bit stops an unforced call before it writes, and the coordinates stay flagged
    // dirty.
    data.GenerateUVs(false, nullptr, nullptr);
    EXPECT_EQ(FirstUV(data.GetGeometry()), Vector2f(9.0f, 9.0f)) << "valid coordinates";
    EXPECT_TRUE(data.AreUVsDirty());

    // Forcing overrides the valid bit. Without a rotation, the pivot and the rectangle may be
    // null.
    data.GenerateUVs(true, nullptr, nullptr);
    EXPECT_FLOAT_EQ(FirstUV(data.GetGeometry()).x, 0.390625f);
    EXPECT_EQ(data.settingsRaw, 1u << 20) << "a regeneration clears only the valid bit";
    EXPECT_FALSE(data.AreUVsDirty());
}

TEST_F(SpriteRenderDataTest, RegeneratingWhileAJobHoldsTheGeometryWritesACopy)
{
    Texture2D* texture = NewTexture(256, 128);
    SpriteRenderData data;
    data.texture = PPtr<Texture2D>(texture);
    SetSingleVertex(data, Vector3f(64.0f, 32.0f, 0.0f));
    // Two renderers' nodes and a job read the sprite's one geometry.
    SharedMeshData* first = data.AcquireData();
    SharedMeshData* second = data.AcquireData();
    EXPECT_EQ(first, second);
    // The record itself and the two holders make three. AcquireData shares the object, where
    // AcquireUniqueData is meant for writing.
    EXPECT_EQ(first->GetRefCount(), 3);

    data.GenerateUVs(true, nullptr, nullptr);
    EXPECT_NE(&data.GetGeometry(), first);
    EXPECT_EQ(FirstUV(*first), Vector2f(9.0f, 9.0f)) << "the holders' data is untouched";
    // With the default transform a position is already a pixel: 64/256 and 32/128 are both 0.25.
    EXPECT_EQ(FirstUV(data.GetGeometry()), Vector2f(0.25f, 0.25f));
    // The record has moved to its copy and dropped its share of the old geometry, leaving the two
    // holders. It is freed when they release it.
    EXPECT_EQ(first->GetRefCount(), 2);
    first->Release();
    second->Release();

    // Alone, the record writes in place.
    const SharedMeshData* own = &data.GetGeometry();
    data.GenerateUVs(true, nullptr, nullptr);
    EXPECT_EQ(&data.GetGeometry(), own);
}

TEST_F(SpriteRenderDataTest, UploadsMakeNewNamedBuffersEveryTime)
{
    NamingNullDevice device;
    SetGfxDevice(&device);
    {
        SpriteRenderData data;
        data.UploadToGPU();
        EXPECT_EQ(data.GetVertexBufferCount(), 0) << "nothing to upload";
        EXPECT_EQ(data.GetIndexBuffer(), nullptr);
        // An empty geometry counts as uploaded, though no buffer was made.
        EXPECT_FALSE(data.AreBuffersDirty());

        SharedMeshData* geometry = data.AcquireUniqueData();
        SetSpriteVertexCount(*geometry, 4);
        SetSpriteIndexCount(*geometry, 6);
        SetSpriteSingleSubMesh(*geometry);
        geometry->Release();
        // The empty upload above left the record not dirty, and such a record uploads nothing; the
        // buffers are released so that the filled geometry is uploaded from the start.
        data.ReleaseGPUBuffers();
        data.UploadToGPU();
        ASSERT_EQ(data.GetVertexBufferCount(), 1) << "positions and coordinates share stream 0";
        GfxBuffer* vertices = data.GetVertexBuffer(0);
        // Each vertex takes 20 bytes: 12 for the position and 8 for the texture coordinates.
        EXPECT_EQ(vertices->desc.size, 4u * 20u);
        EXPECT_EQ(vertices->desc.target, kGfxBufferTargetVertex);
        ASSERT_NE(data.GetIndexBuffer(), nullptr);
        EXPECT_EQ(data.GetIndexBuffer()->desc.size, 12u);
        EXPECT_EQ(data.GetIndexBuffer()->desc.stride, 2u);
        EXPECT_EQ(data.GetIndexBuffer()->desc.target, kGfxBufferTargetIndex);
        EXPECT_NE(data.GetVertexFormat(), nullptr);
        EXPECT_EQ(device.names, (std::vector<std::string>{"Sprite-Mesh-VB", "Sprite-Mesh-IB"}));

        data.UploadToGPU();
        EXPECT_EQ(device.names.size(), 2u) << "clean buffers stay";
        data.SetDirty();
        data.UploadToGPU();
        EXPECT_EQ(device.names.size(), 4u) << "a dirty record makes new buffers";
        // Even the second upload went to new buffers, so data in the old ones is never overwritten
        // in place.
        EXPECT_EQ(device.inPlaceUpdates, 0);
        EXPECT_TRUE(data.IsValidForDrawing());
    }
    // Puts the fixture's device back before the local one goes out of scope.
    SetGfxDevice(&m_Device.Device());
}
} // namespace SpriteRenderDataTests
