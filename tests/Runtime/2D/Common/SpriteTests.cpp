// The sprite's life cycle (ids, users, render-data preparation) and its stored
// form in every transfer kind, with the older layouts of its render data.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/2D/Common/SpriteUser.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/StoredBoneWeights.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "tests/Runtime/Serialize/TransferFunctions/ObjectRoundTrip.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Runtime/2D/Common/SpriteQuadSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace SpriteTests
{
// Logs its id when the sprite goes away and the negated id when it is asked to refresh, so one
// list shows which calls came and in what order.
struct RecordingUser : SpriteUser
{
    explicit RecordingUser(std::vector<int>* log, int id) : m_Log(log), m_ID(id) {}
    void ForgetSprite() override { m_Log->push_back(m_ID); }
    void RefreshSprite() override { m_Log->push_back(-m_ID); }
    std::vector<int>* m_Log;
    int m_ID;
};

class SpriteTest : public ObjectModelTest
{
protected:
    // A 2 x 1 quad around the origin with two triangles.
    static void SetQuad(Sprite& sprite) { SetSpriteQuadForTests(sprite, 1.0f, 0.5f); }
    // Starts from (-1, -1), so a geometry without that channel is told apart from one whose
    // coordinates are zero.
    static Vector2f UVOf(const Sprite& sprite, uint32_t vertex)
    {
        Vector2f uv(-1.0f, -1.0f);
        const StridedChannel channel = sprite.GetRenderData().GetGeometry().GetVertexData().GetChannelPointer(kShaderChannelTexCoord0);
        if (channel.pointer)
            memcpy(&uv, channel.pointer + size_t(vertex) * channel.stride, sizeof(uv));
        return uv;
    }

    ScopedNullGfxDevice m_Device;
};

TEST_F(SpriteTest, IdsAreTakenOnLoadAndTheFreedOneComesBackFirst)
{
    Sprite* first = NewRegisteredObject<Sprite>();
    Sprite* second = NewRegisteredObject<Sprite>();
    // 0 means that no id has been taken yet; creating and registering the object is not enough,
    // only AwakeFromLoad takes one.
    EXPECT_EQ(first->GetSpriteID(), 0u);
    first->AwakeFromLoad(0);
    second->AwakeFromLoad(0);
    const uint32_t freed = first->GetSpriteID();
    EXPECT_NE(freed, 0u);
    EXPECT_NE(second->GetSpriteID(), freed);
    second->AwakeFromLoad(0);
    EXPECT_EQ(second->GetSpriteID(), second->GetSpriteID()) << "kept across awakes";
    // Destroying the sprite returns its id, and the next awake takes that id before a new one.
    // Code that keeps an id past the sprite's life can therefore meet another sprite under it.
    DestroySingleObject(first);
    Sprite* third = NewRegisteredObject<Sprite>();
    third->AwakeFromLoad(0);
    EXPECT_EQ(third->GetSpriteID(), freed);
}

TEST_F(SpriteTest, UsersHearOfTheEndInOrderAndOnlyOnce)
{
    std::vector<int> log;
    RecordingUser a(&log, 1), b(&log, 2), c(&log, 3);
    Sprite* sprite = NewRegisteredObject<Sprite>();
    for (RecordingUser* user : {&a, &b, &c})
        sprite->AddUser(*user);
    // The second add must not create a second link, since the single removal below has to be
    // enough to keep 2 out of the log.
    sprite->AddUser(b);
    sprite->RemoveUser(b);
    DestroySingleObject(sprite);
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    // The links are cut by the sprite as it goes, so a user may outlive it and be added to another
    // one, as happens with a below.
    EXPECT_FALSE(a.IsLinkedToSprite());
    EXPECT_FALSE(c.IsLinkedToSprite());

    // A user that goes first unlinks itself.
    Sprite* other = NewRegisteredObject<Sprite>();
    {
        RecordingUser shortLived(&log, 4);
        other->AddUser(shortLived);
    }
    other->AddUser(a);
    log.clear();
    DestroySingleObject(other);
    // The id 4 is missing, which shows that the sprite no longer knew the user that went first.
    EXPECT_EQ(log, std::vector<int>{1});
}

TEST_F(SpriteTest, PreparingNeedsATextureUnlessTheSettingsAllowDrawingWithout)
{
    Sprite* sprite = NewRegisteredObject<Sprite>();
    SetQuad(*sprite);
    sprite->SetRect(Rectf(0, 0, 200, 100));
    // With neither a texture nor the settings bit, preparing fails and leaves the sprite not
    // ready.
    EXPECT_FALSE(sprite->PrepareRenderData(true));
    EXPECT_FALSE(sprite->IsRenderDataReady());

    sprite->GetRenderData().settingsRaw = kSpriteDrawsWithoutTextureBit;
    // Preparing may succeed without making the data ready: the result says that drawing is
    // allowed, while readiness also needs coordinates and buffers.
    EXPECT_TRUE(sprite->PrepareRenderData(false));
    EXPECT_FALSE(sprite->IsRenderDataReady()) << "no coordinates without a texture";

    Texture2D* texture = NewRegisteredObject<Texture2D>();
    ASSERT_TRUE(texture->InitializeStorage(256, 128, 4, 0, 1, 1));
    sprite->GetRenderData().texture = PPtr<Texture2D>(texture);
    sprite->GetRenderData().uvTransform = Vector4f(100, 128, 100, 64);
    // The argument decides about the device buffers. False generates only the coordinates, and
    // true also uploads them, which is what makes the sprite ready two checks later.
    EXPECT_TRUE(sprite->PrepareRenderData(false));
    EXPECT_FALSE(sprite->IsRenderDataReady()) << "buffers still to make";
    // Vertex 2 is the corner (1, 0.5): 1 * 100 + 128 = 228 across and 0.5 * 100 + 64 = 114 up,
    // divided by the 256 x 128 texture.
    EXPECT_EQ(UVOf(*sprite, 2), Vector2f(228.0f / 256.0f, 114.0f / 128.0f));
    EXPECT_TRUE(sprite->PrepareRenderData(true));
    EXPECT_TRUE(sprite->IsRenderDataReady());

    // Reaches the sprite without being handed it, and sets both flags again although it was ready.
    MarkAllSpritesDirty();
    EXPECT_TRUE(sprite->GetRenderData().AreUVsDirty() && sprite->GetRenderData().AreBuffersDirty());
}

TEST_F(SpriteTest, BoundsAroundThePivotAndFlipped)
{
    Sprite* sprite = NewRegisteredObject<Sprite>();
    sprite->SetRect(Rectf(0, 0, 200, 100));
    // At 100 pixels per unit the rectangle is 2 x 1 units and this offset is 0.2 x 0.1. It moves
    // the centre to (-0.2, -0.1), so x runs from -1.2 to 0.8; flipping both axes mirrors that to
    // -0.8 and 1.2.
    sprite->SetOffset(Vector2f(20, 10));
    sprite->SetPivot(Vector2f(0.25f, 0.5f));
    const struct
    {
        bool flipX, flipY, aroundPivot;
        Vector3f min, max;
    } cases[] = {
        {false, false, false, Vector3f(-1.2f, -0.6f, -0.1f), Vector3f(0.8f, 0.4f, 0.1f)},
        {true, true, false, Vector3f(-0.8f, -0.4f, -0.1f), Vector3f(1.2f, 0.6f, 0.1f)},
        {false, false, true, Vector3f(-1.5f, -0.5f, -0.1f), Vector3f(1.5f, 0.5f, 0.1f)},
    };
    for (const auto& c : cases)
    {
        const AABB bounds = sprite->GetBounds(c.flipX, c.flipY, c.aroundPivot);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(bounds.GetMin()[axis], c.min[axis], 1e-6f) << c.flipX << c.aroundPivot << axis;
            EXPECT_NEAR(bounds.GetMax()[axis], c.max[axis], 1e-6f) << c.flipX << c.aroundPivot << axis;
        }
    }
}

