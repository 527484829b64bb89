// 9-slice layout, counts and the geometry job of sliced and tiled sprites.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/2D/SpriteTiling/SpriteTiling.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace SpriteTilingTests
{
// The fixture owns one reference to the geometry. Layout takes a second one and hands it on; a
// failed layout or the finished job gives it back, and a test that stops between the two must
// release it itself. TearDown checks that the count is 1 again.
class SpriteTilingTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Geometry = SharedMeshData::Create(kMemSprites);
    }
    void TearDown() override
    {
        EXPECT_EQ(m_Geometry->GetRefCount(), 1) << "every reference handed on is released once";
        m_Geometry->Release();
        ObjectModelTest::TearDown();
    }
    // 64 x 64 pixels at 64 per unit, centred pivot, borders of 16 pixels (or none).
    Sprite* NewSprite(float border = 16.0f)
    {
        // The sprite is 1 x 1 unit. A border of 16 pixels is 0.25 units, which leaves a middle of
        // 0.5 units, the tile size that the expected counts below are built on.
        Sprite* sprite = NewRegisteredObject<Sprite>();
        sprite->SetRect(Rectf(0, 0, 64, 64));
        sprite->SetPixelsToUnits(64);
        sprite->SetBorder(Vector4f(border, border, border, border));
        sprite->SetPivot(Vector2f(0.5f, 0.5f));
        return sprite;
    }
    bool Layout(const Sprite& sprite, Vector2f size, int32_t mode, bool adaptive = false, float threshold = 0.5f)
    {
        // This extra reference belongs to the generated record, not to the fixture; without it the
        // release by the job would take the fixture's own.
        m_Geometry->Retain();
        return GenerateSpriteTilingLayout(m_Geometry, size, mode, adaptive, sprite, m_Record, threshold);
    }
    // The job is waited for before returning, so the vertices can be read right after the call. It
    // uses up the reference held by the record, so each successful Layout allows one run.
    void RunJob(const Sprite& sprite)
    {
        JobFence fence;
        ScheduleSpriteTilingJob(fence, m_Record.drawMode, sprite, m_Record);
        SyncFence(fence);
    }
    Vector3f Position(uint32_t vertex) const
    {
        Vector3f p;
        const StridedChannel c = m_Geometry->GetVertexData().GetChannelPointer(kShaderChannelPosition);
        // Vertices are reached through the channel's byte stride, and memcpy needs no assumption
        // about the alignment of the source.
        memcpy(&p, c.pointer + size_t(vertex) * c.stride, sizeof(p));
        return p;
    }
    Vector2f UV(uint32_t vertex) const
    {
        Vector2f uv;
        const StridedChannel c = m_Geometry->GetVertexData().GetChannelPointer(kShaderChannelTexCoord0);
        memcpy(&uv, c.pointer + size_t(vertex) * c.stride, sizeof(uv));
        return uv;
    }
    std::vector<uint16_t> Indices() const
    {
        // The index buffer is sized in bytes and each index takes two.
        std::vector<uint16_t> out(m_Geometry->GetIndexBuffer().size() / 2);
        memcpy(out.data(), m_Geometry->GetIndexBuffer().data(), out.size() * 2);
        return out;
    }
    uint32_t IndexCount() const { return uint32_t(m_Geometry->GetIndexBuffer().size() / 2); }

    SharedMeshData* m_Geometry = nullptr;
    SpriteTilingRecord m_Record;
};

