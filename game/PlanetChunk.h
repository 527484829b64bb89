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
struct Material;
struct Mesh;
struct MeshCollider;
struct RenderTexture;
struct Texture;
} // namespace QuarnEngine

namespace Game
{
struct ChunkGridFrame;
struct PlanetBody;
struct PlanetChunk;
struct PlanetNoiseLayer;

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
    // The drawable, made by the mesh assembly: the object, its mesh, the
    // renderer's own copy of the surface material, the optional collider, and
    // the map the material samples.
    QuarnEngine::GameObject* gameObject;
    QuarnEngine::Mesh* mesh;
    QuarnEngine::Material* material;
    QuarnEngine::MeshCollider* meshCollider;
    QuarnEngine::RenderTexture* mapTexture;
    int32_t mapSize;
    // The mesh's arrays, N x N each (welding writes the vertices).
    KavexArrayOf<QuarnEngine::Vector3>* vertices;
    KavexArrayOf<QuarnEngine::Vector2>* texelUvs;
    KavexArrayOf<QuarnEngine::Vector3>* normals; // the cube-face points
    KavexArrayOf<QuarnEngine::Vector2>* faceUvs;
    KavexArrayOf<QuarnEngine::Vector4>* tangents;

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

    // The map and mesh side of a leaf: the map drawn on the GPU (clear,
    // noise passes, face pass, normal pass), its heights read back through
    // the configuration's N x N target, then the mesh built from them.
    void GenerateMaps();
    // The octaves of one noise layer into the target, pass = flip of the quads.
    void SetPassParameters(PlanetNoiseLayer* layer, QuarnEngine::RenderTexture* target, int32_t pass, float baseRadius);
    // The face texture blended into the target.
    void RenderPass(QuarnEngine::RenderTexture* target, QuarnEngine::Texture* texture);
    // Time, sun direction and camera position on the surface material.
    void AnimateMaterial(QuarnEngine::Vector3 cameraPosition);
    // The read-back pass over the chunk's map: its heights encoded into the
    // configuration's N x N target and taken to the CPU, one colour per vertex.
    KavexArrayOf<QuarnEngine::Color>* ReadBackMap();
    // The drawable from the read-back colours (N x N, row by row).
    void AssembleMesh(KavexArrayOf<QuarnEngine::Color>* colours);
    ChunkGridFrame GridFrame() const;
    // Recomputes the stitch variant from the neighbours' levels; a changed
    // variant swaps the mesh's triangle list, nothing else.
    void ApplyIndices();
    // Makes the seam vertices of the masked edges equal to the neighbours'.
    void WeldEdges(uint8_t mask);
    void DestroyObject();

    static int32_t NextEdge(int32_t edge) { return edge == 3 ? 0 : edge + 1; }
    static int32_t PreviousEdge(int32_t edge) { return edge == 0 ? 3 : edge - 1; }

private:
    void InitialiseNode();
    void LinkCandidate(int32_t edge, PlanetChunk* candidate, int32_t candidateEdge);
    void SetSurfaceValues();
    void WeldEdge(int32_t edge);
    // The mesh takes the vertex array again; the collider follows it.
    void RefreshVertices();
};
} // namespace Game
