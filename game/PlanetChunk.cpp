/*
 * Keeps a quadtree of terrain chunks matched to the camera distance and keeps neighbouring chunks
 * linked across their edges. UpdateLod walks down to the leaves, which split themselves or vote
 * for their parent to merge. Both changes rewrite the links and mark the touched chunks through
 * linksChanged and dirtyEdges. GenerateStep then makes missing maps, and MeshStep uses those marks
 * to update triangle lists and weld seams, so the three walks run in that order. Flags on the
 * shared PlanetBody limit splitting and record the closest leaf and deepest level.
 */
#include "game/PlanetChunk.h"
#include "game/ExplosionCalls.h"
#include "game/GameController.h"
#include "game/PlanetBody.h"
#include "game/PlanetHeightTexture.h"
#include "game/PlanetMeshConfig.h"
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreRenderTexture.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
Vector3 MeanOf(const Vector3 (&points)[PlanetChunk::kEdgeCount])
{
    return (points[0] + points[1] + points[2] + points[3]) / 4.0f;
}

Vector2 Midpoint(Vector2 a, Vector2 b)
{
    const Vector3 m = Vector3::Lerp(Vector3(a.x, a.y, 0.0f), Vector3(b.x, b.y, 0.0f), 0.5f);
    return Vector2(m.x, m.y);
}

// The sibling links made by a split: child, edge, other child, other edge.
struct SiblingLink
{
    int32_t child, edge, other, otherEdge;
};
// Each inner seam appears twice, once from either side, because LinkNeighbour writes only the
// caller's link when the other chunk is not split. For example {0, 2, 3, 0} joins child 0's edge 2
// to child 3's edge 0, and {3, 0, 0, 2} is the way back.
constexpr SiblingLink kSiblingLinks[] = {
    {0, 2, 3, 0}, {0, 1, 1, 3}, {1, 2, 2, 0}, {1, 3, 0, 1},
    {2, 0, 1, 2}, {2, 3, 3, 1}, {3, 0, 0, 2}, {3, 1, 2, 3},
};

// The parent's edges each child inherits, in linking order; the same pairs
// are the children's outer edges when they merge back.
struct OuterEdge
{
    int32_t child, edge;
};
// Parent edge e is covered by child e and the child after it, and both use the same edge number e:
// edge 1 belongs to children 1 and 2, edge 3 to children 3 and 0.
constexpr OuterEdge kOuterEdges[] = {
    {0, 0}, {0, 3}, {1, 0}, {1, 1}, {2, 2}, {2, 1}, {3, 2}, {3, 3},
};
} // namespace

// A new neighbour always drops the welded mark, since the seam was made equal to the previous
// neighbour's vertices.
void ChunkNeighbourLink::Set(PlanetChunk* other, int32_t otherEdge)
{
    KavexGCWriteBarrier(&chunk, other);
    edge = otherEdge;
    welded = false;
}

// ---- Construction ----
void PlanetChunk::InitialiseNode()
{
    KavexGCWriteBarrier(&children, static_cast<ChunkArray*>(KavexArrayNew(
                                       System::Collections::Generic::ElementClassOf<PlanetChunk*>(), kEdgeCount)));
    KavexGCWriteBarrier(&links, static_cast<LinkArray*>(KavexArrayNew(
                                    System::Collections::Generic::ElementClassOf<ChunkNeighbourLink*>(), kEdgeCount)));
    // Every edge gets a link object up front, so an edge without a neighbour is a link with a null
    // chunk. Callers test the chunk, not the link.
    for (int32_t e = 0; e < kEdgeCount; ++e)
        KavexGCWriteBarrier(&(*links)[static_cast<uintptr_t>(e)],
                            static_cast<ChunkNeighbourLink*>(KavexObjectNew(gKavexClassSlot<ChunkNeighbourLink>)));
    mergeVotes = 0;
    split = false;
    // A new node starts with all its work pending, so the first GenerateStep and MeshStep that
    // reach it as a leaf build its maps, triangle list and four seams.
    needsMaps = true;
    linksChanged = true;
    dirtyEdges = kAllEdges;
}