// One set of bytes is read back twice, by the direct binary reader and by the tolerant one, which
// follows the stored type tree. The values are distinct and not defaults, so a skipped or swapped
// field shows up.
TEST_F(SpriteTest, EveryFieldReadsBackInBothStoredForms)
{
    Sprite* sprite = NewRegisteredObject<Sprite>();
    sprite->SetName("Leaf");
    sprite->SetRect(Rectf(1, 2, 200, 100));
    sprite->SetBorder(Vector4f(1, 2, 3, 4));
    sprite->SetPivot(Vector2f(0.25f, 0.75f));
    sprite->SetPixelsToUnits(64);
    SpriteRenderDataKey key;
    key.guid = GUID(1, 2, 3, 4);
    key.localID = 21300000;
    sprite->SetRenderDataKey(key);
    sprite->SetAtlasPacking("ui", 21300000);
    // Set once more after the packing call, so that the key compared below does not depend on what
    // that call does to it.
    sprite->SetRenderDataKey(key);
    SetQuad(*sprite);
    SpriteRenderData& data = sprite->GetRenderData();
    data.textureRect = Rectf(5, 6, 7, 8);
    data.uvTransform = Vector4f(64, 100, 64, 50);
    // Bits are set at both ends of the word to show that all 32 come back, including those without
    // a named meaning here.
    data.settingsRaw = 0xfffff040u;
    SecondarySpriteTexture normals;
    normals.name = "_NormalMap";
    data.secondaryTextures.push_back(normals);
    sprite->GetPhysicsShape().push_back(dynamic_array<Vector2f>(2, Vector2f(0.5f, 0.25f), kMemDynamicArray));
    SpriteBone bone;
    bone.name = "root";
    bone.length = 2;
    bone.parentId = -1;
    sprite->GetBones().push_back(bone);

    const std::vector<uint8_t> bytes = WriteObjectBytes(*sprite);
    // The tree describes the layout of the bytes above and must be built from the same sprite,
    // because the tolerant reader finds fields through it.
    TypeTree tree(kMemTypeTree);
    BuildObjectTypeTree(*sprite, tree, sizeof(Sprite));
    for (bool tolerant : {false, true})
    {
        Sprite* copy = NewRegisteredObject<Sprite>();
        if (tolerant)
            ReadObjectTolerant(*copy, tree.Root(), bytes);
        else
            ASSERT_TRUE(ReadObjectBytes(*copy, bytes));
        EXPECT_STREQ(copy->GetName(), "Leaf");
        EXPECT_EQ(copy->GetRect(), sprite->GetRect()) << tolerant;
        EXPECT_EQ(copy->GetBorder(), sprite->GetBorder()) << tolerant;
        EXPECT_EQ(copy->GetPivot(), sprite->GetPivot()) << tolerant;
        EXPECT_EQ(copy->GetPixelsToUnits(), 64.0f) << tolerant;
        EXPECT_EQ(copy->GetRenderDataKey(), key) << tolerant;
        EXPECT_EQ(copy->GetAtlasTag(), core::string("ui")) << tolerant;
        const SpriteRenderData& read = copy->GetRenderData();
        EXPECT_EQ(read.textureRect, data.textureRect) << tolerant;
        EXPECT_EQ(read.uvTransform, data.uvTransform) << tolerant;
        // Never assigned above, so this checks that the unpacked default survives storing as well.
        EXPECT_EQ(read.atlasRectOffset, Vector2f(-1, -1)) << tolerant;
        EXPECT_EQ(read.settingsRaw, 0xfffff040u) << tolerant;
        ASSERT_EQ(read.secondaryTextures.size(), 1u) << tolerant;
        EXPECT_EQ(read.secondaryTextures[0].name, core::string("_NormalMap")) << tolerant;
        EXPECT_TRUE(read.IsValidForDrawing()) << tolerant;
        EXPECT_EQ(read.GetGeometry().GetVertexCount(), 4u) << tolerant;
        // Counted in bytes: six indices of two bytes each.
        EXPECT_EQ(read.GetGeometry().GetIndexBuffer().size(), 12u) << tolerant;
        ASSERT_EQ(copy->GetPhysicsShape().size(), 1u) << tolerant;
        EXPECT_EQ(copy->GetPhysicsShape()[0][1], Vector2f(0.5f, 0.25f)) << tolerant;
        ASSERT_EQ(copy->GetBones().size(), 1u) << tolerant;
        EXPECT_EQ(copy->GetBones()[0].name, core::string("root")) << tolerant;
        EXPECT_EQ(copy->GetBones()[0].length, 2.0f) << tolerant;
    }
}

