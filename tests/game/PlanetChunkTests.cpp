// The planet's quadtree: the six faces and their cube-edge links, splits,
// merges and neighbour links checked by a walk over every leaf edge, and the
// level of detail along camera paths.
#include <gtest/gtest.h>
#include <cmath>
#include <vector>
#include "game/PlanetBody.h"
#include "game/PlanetChunk.h"
#include "game/PlanetMeshConfig.h"
#include "game/PlanetNoise.h"
#include "managed/corlib/CorlibCollections.h"
#include "tests/game/PlanetSceneSupport.h"

namespace Game
{
namespace
{
using QuarnEngine::Vector3;

void CollectLeaves(PlanetChunk* chunk, std::vector<PlanetChunk*>& leaves)
{
    if (!chunk->split)
    {
        leaves.push_back(chunk);
        return;
    }
    for (int32_t i = 0; i < PlanetChunk::kEdgeCount; ++i)
        CollectLeaves(chunk->Child(i), leaves);
}

int32_t CountSplit(PlanetChunk* chunk)
{
    if (!chunk->split)
        return 0;
    int32_t count = 1;
    for (int32_t i = 0; i < PlanetChunk::kEdgeCount; ++i)
        count += CountSplit(chunk->Child(i));
    return count;
}

bool IsAncestor(const PlanetChunk* ancestor, const PlanetChunk* chunk)
{
    for (const PlanetChunk* c = chunk->parent; c; c = c->parent)
        if (c == ancestor)
            return true;
    return false;
}

class PlanetChunkTest : public TouchSceneTests::PlanetSceneTest
{
protected:
    // A planet's tree without noise layers and with the smallest grid (the
    // tree is what is tested; each new leaf still draws its maps and builds
    // its mesh).
    void SetUp() override
    {
        PlanetSceneTest::SetUp();
        m_Planet = NewPlanet();
        m_Planet->meshPreset = 0;
        KavexGCWriteBarrier(&m_Planet->noiseLayers, static_cast<KavexArrayOf<PlanetNoiseLayer*>*>(KavexArrayNew(
                                                        System::Collections::Generic::ElementClassOf<PlanetNoiseLayer*>(), 0)));
        BuildTree(m_Planet);
    }

    PlanetChunk* Face(int32_t index) { return m_Planet->Face(index); }
    std::vector<PlanetChunk*> Leaves()
    {
        std::vector<PlanetChunk*> leaves;
        for (int32_t f = 0; f < PlanetBody::kFaceCount; ++f)
            CollectLeaves(Face(f), leaves);
        return leaves;
    }
    int32_t SplitCount()
    {
        int32_t count = 0;
        for (int32_t f = 0; f < PlanetBody::kFaceCount; ++f)
            count += CountSplit(Face(f));
        return count;
    }
    // Every leaf edge names a chunk that names it back: a leaf at this level
    // naming this chunk, a coarser leaf naming one of this chunk's split
    // ancestors, or a split chunk one of whose children names this chunk.
    // Adjacent leaves differ by at most one level.
    void ExpectLinksConsistent()
    {
        for (PlanetChunk* leaf : Leaves())
            for (int32_t e = 0; e < PlanetChunk::kEdgeCount; ++e)
            {
                const ChunkNeighbourLink* link = leaf->GetNeighbourLink(e);
                PlanetChunk* n = link->chunk;
                ASSERT_NE(n, nullptr) << "level " << leaf->level << " edge " << e;
                ASSERT_TRUE(link->edge >= 0 && link->edge < PlanetChunk::kEdgeCount);
                if (n->split)
                {
                    bool namedBack = false;
                    for (int32_t i = 0; i < PlanetChunk::kEdgeCount; ++i)
                        for (int32_t k = 0; k < PlanetChunk::kEdgeCount; ++k)
                            namedBack = namedBack || n->Child(i)->GetNeighbourLink(k)->chunk == leaf;
                    EXPECT_TRUE(namedBack) << "level " << leaf->level << " edge " << e;
                    EXPECT_EQ(n->level, leaf->level);
                    continue;
                }
                const PlanetChunk* back = n->GetNeighbourLink(link->edge)->chunk;
                if (n->level == leaf->level)
                {
                    EXPECT_EQ(back, leaf) << "level " << leaf->level << " edge " << e;
                    EXPECT_EQ(n->GetNeighbourLink(link->edge)->edge, e);
                }
                else
                {
                    EXPECT_EQ(n->level + 1, leaf->level) << "adjacent leaves two levels apart";
                    EXPECT_TRUE(IsAncestor(back, leaf)) << "level " << leaf->level << " edge " << e;
                }
            }
    }
    // One frame for the camera at p: at most one split, the links intact.
    void Frame(Vector3 p)
    {
        const int32_t before = SplitCount();
        m_Planet->StepLod(p);
        const int32_t after = SplitCount();
        EXPECT_LE(after, before + 1) << "more than one split in a frame";
        ExpectLinksConsistent();
    }
    // Splits the chunk, first splitting the coarser neighbours it passes the
    // split on to.
    static void SplitFully(PlanetChunk* chunk)
    {
        for (int32_t attempt = 0; attempt < 8 && !chunk->split; ++attempt)
            chunk->Split();
        ASSERT_TRUE(chunk->split);
    }
    void ResetFrame()
    {
        m_Planet->splitThisFrame = false;
        m_Planet->closestDistance = PlanetBody::kNoDistance;
        m_Planet->set_ClosestChunk(nullptr);
    }