PlanetChunk* PlanetChunk::NewFace(PlanetBody* planet, QuarnEngine::Texture* faceTexture, Vector3 a, Vector3 d)
{
    auto* face = static_cast<PlanetChunk*>(KavexObjectNew(gKavexClassSlot<PlanetChunk>));
    face->InitialiseNode();
    KavexGCWriteBarrier(&face->planet, planet);
    KavexGCWriteBarrier(&face->faceTexture, faceTexture);
    face->faceNormal = a;
    face->faceTangent = d;
    face->forward = d;
    face->faceRight = -Vector3::Cross(a, d);
    face->level = 0;
    face->size = 2.0f * planet->baseRadius;
    // The corners need planet, size, faceNormal and faceTangent, so those are set above, and the
    // plane below is built from the finished corners.
    face->ComputeFaceCorners();
    face->facePlane = QuarnEngine::Plane(face->corners[0], face->corners[2], face->corners[1]);
    return face;
}

void PlanetChunk::ComputeFaceCorners()
{
    const float r = planet->baseRadius;
    const Vector3 a = faceNormal, d = faceTangent, x = Vector3::Cross(a, d);
    const int32_t n = planet->meshConfig ? planet->meshConfig->resolution : 0;
    // With size 200 and 33 grid points a cell is 200 / 32 = 6.25. Without a configuration, or with
    // fewer than two points, h is 0 and the border corners coincide with the face corners.
    const float h = n > 1 ? size / static_cast<float>(n - 1) : 0.0f;
    // With a = (0, 1, 0) and d = (0, 0, 1), x is (1, 0, 0), so corner 0 is (r, r, r) and corner 1
    // is (-r, r, r): the step from 0 to 1 runs along faceRight, which is -x.
    corners[0] = (x * r + d * r) + a * r;
    corners[1] = (-x * r + d * r) + a * r;
    corners[2] = (-x * r - d * r) + a * r;
    corners[3] = (x * r - d * r) + a * r;
    cornerUvs[0] = Vector2(0.0f, 0.0f);
    cornerUvs[1] = Vector2(1.0f, 0.0f);
    cornerUvs[2] = Vector2(1.0f, 1.0f);
    cornerUvs[3] = Vector2(0.0f, 1.0f);
    // The border ring lies one grid cell beyond the face, so that the maps
    // hold the texels the edge vertices' normals need.
    borderCorners[0] = corners[0] + (x + a) * h;
    borderCorners[1] = corners[1] + (-x + a) * h;
    borderCorners[2] = corners[2] + (-x - a) * h;
    borderCorners[3] = corners[3] + (x - a) * h;
    for (int32_t c = 0; c < kEdgeCount; ++c)
        sphereCorners[c] = PlanetHeightTexture::ScaleDirection(borderCorners[c], r);
    planeCentre = MeanOf(borderCorners);
    sphereCentre = PlanetHeightTexture::ScaleDirection(planeCentre, r);
}