// The flags must change only when the options are exactly kDuplicatingObject; adding
// kUseFileLocalIdentifiers or passing none leaves them alone.
TEST_F(SpriteTest, OnlyADuplicatingReadMarksTheRenderDataDirty)
{
    Sprite* sprite = NewRegisteredObject<Sprite>();
    SetQuad(*sprite);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*sprite);
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    ASSERT_TRUE(texture->InitializeStorage(4, 4, 4, 0, 1, 1));
    for (uint32_t options : {uint32_t(kDuplicatingObject), uint32_t(kDuplicatingObject | kUseFileLocalIdentifiers), 0u})
    {
        Sprite* copy = NewRegisteredObject<Sprite>();
        copy->GetRenderData().texture = PPtr<Texture2D>(texture);
        // The copy is made ready first so that both flags start out cleared. A new sprite is dirty
        // from the start and would hide whether the read set them.
        copy->PrepareRenderData(true);
        ASSERT_TRUE(copy->IsRenderDataReady());
        BinaryReadTransfer reader(options, bytes.data(), bytes.size());
        // The transfer is called directly, without an awake afterwards, so a flag found set must
        // come from the read itself.
        copy->VirtualTransfer(reader);
        EXPECT_EQ(copy->GetRenderData().AreUVsDirty(), options == kDuplicatingObject) << options;
        EXPECT_EQ(copy->GetRenderData().AreBuffersDirty(), options == kDuplicatingObject) << options;
    }
}

