#pragma once
// "Game.dll": one node of a planet's cube-sphere quadtree. A face of the cube
// is a root; a split chunk has four children, child i at corner i. Each edge
// links to the neighbour across it (a leaf, or a split chunk whose children
// are searched when linking) and to that neighbour's facing edge. Corners
// 0..3 run along the face's right axis (0 -> 1) and against its tangent
// (0 -> 3); edge e joins corner e and corner e + 1.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
struct GameObject;
struct Mesh;
struct RenderTexture;
struct Texture;
} // namespace QuarnEngine

namespace Game
{
struct PlanetBody;
struct PlanetChunk;

// The neighbour across one edge, the neighbour's own edge facing back, and
// whether the seam vertices of this edge have been made equal.
struct ChunkNeighbourLink : KavexObject
{
    PlanetChunk* chunk;
    int32_t edge;
    bool welded;

    void Set(PlanetChunk* other, int32_t otherEdge);
};

struct PlanetChunk : KavexObject
{
    static constexpr int32_t kEdgeCount = 4;
    static constexpr uint8_t kAllEdges = 0x0F;

    using ChunkArray = KavexArrayOf<PlanetChunk*>;
    using LinkArray = KavexArrayOf<ChunkNeighbourLink*>;

    PlanetBody* planet;
    QuarnEngine::Texture* faceTexture;
    uint16_t level;
    bool split;
    bool needsMaps;
    bool linksChanged;
    uint8_t mergeVotes;
    uint8_t stitchVariant;
    uint8_t dirtyEdges;
    float size;
    float cameraDistanceSq;
    QuarnEngine::Vector3 planeCentre;
    QuarnEngine::Vector3 sphereCentre;
    QuarnEngine::Plane facePlane;
    QuarnEngine::Vector3 faceNormal;
    QuarnEngine::Vector3 faceTangent;
    QuarnEngine::Vector3 faceRight;
    QuarnEngine::Vector3 forward;
    ChunkArray* children; // four slots, null while a leaf
    PlanetChunk* parent;  // null for a face
    LinkArray* links;     // one per edge
    // The corner set: positions and uvs on the face plane, the border
    // corners the face quad is drawn with, and their projections on the sphere.
    QuarnEngine::Vector3 corners[kEdgeCount];
    QuarnEngine::Vector2 cornerUvs[kEdgeCount];
    QuarnEngine::Vector3 borderCorners[kEdgeCount];
    QuarnEngine::Vector3 sphereCorners[kEdgeCount];
    QuarnEngine::GameObject* gameObject;
    QuarnEngine::Mesh* mesh;
    QuarnEngine::RenderTexture* mapTexture;

    // A face: a is the outward normal, d the in-plane axis.
    static PlanetChunk* NewFace(PlanetBody* planet, QuarnEngine::Texture* faceTexture, QuarnEngine::Vector3 a,
                                QuarnEngine::Vector3 d);
    static PlanetChunk* NewChild(PlanetChunk* parent, const QuarnEngine::Vector3 (&childCorners)[kEdgeCount],
                                 const QuarnEngine::Vector2 (&childUvs)[kEdgeCount]);
    void ComputeFaceCorners();

    // Split, merge vote or merge for the camera at p (planet space).
    void UpdateLod(QuarnEngine::Vector3 p);
    void GenerateStep(QuarnEngine::Vector3 p);
    void MeshStep();
    void Split();
    void Merge();
    void LinkNeighbour(int32_t edge, PlanetChunk* other, int32_t otherEdge);
    void RelinkNeighbours();
    void Dispose();
    ChunkNeighbourLink* GetNeighbourLink(int32_t edge) { return (*links)[static_cast<uintptr_t>(edge)]; }
    PlanetChunk* Child(int32_t index) { return (*children)[static_cast<uintptr_t>(index)]; }

    // The map and mesh side of a leaf.
    void GenerateMaps();
    void AnimateMaterial(QuarnEngine::Vector3 cameraPosition);
    // Recomputes the stitch variant from the neighbours' levels.
    void ApplyIndices();
    void WeldEdges(uint8_t mask);
    void DestroyObject();

    static int32_t NextEdge(int32_t edge) { return edge == 3 ? 0 : edge + 1; }
    static int32_t PreviousEdge(int32_t edge) { return edge == 0 ? 3 : edge - 1; }

private:
    void InitialiseNode();
    void LinkCandidate(int32_t edge, PlanetChunk* candidate, int32_t candidateEdge);
};
} // namespace Game