// Builds a leaf one level below the parent and copies the face's axes and plane. It sets no
// neighbour links and does not store the child in the parent; Split does both.
PlanetChunk* PlanetChunk::NewChild(PlanetChunk* parent, const Vector3 (&childCorners)[kEdgeCount],
                                   const Vector2 (&childUvs)[kEdgeCount])
{
    auto* child = static_cast<PlanetChunk*>(KavexObjectNew(gKavexClassSlot<PlanetChunk>));
    child->InitialiseNode();
    PlanetBody* planet = parent->planet;
    KavexGCWriteBarrier(&child->parent, parent);
    KavexGCWriteBarrier(&child->planet, planet);
    KavexGCWriteBarrier(&child->faceTexture, parent->faceTexture);
    child->level = static_cast<uint16_t>(parent->level + 1);
    if (child->level > planet->deepestLevel)
        planet->deepestLevel = child->level;
    // The side halves with each level: for a base radius of 1000 a face is 2000 wide, level 1 is
    // 1000 and level 2 is 500. Split and merge distances scale with it.
    child->size = parent->size * 0.5f;
    const float r = planet->baseRadius;
    for (int32_t c = 0; c < kEdgeCount; ++c)
    {
        child->corners[c] = childCorners[c];
        child->cornerUvs[c] = childUvs[c];
        child->borderCorners[c] = childCorners[c];
        child->sphereCorners[c] = PlanetHeightTexture::ScaleDirection(childCorners[c], r);
    }
    child->faceNormal = parent->faceNormal;
    child->faceTangent = parent->faceTangent;
    child->faceRight = parent->faceRight;
    child->facePlane = parent->facePlane;
    child->planeCentre = MeanOf(child->corners);
    child->sphereCentre = PlanetHeightTexture::ScaleDirection(child->planeCentre, r);
    // Points from the chunk's centre towards the middle of edge 0, the side on which faceTangent
    // points, using the projected positions.
    child->forward = Vector3::Normalize(Vector3::Lerp(child->sphereCorners[0], child->sphereCorners[1], 0.5f) -
                                        child->sphereCentre);
    return child;
}

// ---- Level of detail ----
void PlanetChunk::UpdateLod(Vector3 p)
{
    if (split)
    {
        // The votes are counted afresh on each walk. Only leaf children vote, so a chunk with a
        // split child cannot reach four, and a child that merges during this walk does not vote
        // until the next one.
        mergeVotes = 0;
        for (int32_t i = 0; i < kEdgeCount; ++i)
            Child(i)->UpdateLod(p);
        if (mergeVotes == 4)
            Merge();
        return;
    }
    // Closest leaf by the camera projected onto the face plane along the ray
    // from the planet centre (the camera itself when that ray is parallel).
    const float d = facePlane.GetDistanceToPoint(p);
    const float e = facePlane.get_distance();
    const float t = e - d == 0.0f ? 0.0f : -d / (e - d);
    const Vector3 q = p * (1.0f - t);
    const float g = PlanetHeightTexture::DistanceSquared(planeCentre, q);
    if (g < planet->closestDistance)
    {
        planet->closestDistance = g;
        planet->set_ClosestChunk(this);
    }
    if (level > planet->deepestLevel)
        planet->deepestLevel = level;
    // After one split the remaining leaves neither split nor vote while the flag stays set. The
    // closest leaf and deepest level are recorded above this test, so they still cover those
    // leaves.
    if (planet->splitThisFrame)
        return;
    cameraDistanceSq = PlanetHeightTexture::DistanceSquared(sphereCentre, p);
    // Squared distances avoid a root: with size 50 and splitFactor 4 the limit is 10000, a
    // distance of 100. A leaf inside it that is already at maxLevel stays as it is and casts no
    // vote.
    if (cameraDistanceSq < size * size * planet->splitFactor)
    {
        if (level < planet->maxLevel)
            Split();
        return;
    }
    if (!parent)
        return;
    // Uses the parent's own centre and size, the same measure that made it split. For a parent of
    // size 100, factors 4 and 6.25 split below 200 and merge above 250; the gap keeps it from
    // alternating between the two, so mergeFactor has to stay above splitFactor.
    const float f = PlanetHeightTexture::DistanceSquared(parent->sphereCentre, p);
    if (!(f > parent->size * parent->size * planet->mergeFactor))
        return;
    for (int32_t edge = 0; edge < kEdgeCount; ++edge)
    {
        // For a level 3 chunk beside a level 4 leaf, merging would put level 2 next to level 4.
        const PlanetChunk* neighbour = GetNeighbourLink(edge)->chunk;
        // A finer neighbour, or one at this level that is split, still needs
        // this chunk's level next to it.
        if (neighbour && (neighbour->level > level || (neighbour->level == level && neighbour->split)))
            return;
    }
    ++parent->mergeVotes;
}