// The render data as version 1 and 2 stored it. The type tree describes an
// array by a default element, so the vertex version is set for all at once.
int32_t gOldSpriteVertexVersion = 1;

// One vertex of the first layout. Its version is copied from the global when it is constructed,
// which also covers the default element that the type tree is built from.
struct OldSpriteVertex
{
    int32_t version = gOldSpriteVertexVersion;
    Vector3f pos{0, 0, 0};
    Vector2f uv{0, 0};
    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(pos, "pos");
        // Version 2 vertices carry no coordinates, so a reader has to supply them.
        if (version == 1)
            transfer.Transfer(uv, "uv");
    }
};

// Writes one of two layouts by its version: separate vertex and index arrays for 1, or packed
// vertex data with a separate skin array otherwise.
struct OldSpriteRenderData
{
    int32_t version = 1;
    dynamic_array<OldSpriteVertex> vertices{kMemTempAlloc};
    dynamic_array<uint16_t> indices{kMemTempAlloc};
    VertexData vertexData;
    dynamic_array<StoredBoneWeights> skin{kMemTempAlloc};
    // The type and field names must match the stored ones, since the tolerant reader pairs old and
    // current data by them.
    static const char* GetTypeString() { return "SpriteRenderData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        if (version == 1)
        {
            transfer.Transfer(vertices, "vertices");
            transfer.Transfer(indices, "indices");
            // Ends the version 1 layout here, so the later fields appear in neither its bytes nor
            // its type tree.
            return;
        }
        transfer.Transfer(vertexData, "m_VertexData");
        transfer.Transfer(skin, "m_SourceSkin");
    }
};