TEST_F(SpriteTilingTest, CountsOfEachMode)
{
    // Each quad takes 4 vertices and 6 indices. Tiled at 3 x 2, the centre is 2.5 x 1.5 units over
    // 0.5 unit tiles, so 5 x 3 = 15 quads, and 15 + 10 + 6 + 4 = 35. Without borders the tile is
    // the whole 1 x 1 sprite, giving 6 quads in one cell. At 0.4 x 0.4 the borders use up all the
    // room and four corners remain.
    const struct
    {
        float border;
        Vector2f size;
        int32_t mode;
        int32_t cells;
        uint32_t vertices;
    } cases[] = {
        {16, Vector2f(3, 2), kSpriteTilingSliced, 9, 36},
        // Centre 5 x 3, bottom and top 5 each, left and right 3 each, four corners.
        {16, Vector2f(3, 2), kSpriteTilingTiled, 9, 35 * 4},
        {0, Vector2f(3, 2), kSpriteTilingSliced, 1, 4},
        {0, Vector2f(3, 2), kSpriteTilingTiled, 1, 6 * 4},
        {16, Vector2f(0.4f, 0.4f), kSpriteTilingSliced, 4, 16},
    };
    for (const auto& c : cases)
    {
        Sprite* sprite = NewSprite(c.border);
        ScopedLogCapture capture;
        ASSERT_TRUE(Layout(*sprite, c.size, c.mode)) << c.border << " " << c.mode;
        EXPECT_EQ(m_Record.cellCount, c.cells) << c.border << " " << c.mode;
        // The layout has already sized the vertex and index buffers before the job fills them, and
        // it replaces the sizes left by the previous case.
        EXPECT_EQ(m_Geometry->GetVertexCount(), c.vertices) << c.border << " " << c.mode;
        EXPECT_EQ(IndexCount(), c.vertices / 4 * 6) << c.border << " " << c.mode;
        RunJob(*sprite);
        EXPECT_EQ(capture.Count(), 0u);
        ASSERT_EQ(m_Geometry->GetSubMeshes().size(), 1u);
        EXPECT_EQ(m_Geometry->GetSubMeshes()[0].indexCount, IndexCount());
        EXPECT_EQ(m_Geometry->GetSubMeshes()[0].vertexCount, c.vertices);
    }
}

TEST_F(SpriteTilingTest, SlicedCellsStretchTheMiddleAndKeepTheBorders)
{
    Sprite* sprite = NewSprite();
    ASSERT_TRUE(Layout(*sprite, Vector2f(3, 2), kSpriteTilingSliced));
    RunJob(*sprite);
    const std::vector<uint16_t> indices = Indices();
    // Within a quad, vertex 0 is bottom left, 1 bottom right, 2 top right and 3 top left.
    EXPECT_EQ(std::vector<uint16_t>(indices.begin(), indices.begin() + 6), (std::vector<uint16_t>{0, 2, 1, 0, 3, 2}));
    // Cells run row by row from the bottom left, so 4 is the centre and 8 the top right corner.
    // The 3 x 2 size around a centred pivot spans -1.5 to 1.5 and -1 to 1; borders keep their 0.25
    // units, and the centre stretches to 2.5 x 1.5 while its source stays 0.25 to 0.75.
    const struct
    {
        uint32_t vertex;
        Vector3f position;
        Vector2f uv;
    } corners[] = {
        {0, Vector3f(-1.5f, -1.0f, 0), Vector2f(0, 0)},
        {2, Vector3f(-1.25f, -0.75f, 0), Vector2f(0.25f, 0.25f)},
        {4 * 4 + 0, Vector3f(-1.25f, -0.75f, 0), Vector2f(0.25f, 0.25f)},
        {4 * 4 + 2, Vector3f(1.25f, 0.75f, 0), Vector2f(0.75f, 0.75f)},
        {8 * 4 + 2, Vector3f(1.5f, 1.0f, 0), Vector2f(1, 1)},
    };
    for (const auto& c : corners)
    {
        EXPECT_EQ(Position(c.vertex), c.position) << c.vertex;
        EXPECT_EQ(UV(c.vertex), c.uv) << c.vertex;
    }
}