// Makes the four children, or splits one coarser neighbour instead and leaves this chunk a leaf
// for a later walk to try again. The recursion ends because each step goes to a strictly lower
// level.
void PlanetChunk::Split()
{
    for (int32_t edge = 0; edge < kEdgeCount; ++edge)
    {
        PlanetChunk* neighbour = GetNeighbourLink(edge)->chunk;
        if (neighbour && neighbour->level < level && !neighbour->split)
        {
            // Refine the coarser side first: adjacent leaves never differ by
            // more than one level.
            neighbour->Split();
            return;
        }
    }
    const Vector3 m01 = Vector3::Lerp(corners[0], corners[1], 0.5f);
    const Vector3 m12 = Vector3::Lerp(corners[1], corners[2], 0.5f);
    const Vector3 m32 = Vector3::Lerp(corners[3], corners[2], 0.5f);
    const Vector3 m30 = Vector3::Lerp(corners[3], corners[0], 0.5f);
    const Vector2 u01 = Midpoint(cornerUvs[0], cornerUvs[1]);
    const Vector2 u12 = Midpoint(cornerUvs[1], cornerUvs[2]);
    const Vector2 u32 = Midpoint(cornerUvs[3], cornerUvs[2]);
    const Vector2 u30 = Midpoint(cornerUvs[3], cornerUvs[0]);
    const Vector3 m = planeCentre;
    // Child i keeps the parent's corner i in slot i, so the corner order and edge numbers mean the
    // same at every level. The tables rely on this.
    const Vector3 childCorners[kEdgeCount][kEdgeCount] = {
        {corners[0], m01, m, m30},
        {m01, corners[1], m12, m},
        {m, m12, corners[2], m32},
        {m30, m, m32, corners[3]},
    };
    // The centre uv is put together from the edge midpoints: on a whole face u01 is (0.5, 0) and
    // u30 is (0, 0.5), giving (0.5, 0.5).
    const Vector2 childUvs[kEdgeCount][kEdgeCount] = {
        {cornerUvs[0], u01, Vector2(u01.x, u30.y), u30},
        {u01, cornerUvs[1], u12, Vector2(u01.x, u12.y)},
        {Vector2(u32.x, u12.y), u12, cornerUvs[2], u32},
        {u30, Vector2(u32.x, u30.y), u32, cornerUvs[3]},
    };
    PlanetChunk* made[kEdgeCount];
    for (int32_t i = 0; i < kEdgeCount; ++i)
        made[i] = NewChild(this, childCorners[i], childUvs[i]);
    for (const SiblingLink& link : kSiblingLinks)
        made[link.child]->LinkNeighbour(link.edge, made[link.other], link.otherEdge);
    // The slots must be filled before RelinkNeighbours, which reaches the children through them.
    for (int32_t i = 0; i < kEdgeCount; ++i)
        KavexGCWriteBarrier(&(*children)[static_cast<uintptr_t>(i)], made[i]);
    planet->splitThisFrame = true;
    split = true;
    RelinkNeighbours();
}