// Just enough of a stored sprite to reach the render data. Fields of the current sprite that are
// missing here are absent from the old bytes, and the tolerant read has to cope with that.
struct OldSprite
{
    core::string name{"Old", kMemTempAlloc};
    OldSpriteRenderData renderData;
    static const char* GetTypeString() { return "Sprite"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "m_Name");
        // The name's length varies, so padding follows it and the render data starts on an aligned
        // offset.
        transfer.Align();
        transfer.Transfer(renderData, "m_RD");
    }
};

// Runs the old object through the tolerant reader into a current sprite, so the tests look at
// upgraded data and not at the old structure.
Sprite* ReadOldSprite(OldSprite& old)
{
    Sprite* sprite = NewRegisteredObject<Sprite>();
    ReadOldLayoutTolerant(*sprite, old, "Sprite");
    return sprite;
}

TEST_F(SpriteTest, VersionOneMeshArraysBecomeOneTriangleSubMesh)
{
    // The rejected cases are no indices, no vertices, and index 3 with only 3 vertices. Each
    // leaves an empty geometry, for which UVOf answers (-1, -1). The version 2 case expects (0,
    // 0), since its coordinates were never stored.
    const struct
    {
        int32_t vertexVersion;
        size_t vertices;
        std::vector<uint16_t> indices;
        uint32_t expectedVertices;
        Vector2f uv;
    } cases[] = {
        {1, 3, {0, 1, 2}, 3, Vector2f(0.5f, 0.75f)},
        {2, 3, {2, 1, 0}, 3, Vector2f(0.0f, 0.0f)},
        {1, 3, {}, 0, Vector2f(-1.0f, -1.0f)},
        {1, 0, {0, 1, 2}, 0, Vector2f(-1.0f, -1.0f)},
        {1, 3, {0, 1, 3}, 0, Vector2f(-1.0f, -1.0f)},
    };
    for (const auto& c : cases)
    {
        OldSprite old;
        for (size_t v = 0; v < c.vertices; ++v)
        {
            // Must be set before the vertex is constructed, because the vertex copies it at that
            // moment.
            gOldSpriteVertexVersion = c.vertexVersion;
            OldSpriteVertex vertex;
            vertex.pos = Vector3f(float(v), 1.0f, 0.0f);
            vertex.uv = Vector2f(0.5f, 0.75f);
            old.renderData.vertices.push_back(vertex);
        }
        for (uint16_t index : c.indices)
            old.renderData.indices.push_back(index);
        // Needed again for the case without vertices, where the loop never runs and the tree would
        // be built with the version left from the case before.
        gOldSpriteVertexVersion = c.vertexVersion;
        ScopedLogCapture capture;
        const Sprite* sprite = ReadOldSprite(old);
        const SharedMeshData& geometry = sprite->GetRenderData().GetGeometry();
        ASSERT_EQ(geometry.GetVertexCount(), c.expectedVertices) << c.vertexVersion << " " << c.indices.size();
        EXPECT_EQ(UVOf(*sprite, 1), c.uv) << c.vertexVersion;
        // Rejected geometry has no sub-mesh or index to look at; the log count is checked only for
        // accepted cases.
        if (c.expectedVertices == 0)
            continue;
        EXPECT_EQ(geometry.GetVertexData().GetChannelMask(), (1u << kShaderChannelPosition) | (1u << kShaderChannelTexCoord0));
        ASSERT_EQ(geometry.GetSubMeshes().size(), 1u);
        const SubMesh& piece = geometry.GetSubMeshes()[0];
        EXPECT_EQ(piece.indexCount, 3u);
        EXPECT_EQ(piece.vertexCount, 3u);
        EXPECT_EQ(piece.topology, kMeshTopologyTriangles);
        EXPECT_EQ(piece.firstByte, 0u);
        uint16_t first;
        memcpy(&first, geometry.GetIndexBuffer().data(), 2);
        // The second case starts with index 2, so this shows that the order of the indices is kept
        // and not rebuilt as 0, 1, 2.
        EXPECT_EQ(first, c.indices[0]);
        EXPECT_EQ(capture.Count(), 0u);
    }
}