TEST_F(SpriteTilingTest, ASizeBelowTheBordersScalesThemAndDropsTheMiddle)
{
    Sprite* sprite = NewSprite();
    // The borders need 0.25 + 0.25 = 0.5 units but have 0.4, so they shrink by 0.4 / 0.5 = 0.8 to
    // 0.2 each. Their source size stays 0.25, so the border image is squeezed, not cropped.
    ASSERT_TRUE(Layout(*sprite, Vector2f(0.4f, 0.4f), kSpriteTilingSliced));
    ASSERT_EQ(m_Record.cellCount, 4);
    // Numbers in the 3 x 3 grid, kept even though the middle row and column are dropped: only the
    // corners remain.
    const int32_t expectedCells[4] = {0, 2, 6, 8};
    for (int i = 0; i < 4; ++i)
    {
        const SpriteTilingCell& cell = m_Record.cells[i];
        EXPECT_EQ(cell.cell, expectedCells[i]);
        EXPECT_NEAR(cell.destinationSize.x, 0.2f, 1e-6f) << i;
        EXPECT_NEAR(cell.destinationSize.y, 0.2f, 1e-6f) << i;
        EXPECT_EQ(cell.sourceSize, Vector2f(0.25f, 0.25f)) << i;
    }
    EXPECT_NEAR(m_Record.cells[0].destinationPosition.x, -0.2f, 1e-6f);
    EXPECT_NEAR(m_Record.cells[1].destinationPosition.x, 0.0f, 1e-6f) << "the corners meet at the origin";
    EXPECT_EQ(m_Record.cells[1].sourcePosition.x, 0.75f) << "the right column's source";
    EXPECT_NEAR(m_Record.cells[2].destinationPosition.y, 0.0f, 1e-6f);
    // The job does not run here, so the reference taken by Layout is released by hand and the
    // record no longer points at the geometry.
    m_Geometry->Release();
    m_Record.geometry = nullptr;
}