// Turns a chunk with four children back into a leaf. Neighbours are pointed here before the
// children are disposed, because Dispose does not touch the links that name a chunk.
void PlanetChunk::Merge()
{
    split = false;
    linksChanged = true;
    for (const OuterEdge& outer : kOuterEdges)
    {
        ChunkNeighbourLink* link = Child(outer.child)->GetNeighbourLink(outer.edge);
        PlanetChunk* neighbour = link->chunk;
        if (!neighbour)
            continue;
        ChunkNeighbourLink* back = neighbour->GetNeighbourLink(link->edge);
        // Only the chunk changes. The back link's edge number stays right because a child's outer
        // edge has the same number as the parent edge it lies on.
        KavexGCWriteBarrier(&back->chunk, this);
        back->welded = false;
        neighbour->dirtyEdges = static_cast<uint8_t>(neighbour->dirtyEdges | (1u << link->edge));
        neighbour->linksChanged = true;
    }
    for (int32_t i = 0; i < kEdgeCount; ++i)
    {
        PlanetChunk* child = Child(i);
        // The walk over the children may just have recorded one of them as closest, so the planet
        // is moved to this chunk before the child goes.
        if (planet->closestChunk == child)
            planet->set_ClosestChunk(this);
        child->Dispose();
        KavexGCWriteBarrier(&(*children)[static_cast<uintptr_t>(i)], static_cast<PlanetChunk*>(nullptr));
    }
    // The parent's outer links are handed down again, so this chunk finds a split neighbour's
    // child that now names it. A face has no parent and skips this.
    if (parent)
        parent->RelinkNeighbours();
    planet->mergedThisFrame = true;
    needsMaps = true;
}

// ---- Links ----
void PlanetChunk::LinkNeighbour(int32_t edge, PlanetChunk* other, int32_t otherEdge)
{
    if (!other)
        return;
    ChunkNeighbourLink* own = GetNeighbourLink(edge);
    // Only this side is written. A coarser neighbour goes on naming the split chunk of its own
    // level, and a later split looks for that name.
    if (!other->split)
    {
        own->Set(other, otherEdge);
        linksChanged = true;
        other->linksChanged = true;
        dirtyEdges = static_cast<uint8_t>(dirtyEdges | (1u << edge));
        return;
    }
    // A split neighbour: link to its child across this edge. A child still
    // naming this chunk is it; otherwise the child naming this chunk's
    // parent that lies closest.
    PlanetChunk* candidate = nullptr;
    int32_t candidateEdge = 0;
    float candidateDistance = 0.0f;
    for (int32_t i = 0; i < kEdgeCount; ++i)
    {
        PlanetChunk* child = other->Child(i);
        for (int32_t k = 0; k < kEdgeCount; ++k)
        {
            PlanetChunk* named = child->GetNeighbourLink(k)->chunk;
            if (parent && named == parent)
            {
                // Two children of the split neighbour can still name the parent along one edge,
                // and the nearer one lies opposite. Once the first sibling has claimed its match,
                // only one is left for the second.
                const float distance = PlanetHeightTexture::DistanceSquared(child->planeCentre, planeCentre);
                if (!candidate)
                {
                    candidate = child;
                    candidateEdge = k;
                    candidateDistance = distance;
                    break;
                }
                if (distance < candidateDistance)
                {
                    LinkCandidate(edge, child, k);
                    return;
                }
            }
            else if (named == this)
            {
                // The child already points here, so only the own link is set.
                own->Set(child, k);
                linksChanged = true;
                return;
            }
        }
    }
    if (candidate)
        LinkCandidate(edge, candidate, candidateEdge);
}

// Writes both directions, because the candidate's link still names this chunk's parent. Only the
// candidate's edge is marked for welding here.
void PlanetChunk::LinkCandidate(int32_t edge, PlanetChunk* candidate, int32_t candidateEdge)
{
    GetNeighbourLink(edge)->Set(candidate, candidateEdge);
    candidate->GetNeighbourLink(candidateEdge)->Set(this, edge);
    linksChanged = true;
    candidate->linksChanged = true;
    candidate->dirtyEdges = static_cast<uint8_t>(candidate->dirtyEdges | (1u << candidateEdge));
}

// Needs all four children in place. A split chunk keeps its own links, and these are what the
// children inherit.
void PlanetChunk::RelinkNeighbours()
{
    for (const OuterEdge& outer : kOuterEdges)
    {
        const ChunkNeighbourLink* inherited = GetNeighbourLink(outer.edge);
        Child(outer.child)->LinkNeighbour(outer.edge, inherited->chunk, inherited->edge);
    }
}