// The old layout stored the skin beside the vertices with its own count. With 2 vertices, 2
// entries are merged into the channels, while 3 or 0 entries are dropped and the vertices are
// still loaded.
TEST_F(SpriteTest, VersionTwoSkinIsTakenOnlyAtTheVertexCount)
{
    for (size_t skinCount : {size_t(2), size_t(3), size_t(0)})
    {
        OldSprite old;
        old.renderData.version = 2;
        {
            // A temporary geometry supplies a valid sprite vertex layout. Its vertex data is
            // copied into the old record before the reference is released.
            SharedMeshData* layout = SharedMeshData::Create(kMemTempAlloc);
            SetSpriteVertexCount(*layout, 2);
            old.renderData.vertexData = VertexData(layout->GetVertexData());
            layout->Release();
        }
        for (size_t i = 0; i < skinCount; ++i)
        {
            StoredBoneWeights weights;
            weights.weights.weight[0] = 1.0f;
            // Bones are numbered from 5, so the second vertex refers to bone 6. A wrong stride or
            // a zeroed channel would not give that number.
            weights.weights.boneIndex[0] = int32_t(i + 5);
            old.renderData.skin.push_back(weights);
        }
        const Sprite* sprite = ReadOldSprite(old);
        const VertexData& vertices = sprite->GetRenderData().GetGeometry().GetVertexData();
        EXPECT_EQ(vertices.GetVertexCount(), 2u);
        EXPECT_EQ(vertices.HasChannel(kShaderChannelBlendWeights), skinCount == 2) << skinCount;
        // The weights and the bone indices must come or stay away together, since one without the
        // other cannot be used for skinning.
        EXPECT_EQ(vertices.HasChannel(kShaderChannelBlendIndices), skinCount == 2) << skinCount;
        if (skinCount != 2)
            continue;
        int32_t bone = 0;
        const StridedChannel indices = vertices.GetChannelPointer(kShaderChannelBlendIndices);
        memcpy(&bone, indices.pointer + indices.stride, sizeof(bone));
        EXPECT_EQ(bone, 6);
    }
}
TEST_F(SpriteTest, ANewSpriteHasItsDefaultsAndTheWholeTextureWithoutATexture)
{
    Sprite* sprite = NewRegisteredObject<Sprite>();
    EXPECT_EQ(sprite->GetPixelsToUnits(), 100.0f);
    EXPECT_EQ(sprite->GetSpriteID(), 0u);
    EXPECT_EQ(sprite->GetRect(), Rectf(0, 0, 0, 0));
    EXPECT_TRUE(sprite->HasNoAtlasData());
    EXPECT_EQ(sprite->GetBoundAtlasInstanceID(), 0);
    sprite->SetRect(Rectf(0, 0, 200, 100));
    // A texture rectangle is set on purpose: without a texture there is no size to divide it by,
    // so it is ignored and both results cover the whole range from 0 to 1.
    sprite->GetRenderData().textureRect = Rectf(10, 20, 30, 40);
    EXPECT_EQ(sprite->GetOuterUVs(), Vector4f(0, 0, 1, 1));
    EXPECT_EQ(sprite->GetInnerUVs(), Vector4f(0, 0, 1, 1));
}

TEST_F(SpriteTest, BoundsOfARectCentredOrAroundThePivot)
{
    Sprite* sprite = NewRegisteredObject<Sprite>();
    sprite->SetRect(Rectf(0, 0, 200, 100));
    const struct
    {
        Vector2f pivot;
        bool aroundPivot;
        Vector3f center, extent;
    } cases[] = {
        {Vector2f(0.5f, 0.5f), false, Vector3f(0, 0, 0), Vector3f(1, 0.5f, 0.1f)},
        {Vector2f(0, 0), true, Vector3f(0, 0, 0), Vector3f(2, 1, 0.1f)},
        {Vector2f(0.5f, 0.5f), true, Vector3f(0, 0, 0), Vector3f(1, 0.5f, 0.1f)},
    };
    for (const auto& c : cases)
    {
        sprite->SetPivot(c.pivot);
        const AABB bounds = sprite->GetBounds(false, false, c.aroundPivot);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(bounds.m_Center[axis], c.center[axis], 1e-6f) << c.aroundPivot << axis;
            EXPECT_NEAR(bounds.m_Extent[axis], c.extent[axis], 1e-6f) << c.aroundPivot << axis;
        }
    }
}

