// The geometry scripts read from a sprite: positions, indices and texture
// coordinates, empty where the geometry lacks the channel read.
#include <gtest/gtest.h>
#include <cstring>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/2D/ScriptBindings/SpriteAccessLegacy.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "tests/Runtime/Graphics/GraphicsScriptTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace SpriteAccessLegacyTests
{
// Builds one small sprite in memory, reads it back through the SpriteAccessLegacy calls and
// compares the script arrays with the geometry. NewTriangle writes positions and indices, then
// strips the channels a test does not want. One test varies that mask and watches array lengths
// and the geometry's reference count, the other attaches a texture and looks at the coordinate
// values. The null graphics device is a fixture member, so it lives as long as the test.
class SpriteAccessLegacyTest : public GraphicsScriptTest
{
protected:
    // Three vertices and one triangle; the channel mask picks what the geometry keeps.
    Sprite* NewTriangle(uint32_t channels)
    {
        Sprite* sprite = NewRegisteredObject<Sprite>();
        // This reference must go back through Release at the end of the method, or the count of 1
        // expected after the reads would not hold.
        SharedMeshData* geometry = sprite->GetRenderData().AcquireUniqueData();
        SetSpriteVertexCount(*geometry, 3);
        const Vector3f positions[3] = {Vector3f(0, 0, 1), Vector3f(2, 0, 1), Vector3f(2, 4, 1)};
        SetSpriteChannelData(*geometry, kShaderChannelPosition, positions, 3);
        SetSpriteIndexCount(*geometry, 3);
        const uint16_t indices[3] = {0, 2, 1};
        memcpy(geometry->GetIndexBuffer().data(), indices, sizeof(indices));
        SetSpriteSingleSubMesh(*geometry);
        // Takes the wanted channels out of the two possible ones, leaving those to drop: a mask
        // with the position bit alone leaves the texture coordinate bit, and a mask with both bits
        // leaves 0.
        const uint32_t remove = ((1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0)) & ~channels;
        VertexData& vertices = geometry->GetVertexData();
        vertices.Resize(3, 0, remove, vertices.GetChannelOrder(), vertices.GetChannelFormats());
        geometry->Release();
        return sprite;
    }
    // A null array counts as length 0, so the tests accept either null or an empty array for a
    // missing channel.
    static uint32_t Length(ScriptingArrayPtr array) { return array ? uint32_t(Scripting::GetScriptingArraySize(array)) : 0u; }

    ScopedNullGfxDevice m_Device;
};

TEST_F(SpriteAccessLegacyTest, ArraysCopyTheGeometryOrAreEmptyWithoutTheChannel)
{
    const uint32_t both = (1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0);
    // The last row expects no triangles although NewTriangle wrote three indices: without
    // positions the index read comes back empty too.
    const struct
    {
        uint32_t channels;
        uint32_t vertices, triangles, uvs;
    } cases[] = {
        {both, 3, 3, 3},
        {1u << kShaderChannelPosition, 3, 3, 0},
        {1u << kShaderChannelTexCoord0, 0, 0, 3},
    };
    for (const auto& c : cases)
    {
        Sprite* sprite = NewTriangle(c.channels);
        EXPECT_EQ(Length(SpriteAccessLegacy::GetSpriteVertices(*sprite)), c.vertices) << c.channels;
        EXPECT_EQ(Length(SpriteAccessLegacy::GetSpriteIndices(*sprite)), c.triangles) << c.channels;
        EXPECT_EQ(Length(SpriteAccessLegacy::GetSpriteUVs(*sprite)), c.uvs) << c.channels;
        EXPECT_EQ(sprite->GetRenderData().GetGeometry().GetRefCount(), 1) << "each copy lets its reference go";
    }

    Sprite* sprite = NewTriangle(both);
    ScriptingArrayPtr vertices = SpriteAccessLegacy::GetSpriteVertices(*sprite);
    // Positions are stored with three components and read back with two: (2, 4, 1) becomes (2, 4).
    EXPECT_EQ(Scripting::GetScriptingArrayStart<Vector2f>(vertices)[2], Vector2f(2, 4));
    ScriptingArrayPtr triangles = SpriteAccessLegacy::GetSpriteIndices(*sprite);
    EXPECT_EQ(Scripting::GetScriptingArrayStart<uint16_t>(triangles)[1], 2u);
}

TEST_F(SpriteAccessLegacyTest, CoordinatesArePreparedBeforeTheyAreRead)
{
    Sprite* sprite = NewTriangle((1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0));
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    // The third vertex lies at (2, 4) and the texture measures 4 by 8, so its coordinate is (2/4,
    // 4/8) = (0.5, 0.5).
    ASSERT_TRUE(texture->InitializeStorage(4, 8, 4, 0, 1, 1));
    sprite->GetRenderData().texture = PPtr<Texture2D>(texture);
    ScriptingArrayPtr uvs = SpriteAccessLegacy::GetSpriteUVs(*sprite);
    ASSERT_EQ(Length(uvs), 3u);
    EXPECT_EQ(Scripting::GetScriptingArrayStart<Vector2f>(uvs)[2], Vector2f(0.5f, 0.5f));
    EXPECT_TRUE(sprite->IsRenderDataReady());
}
} // namespace SpriteAccessLegacyTests