// Removes the subtree from the bottom up, children before this chunk's own object.
void PlanetChunk::Dispose()
{
    if (split)
    {
        for (int32_t i = 0; i < kEdgeCount; ++i)
        {
            Child(i)->Dispose();
            KavexGCWriteBarrier(&(*children)[static_cast<uintptr_t>(i)], static_cast<PlanetChunk*>(nullptr));
        }
        split = false;
    }
    DestroyObject();
}

// ---- Per-frame passes ----
void PlanetChunk::GenerateStep(Vector3 p)
{
    if (split)
    {
        for (int32_t i = 0; i < kEdgeCount; ++i)
            Child(i)->GenerateStep(p);
        return;
    }
    // Merge sets needsMaps again, so a chunk that becomes a leaf once more gets new maps here.
    if (needsMaps)
        GenerateMaps();
    AnimateMaterial(p);
}

void PlanetChunk::MeshStep()
{
    // Runs as a separate walk after GenerateStep because welding matches vertices with the
    // neighbours', which must have been built first.
    if (split)
    {
        for (int32_t i = 0; i < kEdgeCount; ++i)
            Child(i)->MeshStep();
        return;
    }
    if (linksChanged)
        ApplyIndices();
    if (dirtyEdges != 0)
    {
        // Bit e stands for edge e, so a mask of 5 welds edges 0 and 2. The mask is cleared
        // afterwards, and a seam is welded again only when a link change marks it.
        WeldEdges(dirtyEdges);
        dirtyEdges = 0;
    }
}

} // namespace Game

using namespace Game;

// The fields are listed in the order of their declaration. The four corner arrays, corners,
// cornerUvs, borderCorners and sphereCorners, have no entry.
KX_CLASS(kGameImage, "Game", "ChunkNeighbourLink", ChunkNeighbourLink, KavexObject)
    KX_FIELD(chunk)
    KX_FIELD(edge)
    KX_FIELD(welded)
KX_END()

KX_CLASS(kGameImage, "Game", "PlanetChunk", PlanetChunk, KavexObject)
    KX_FIELD(planet)
    KX_FIELD(faceTexture)
    KX_FIELD(level)
    KX_FIELD(split)
    KX_FIELD(needsMaps)
    KX_FIELD(linksChanged)
    KX_FIELD(mergeVotes)
    KX_FIELD(stitchVariant)
    KX_FIELD(dirtyEdges)
    KX_FIELD(size)
    KX_FIELD(cameraDistanceSq)
    KX_FIELD(planeCentre)
    KX_FIELD(sphereCentre)
    KX_FIELD(facePlane)
    KX_FIELD(faceNormal)
    KX_FIELD(faceTangent)
    KX_FIELD(faceRight)
    KX_FIELD(forward)
    KX_FIELD(children)
    KX_FIELD(parent)
    KX_FIELD(links)
    KX_FIELD(gameObject)
    KX_FIELD(mesh)
    KX_FIELD(material)
    KX_FIELD(meshCollider)
    KX_FIELD(mapTexture)
    KX_FIELD(mapSize)
    KX_FIELD(vertices)
    KX_FIELD(texelUvs)
    KX_FIELD(normals)
    KX_FIELD(faceUvs)
    KX_FIELD(tangents)
    KX_METHOD(UpdateLod)
    KX_METHOD(GenerateStep)
    KX_METHOD(MeshStep)
    KX_METHOD(Split)
    KX_METHOD(Merge)
    KX_METHOD(LinkNeighbour)
    KX_METHOD(RelinkNeighbours)
    KX_METHOD(Dispose)
    KX_METHOD(GetNeighbourLink)
    KX_METHOD(GenerateMaps)
    KX_METHOD(AnimateMaterial)
    KX_METHOD(ApplyIndices)
    KX_METHOD(WeldEdges)
    KX_METHOD(DestroyObject)
KX_END()