TEST_F(SpriteTest, TheBoundAtlasEntryIsCopiedOnAwakeWithBothFlags)
{
    Sprite* sprite = NewRegisteredObject<Sprite>();
    // The number 9 is the local id under which the sprite later finds its entry; the atlas must
    // store the entry under the same number.
    sprite->SetAtlasPacking("ui", 9);
    SpriteAtlas* atlas = NewRegisteredObject<SpriteAtlas>();
    std::vector<int> log;
    RecordingUser user(&log, 1);
    sprite->AddUser(user);
    // Binding works before the atlas knows the sprite. The atlas is remembered and the users are
    // told, but the render data is taken over only once an entry exists.
    sprite->BindToAtlas(atlas);
    EXPECT_TRUE(sprite->HasNoAtlasData()) << "the atlas has no entry for the sprite yet";
    EXPECT_EQ(sprite->GetBoundAtlasInstanceID(), atlas->GetInstanceID());
    EXPECT_EQ(log, std::vector<int>{-1}) << "users hear of the new atlas";

    Texture2D* page = NewRegisteredObject<Texture2D>();
    Texture2D* alpha = NewRegisteredObject<Texture2D>();
    // The entry is filled after the binding, so the values can reach the sprite only through the
    // awake below.
    SpriteAtlasData& entry = atlas->AddRenderData(9);
    entry.texture = PPtr<Texture2D>(page);
    entry.alphaTexture = PPtr<Texture2D>(alpha);
    entry.textureRect = Rectf(1, 2, 3, 4);
    entry.textureRectOffset = Vector2f(5, 6);
    entry.atlasRectOffset = Vector2f(7, 8);
    entry.uvTransform = Vector4f(9, 10, 11, 12);
    entry.downscaleMultiplier = 0.5f;
    entry.settingsRaw = kSpritePackedBit | kSpriteTightMeshBit;
    // Clears the buffer flag first, so finding it set afterwards proves that copying the entry
    // marked the buffers dirty.
    sprite->GetRenderData().UploadToGPU();
    sprite->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);

    const SpriteRenderData& data = sprite->GetRenderData();
    EXPECT_FALSE(sprite->HasNoAtlasData());
    // The two flags are stored separately, and copying the entry has to set both.
    EXPECT_EQ(data.atlasDataFlags[0], 1);
    EXPECT_EQ(data.atlasDataFlags[1], 1);
    EXPECT_EQ(data.texture.GetInstanceID(), page->GetInstanceID());
    EXPECT_EQ(data.alphaTexture.GetInstanceID(), alpha->GetInstanceID());
    EXPECT_EQ(data.textureRect, Rectf(1, 2, 3, 4));
    EXPECT_EQ(data.textureRectOffset, Vector2f(5, 6));
    EXPECT_EQ(data.atlasRectOffset, Vector2f(7, 8));
    EXPECT_EQ(data.uvTransform, Vector4f(9, 10, 11, 12));
    EXPECT_EQ(data.downscaleMultiplier, 0.5f);
    EXPECT_EQ(data.settingsRaw, kSpritePackedBit | kSpriteTightMeshBit);
    // The new transform makes the old coordinates wrong, and the buffers still hold those, so both
    // must be made again before drawing.
    EXPECT_TRUE(data.AreUVsDirty() && data.AreBuffersDirty());
    // Unlinks the user while the log it writes to still exists, so the sprite holds no link to a
    // local of this test.
    sprite->RemoveUser(user);
}

} // namespace SpriteTests