TEST_F(SpriteTilingTest, TileCountsOfAContinuousAndAnAdaptiveCentre)
{
    // 2.7 / 0.5 = 5.4 tiles. The continuous count keeps the fraction; the adaptive one gives a
    // whole number, here 6 at threshold 0.5 and 5 at 0.9.
    const struct
    {
        bool adaptive;
        float threshold;
        float count;
    } cases[] = {{false, 0.5f, 5.4f}, {true, 0.5f, 6.0f}, {true, 0.9f, 5.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(SpriteTileCount(2.7f, 0.5f, c.adaptive, c.threshold), c.count, 1e-5f) << c.adaptive << c.threshold;
    EXPECT_EQ(SpriteTileCount(0.1f, 0.5f, true, 0.9f), 1.0f) << "at least one tile";

    // The centre cell 2.7 wide over a 0.5 source, one row high: its last quad is
    // the sixth after the eight quads of the cells before it (1 + 6 + 1 + 1 quads).
    const struct
    {
        // Continuous tiling cuts the last tile: 2.7 - 5 x 0.5 = 0.2 units, or 0.4 of the source.
        // Adaptive tiling resizes every tile and cuts none: 2.7 / 6 = 0.45 or 2.7 / 5 = 0.54
        // units.
        bool adaptive;
        float threshold;
        float lastWidth;
        float lastURange;
    } quads[] = {{false, 0.5f, 0.2f, 0.4f}, {true, 0.5f, 0.45f, 1.0f}, {true, 0.9f, 0.54f, 1.0f}};
    for (const auto& c : quads)
    {
        Sprite* sprite = NewSprite();
        ASSERT_TRUE(Layout(*sprite, Vector2f(3.2f, 1.0f), kSpriteTilingTiled, c.adaptive, c.threshold));
        RunJob(*sprite);
        // A partial tile still needs its own quad, hence the ceil. With five columns the centre
        // starts at vertex (1 + 5 + 1 + 1) x 4 = 32 and its last quad at 48.
        const uint32_t centreStart = (1 + uint32_t(std::ceil(SpriteTileCount(2.7f, 0.5f, c.adaptive, c.threshold))) + 1 + 1) * 4;
        const uint32_t columns = uint32_t(std::ceil(SpriteTileCount(2.7f, 0.5f, c.adaptive, c.threshold)));
        const uint32_t last = centreStart + (columns - 1) * 4;
        EXPECT_NEAR(Position(last + 1).x - Position(last).x, c.lastWidth, 1e-5f) << c.adaptive << c.threshold;
        EXPECT_NEAR(Position(last + 1).x, 1.35f, 1e-5f) << "the centre ends at the right border";
        // The centre's source covers half of the texture, so dividing by 0.5 turns the difference
        // into a fraction of one tile.
        EXPECT_NEAR((UV(last + 1).x - UV(last).x) / 0.5f, c.lastURange, 1e-5f) << c.adaptive << c.threshold;
    }
}

TEST_F(SpriteTilingTest, DegenerateAndOversizedSizesGiveTheFallbackQuad)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // At 200 x 200 the centre has 199.5 / 0.5 = 399 tiles a side: (399 + 2) squared is 160801
    // quads, or 643204 vertices and 964806 indices. Counts too large for an int32, infinity
    // included, are reported as 2147483647. Zero and NaN sizes take the fallback without a
    // message.
    const struct
    {
        Vector2f size;
        int32_t mode;
        const char* error;
    } cases[] = {
        {Vector2f(0, 0), kSpriteTilingSliced, nullptr},
        {Vector2f(0, 0), kSpriteTilingTiled, nullptr},
        {Vector2f(nan, nan), kSpriteTilingTiled, nullptr},
        {Vector2f(200, 200), kSpriteTilingTiled,
         "Cannot generate 9 slice most likely because the size is too big. Requires 643204 vertices and 964806 indices"},
        {Vector2f(1e30f, 1e30f), kSpriteTilingTiled,
         "Cannot generate 9 slice most likely because the size is too big. Requires 2147483647 vertices and 2147483647 indices"},
        {Vector2f(inf, 2), kSpriteTilingTiled,
         "Cannot generate 9 slice most likely because the size is too big. Requires 2147483647 vertices and 2147483647 indices"},
    };
    for (const auto& c : cases)
    {
        Sprite* sprite = NewSprite();
        ScopedLogCapture capture;
        EXPECT_FALSE(Layout(*sprite, c.size, c.mode)) << c.size.x;
        // A null geometry marks the record as holding no reference, so no job has to be run after
        // a failed layout.
        EXPECT_EQ(m_Record.geometry, nullptr);
        ASSERT_EQ(capture.Count(), c.error ? 1u : 0u) << c.size.x;
        if (c.error)
        {
            EXPECT_EQ(capture.Entry(0).message, c.error);
            EXPECT_EQ(capture.Entry(0).logType, LogType::Error);
        }
        EXPECT_EQ(m_Geometry->GetVertexCount(), 4u);
        EXPECT_EQ(Indices(), (std::vector<uint16_t>{0, 1, 3, 1, 2, 3}));
        ASSERT_EQ(m_Geometry->GetSubMeshes().size(), 1u);
        EXPECT_EQ(m_Geometry->GetSubMeshes()[0].indexCount, 6u);
    }
    Sprite* sprite = NewSprite();
    ASSERT_FALSE(Layout(*sprite, Vector2f(0, 0), kSpriteTilingSliced));
    // The fallback quad goes round the other way from the tiled ones: vertex 1 is the top left
    // corner and vertex 3 the bottom right, which is why its index pattern differs too.
    EXPECT_EQ(UV(1), Vector2f(0, 1));
    EXPECT_EQ(UV(3), Vector2f(1, 0));
}

TEST_F(SpriteTilingTest, AJobWithTooLittleRoomStopsAtTheCellThatDoesNotFit)
{
    Sprite* sprite = NewSprite();
    ASSERT_TRUE(Layout(*sprite, Vector2f(3, 2), kSpriteTilingSliced));
    // Room for five quads where nine were planned; the index buffer keeps its 54 entries. The
    // sixth cell would need 24 vertices and 36 indices, so cells 0 to 4 are written and vertex 19
    // is the last one.
    SetSpriteVertexCount(*m_Geometry, 20);
    ScopedLogCapture capture;
    RunJob(*sprite);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Only allocated 20,54 but needs 24, 36 for Sprite tiling generation");
    EXPECT_EQ(Position(0), Vector3f(-1.5f, -1.0f, 0)) << "earlier cells stay";
    EXPECT_EQ(Position(12), Vector3f(-1.5f, -0.75f, 0));
    EXPECT_EQ(Position(19), Vector3f(-1.25f, 0.75f, 0));
}
} // namespace SpriteTilingTests