    PlanetBody* m_Planet = nullptr;
};

TEST_F(PlanetChunkTest, FacesHaveTheirAxesAndAreLinkedBothWaysAlongEveryCubeEdge)
{
    ASSERT_EQ(m_Planet->faces->get_Count(), 6);
    const Vector3 normals[] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int32_t f = 0; f < 6; ++f)
    {
        PlanetChunk* face = Face(f);
        EXPECT_EQ(face->level, 0);
        EXPECT_FLOAT_EQ(face->size, 128.0f);
        EXPECT_TRUE(face->needsMaps && face->linksChanged);
        EXPECT_EQ(face->dirtyEdges, 0x0F);
        EXPECT_TRUE(face->planeCentre == normals[f] * 64.0f) << f;
        EXPECT_TRUE(face->sphereCentre == normals[f] * 64.0f) << f;
        EXPECT_TRUE(face->facePlane.get_normal() == normals[f]) << f;
        EXPECT_NEAR(face->facePlane.get_distance(), -64.0f, 1e-3f);
    }
    // Face, edge -> other face, other edge, as linked; each must name the other back.
    const int32_t table[24][4] = {
        {0, 0, 5, 0}, {0, 2, 4, 0}, {0, 3, 2, 0}, {0, 1, 3, 0}, {1, 0, 4, 2}, {1, 2, 5, 2}, {1, 3, 2, 2}, {1, 1, 3, 2},
        {2, 0, 0, 3}, {2, 2, 1, 3}, {2, 3, 5, 1}, {2, 1, 4, 3}, {3, 0, 0, 1}, {3, 2, 1, 1}, {3, 3, 4, 1}, {3, 1, 5, 3},
        {4, 0, 0, 2}, {4, 2, 1, 0}, {4, 3, 2, 1}, {4, 1, 3, 3}, {5, 0, 0, 0}, {5, 2, 1, 2}, {5, 3, 3, 1}, {5, 1, 2, 3},
    };
    for (const auto& row : table)
    {
        const ChunkNeighbourLink* link = Face(row[0])->GetNeighbourLink(row[1]);
        EXPECT_EQ(link->chunk, Face(row[2])) << row[0] << "." << row[1];
        EXPECT_EQ(link->edge, row[3]) << row[0] << "." << row[1];
        EXPECT_FALSE(link->welded);
    }
    ExpectLinksConsistent();
    // The shared cube edge really is shared: the corners at both ends agree.
    for (const auto& row : table)
    {
        const PlanetChunk* a = Face(row[0]);
        const PlanetChunk* b = Face(row[2]);
        const int32_t e = row[1], k = row[3];
        EXPECT_TRUE(a->corners[e] == b->corners[PlanetChunk::NextEdge(k)]) << row[0] << "." << e;
        EXPECT_TRUE(a->corners[PlanetChunk::NextEdge(e)] == b->corners[k]) << row[0] << "." << e;
    }
}

TEST_F(PlanetChunkTest, SplitMakesFourLinkedChildrenAtTheParentsCorners)
{
    PlanetChunk* face = Face(0);
    face->Split();
    ASSERT_TRUE(face->split);
    EXPECT_TRUE(m_Planet->splitThisFrame);
    EXPECT_EQ(m_Planet->deepestLevel, 1);
    for (int32_t i = 0; i < 4; ++i)
    {
        PlanetChunk* child = face->Child(i);
        EXPECT_EQ(child->level, 1);
        EXPECT_FLOAT_EQ(child->size, 64.0f);
        EXPECT_EQ(child->parent, face);
        EXPECT_TRUE(child->corners[i] == face->corners[i]) << i;
        EXPECT_TRUE(child->corners[(i + 2) % 4] == face->planeCentre) << i;
        EXPECT_NEAR(child->sphereCentre.get_magnitude(), 64.0f, 1e-3f);
        // Forward points from the centre toward the corner 0 -> 1 edge.
        EXPECT_NEAR(child->forward.get_magnitude(), 1.0f, 1e-5f);
        EXPECT_GT(QuarnEngine::Vector3::Dot(child->forward, face->faceTangent), 0.5f);
    }
    // Siblings name each other across their inner edges.
    EXPECT_EQ(face->Child(0)->GetNeighbourLink(1)->chunk, face->Child(1));
    EXPECT_EQ(face->Child(0)->GetNeighbourLink(2)->chunk, face->Child(3));
    EXPECT_EQ(face->Child(2)->GetNeighbourLink(0)->chunk, face->Child(1));
    EXPECT_EQ(face->Child(2)->GetNeighbourLink(3)->chunk, face->Child(3));
    EXPECT_EQ(face->Child(0)->cornerUvs[2].x, 0.5f);
    ExpectLinksConsistent();
}

TEST_F(PlanetChunkTest, SplitAgainstACoarserLeafSplitsTheNeighbourInstead)
{
    Face(0)->Split();
    m_Planet->splitThisFrame = false;
    PlanetChunk* child = Face(0)->Child(0);
    PlanetChunk* coarser = child->GetNeighbourLink(0)->chunk;
    ASSERT_EQ(coarser, Face(5));
    child->Split();
    EXPECT_FALSE(child->split);
    EXPECT_TRUE(Face(5)->split);
    EXPECT_TRUE(m_Planet->splitThisFrame);
    ExpectLinksConsistent();
    // Its other outer edge borders face 2, which splits next; then the child
    // itself. The links stay consistent across the face seams and inside.
    m_Planet->splitThisFrame = false;
    child->Split();
    EXPECT_FALSE(child->split);
    EXPECT_TRUE(Face(2)->split);
    ExpectLinksConsistent();
    m_Planet->splitThisFrame = false;
    child->Split();
    EXPECT_TRUE(child->split);
    ExpectLinksConsistent();
    m_Planet->splitThisFrame = false;
    // A grandchild on the seam: its coarser neighbour across face 5 splits,
    // one chunk in all.
    const int32_t before = SplitCount();
    child->Child(1)->Split();
    EXPECT_FALSE(child->Child(1)->split);
    EXPECT_EQ(SplitCount(), before + 1);
    ExpectLinksConsistent();
}

TEST_F(PlanetChunkTest, MergeRelinksNeighboursToTheParent)
{
    PlanetChunk* face = Face(0);
    face->Split();
    SplitFully(face->Child(0));
    SplitFully(face->Child(1));
    ExpectLinksConsistent();
    face->Child(0)->Merge();
    EXPECT_FALSE(face->Child(0)->split);
    EXPECT_TRUE(face->Child(0)->needsMaps);
    EXPECT_TRUE(m_Planet->mergedThisFrame);
    ExpectLinksConsistent();
    // The finer neighbour's edge facing the merged chunk is marked for welding.
    const ChunkNeighbourLink* link = face->Child(1)->Child(0)->GetNeighbourLink(3);
    EXPECT_EQ(link->chunk, face->Child(0));
    face->Child(1)->Merge();
    face->Merge();
    EXPECT_FALSE(face->split);
    ExpectLinksConsistent();
    for (int32_t e = 0; e < 4; ++e)
        EXPECT_EQ(face->GetNeighbourLink(e)->chunk->GetNeighbourLink(face->GetNeighbourLink(e)->edge)->chunk, face);
}

// Face 0's sphere centre is (0, 64, 0) and its size 128: it splits while the
// camera is nearer than sqrt(5) x 128 = 286.2, its children merge once it is
// farther than sqrt(8) x 128 = 362.0.
TEST_F(PlanetChunkTest, SplitAndMergeThresholdsLeaveABandBetweenThem)
{
    struct Case
    {
        float height;
        bool splitAfter;
    };
    const Case approach[] = {{64.0f + 287.0f, false}, {64.0f + 285.0f, true}, {64.0f + 361.0f, true},
                             {64.0f + 300.0f, true},  {64.0f + 363.0f, false}};
    for (const Case& c : approach)
    {
        Frame(Vector3(0.0f, c.height, 0.0f));
        EXPECT_EQ(Face(0)->split, c.splitAfter) << c.height;
    }
    EXPECT_EQ(SplitCount(), 0);
}

TEST_F(PlanetChunkTest, AtMaxLevelALeafNeitherSplitsNorVotes)
{
    m_Planet->maxLevel = 1;
    for (int32_t frame = 0; frame < 8; ++frame)
        Frame(Vector3(0.0f, 65.0f, 0.0f));
    ASSERT_TRUE(Face(0)->split);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_FALSE(Face(0)->Child(i)->split);
    EXPECT_EQ(m_Planet->deepestLevel, 1);
    EXPECT_FALSE(m_Planet->splitThisFrame);
    EXPECT_EQ(Face(0)->mergeVotes, 0);
}

TEST_F(PlanetChunkTest, ANeighbourSplitAtTheSameLevelWithholdsTheVote)
{
    PlanetChunk* face = Face(0);
    face->Split();
    // Child 0 splits faces 5 and 2 first, then itself.
    SplitFully(face->Child(0));
    ASSERT_TRUE(Face(5)->split && Face(2)->split);
    const Vector3 far(0.0f, 2000.0f, 0.0f);
    ResetFrame();
    face->mergeVotes = 0;
    face->Child(1)->UpdateLod(far); // child 0 lies across its edge 3
    EXPECT_EQ(face->mergeVotes, 0);
    face->Child(2)->UpdateLod(far); // its neighbours are leaves at its level or coarser
    EXPECT_EQ(face->mergeVotes, 1);
    // Across a face seam too: of face 5's children only the one beside child
    // 0 of face 0 withholds.
    Face(5)->mergeVotes = 0;
    for (int32_t i = 0; i < 4; ++i)
        Face(5)->Child(i)->UpdateLod(far);
    EXPECT_EQ(Face(5)->mergeVotes, 3);
    ExpectLinksConsistent();
}

TEST_F(PlanetChunkTest, ApproachSplitsOnePerFrameAndRetreatMergesMany)
{
    std::vector<Vector3> path;
    for (float h = 400.0f; h > 64.5f; h *= 0.9f)
        path.push_back(Vector3(3.0f, h, -5.0f));
    for (int32_t i = 0; i < 30; ++i)
        path.push_back(Vector3(3.0f, 64.5f, -5.0f));
    for (const Vector3& p : path)
        Frame(p);
    const int32_t deep = SplitCount();
    EXPECT_GE(m_Planet->deepestLevel, 6);
    EXPECT_GT(deep, 10);
    // Far away: whole subtrees collapse in one frame.
    Frame(Vector3(65535.0f, 65535.0f, 65535.0f));
    EXPECT_LT(SplitCount(), deep - 1);
    EXPECT_TRUE(m_Planet->mergedThisFrame);
    for (int32_t frame = 0; frame < 12 && SplitCount() > 0; ++frame)
        Frame(Vector3(65535.0f, 65535.0f, 65535.0f));
    EXPECT_EQ(SplitCount(), 0);
    EXPECT_EQ(Leaves().size(), 6u);
    for (PlanetChunk* leaf : Leaves())
        EXPECT_FALSE(leaf->needsMaps);
}

TEST_F(PlanetChunkTest, ClosestChunkKeepsTheFirstOfEqualsAndFollowsAMerge)
{
    // At the centre every face's projected point is the camera itself, all at
    // one distance: face 0 comes first.
    m_Planet->maxLevel = 0;
    m_Planet->StepLod(Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Planet->closestChunk, Face(0));
    EXPECT_FLOAT_EQ(m_Planet->closestDistance, 64.0f * 64.0f);
    // In the plane through the centre parallel to face 0, face 0 projects the
    // camera onto itself.
    ResetFrame();
    Face(0)->UpdateLod(Vector3(50.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(m_Planet->closestDistance, 50.0f * 50.0f + 64.0f * 64.0f);
    // Above face 0 its four children tie at the shared centre corner: child 0
    // is closest until they merge, then face 0 is.
    m_Planet->maxLevel = 10;
    Face(0)->Split();
    ResetFrame();
    Face(0)->Child(0)->UpdateLod(Vector3(0.0f, 500.0f, 0.0f));
    EXPECT_EQ(m_Planet->closestChunk, Face(0)->Child(0));
    ResetFrame();
    Face(0)->UpdateLod(Vector3(0.0f, 500.0f, 0.0f));
    EXPECT_FALSE(Face(0)->split);
    EXPECT_EQ(m_Planet->closestChunk, Face(0));
    // The line through the centre meets the opposite face's plane too, at
    // its centre: face 1 comes as close as face 0 but not closer.
    m_Planet->StepLod(Vector3(0.0f, 500.0f, 0.0f));
    EXPECT_EQ(m_Planet->closestChunk, Face(0));
    EXPECT_NEAR(m_Planet->closestDistance, 0.0f, 1e-6f);
}

TEST_F(PlanetChunkTest, AlternateSplitAndMergeRegeneratesMapsEachTime)
{
    const Vector3 near(0.0f, 200.0f, 0.0f), far(0.0f, 500.0f, 0.0f);
    m_Planet->StepLod(far);
    EXPECT_FALSE(Face(0)->needsMaps);
    for (int32_t round = 0; round < 3; ++round)
    {
        m_Planet->StepLod(near);
        ASSERT_TRUE(Face(0)->split) << round;
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_FALSE(Face(0)->Child(i)->needsMaps);
        ResetFrame();
        Face(0)->UpdateLod(far);
        ASSERT_FALSE(Face(0)->split) << round;
        EXPECT_TRUE(Face(0)->needsMaps) << "a merged chunk makes its maps anew";
        Face(0)->GenerateStep(far);
        EXPECT_FALSE(Face(0)->needsMaps);
        ExpectLinksConsistent();
    }
}
} // namespace
} // namespace Game
