// The drawable side of a chunk: the mesh built from the read-back heights,
// the stitched triangle list, the seams welded to the neighbours, removal.
#include <string>
#include "game/ChunkEdgeIndexTable.h"
#include "game/ExplosionCalls.h"
#include "game/PlanetBody.h"
#include "game/PlanetChunk.h"
#include "game/PlanetChunkGrid.h"
#include "game/PlanetGenerator.h"
#include "game/PlanetMeshConfig.h"
#include "game/PlanetObjects.h"
#include "game/SceneCalls.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreRenderTexture.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"

namespace Game
{
namespace
{
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using QuarnEngine::Vector4;

constexpr int32_t kShadowsOff = 0;
constexpr int32_t kShadowsOn = 1;

std::string AsciiOf(KavexString* text)
{
    const char16_t* chars = KavexStringGetChars(text);
    const int32_t length = KavexStringGetLength(text);
    std::string out;
    out.reserve(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i)
        out.push_back(chars[i] < 128 ? static_cast<char>(chars[i]) : '?');
    return out;
}

template <class T>
KavexArrayOf<T>* NewArray(int32_t count)
{
    return static_cast<KavexArrayOf<T>*>(
        KavexArrayNew(System::Collections::Generic::ElementClassOf<T>(), static_cast<uintptr_t>(count)));
}

template <class T>
void Clear(T*& field)
{
    KavexGCWriteBarrier(&field, static_cast<T*>(nullptr));
}

// Where this chunk's walk along edge e starts, and its step, for an N x N grid.
struct SeamWalk
{
    int32_t start, step;
};
// Walks the grid border from corner edge to the next corner. With N = 5, edge 0 visits 0 to 4,
// edge 1 goes 4, 9, 14, 19, 24, edge 2 returns from 24 to 20, and edge 3 goes 20, 15, 10, 5, 0.
SeamWalk OwnWalk(int32_t edge, int32_t n)
{
    const SeamWalk walks[PlanetChunk::kEdgeCount] = {{0, 1}, {n - 1, n}, {n * n - 1, -1}, {n * (n - 1), -n}};
    return walks[edge];
}
// The neighbour's walk along its edge, from its corner edge + 1 to its corner edge.
SeamWalk NeighbourWalk(int32_t edge, int32_t n)
{
    // The reverse of OwnWalk, because adjoining chunks run along a shared edge in opposite
    // directions: edge 0 with N = 5 goes 4, 3, 2, 1, 0.
    const SeamWalk walks[PlanetChunk::kEdgeCount] = {{n - 1, -1}, {n * n - 1, -n}, {n * (n - 1), 1}, {0, n}};
    return walks[edge];
}
} // namespace

ChunkGridFrame PlanetChunk::GridFrame() const
{
    ChunkGridFrame frame;
    frame.corner0 = corners[0];
    frame.faceRight = faceRight;
    frame.faceTangent = faceTangent;
    frame.faceNormal = faceNormal;
    frame.forward = forward;
    frame.resolution = planet->meshConfig->resolution;
    frame.uv0 = cornerUvs[0];
    // FillChunkGrid uses this step on both uv axes, so the chunk's uv area has to be square. Uvs
    // from 0.25 to 0.5 with N = 5 give 0.0625.
    frame.uvStep = (cornerUvs[1].x - cornerUvs[0].x) / static_cast<float>(frame.resolution - 1);
    frame.size = size;
    frame.mapSize = mapSize;
    frame.baseRadius = planet->baseRadius;
    frame.heightScale = planet->heightScale;
    frame.seaLevel = planet->seaLevel;
    frame.spherical = static_cast<bool>(planet->spherical);
    return frame;
}

// Needs mapSize and mapTexture from GenerateMaps. What it makes is stored in the chunk's fields,
// where DestroyObject finds it again.
void PlanetChunk::AssembleMesh(KavexArrayOf<QuarnEngine::Color>* colours)
{
    const std::string name = kPlanetChunkObjectName + std::to_string(level) + kPlanetChunkFaceText +
                             AsciiOf(faceNormal.ToString());
    QuarnEngine::GameObject* object = NewPlanetObject(name);
    KavexGCWriteBarrier(&gameObject, object);
    auto* filter = AddPlanetComponent<QuarnEngine::MeshFilter>(object);
    auto* renderer = AddPlanetComponent<QuarnEngine::MeshRenderer>(object);
    auto* made = static_cast<QuarnEngine::MeshApi*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Mesh>));
    made->ctor();
    KavexGCWriteBarrier(&mesh, static_cast<QuarnEngine::Mesh*>(made));

    // FillChunkGrid writes resolution x resolution entries into each array without a bounds check,
    // so vertexCount has to be that product.
    const int32_t count = planet->meshConfig->vertexCount;
    KavexGCWriteBarrier(&vertices, NewArray<Vector3>(count));
    KavexGCWriteBarrier(&texelUvs, NewArray<Vector2>(count));
    KavexGCWriteBarrier(&normals, NewArray<Vector3>(count));
    KavexGCWriteBarrier(&faceUvs, NewArray<Vector2>(count));
    KavexGCWriteBarrier(&tangents, NewArray<Vector4>(count));
    const float largest = FillChunkGrid(GridFrame(), colours->Data(),
                                        {vertices->Data(), texelUvs->Data(), normals->Data(), faceUvs->Data(),
                                         tangents->Data()});
    // Keeps the direction and moves the centre out to the chunk's greatest height: base radius
    // 1000 and a largest height of 30 give length 1030.
    sphereCentre = Vector3::Normalize(sphereCentre) * (largest + planet->baseRadius);

    QuarnEngine::Transform* planetTransform = TransformOfComponent(planet);
    {
        // The braces decide when atOrigin is destroyed: after the mesh and material are set up,
        // before the collider is added.
        ScopedPlanetAtOrigin atOrigin(planetTransform);
        atOrigin.Adopt(object);
        made->set_vertices(vertices);
        made->set_uv(texelUvs);
        made->set_uv2(faceUvs);
        made->set_normals(normals);
        made->set_tangents(tangents);
        // The triangles come after the vertices their indices refer to.
        made->set_triangles(planet->edgeIndexTable->Variant(stitchVariant));
        // The chunk gets its own copy because SetSurfaceValues puts this chunk's map into it. That
        // method reads the material field, so the copy is stored before the call.
        auto* copy = static_cast<QuarnEngine::Material*>(KavexObjectNew(gKavexClassSlot<QuarnEngine::Material>));
        copy->ctorWithMaterial(PlanetGpu::get_Instance()->surfaceMaterial);
        KavexGCWriteBarrier(&material, copy);
        renderer->set_material(copy);
        made->RecalculateBounds();
        QuarnEngine::Api(filter)->set_mesh(made);
        SetSurfaceValues();
    }
    SetPlanetHideFlags(object, kPlanetHideFlags);

    // With a minimum level of 4, chunks at level 4 and deeper get a collider and shallower ones do
    // not.
    if (planet->colliders && planet->colliderMinLevel <= level)
    {
        auto* collider = AddPlanetComponent<QuarnEngine::MeshCollider>(object);
        KavexGCWriteBarrier(&meshCollider, collider);
        collider->set_sharedMesh(made);
        collider->set_enabled(true);
    }
    const bool shadows = level >= planet->shadowMinLevel;
    renderer->set_shadowCastingMode(shadows ? kShadowsOn : kShadowsOff);
    renderer->set_receiveShadows(shadows);

    needsMaps = false;
    // The leaf takes over from its parent once its own surface exists.
    if (parent)
        parent->DestroyObject();
}

// Sets bit e for an edge e whose neighbour has a lower level, that is, a coarser grid; edges 0 and
// 3 give 1 + 8 = 9. After a change of links it has to run before WeldEdges, as WeldEdge reads
// stitchVariant to choose its step. A missing neighbour leaves the bit clear.
void PlanetChunk::ApplyIndices()
{
    const uint8_t before = stitchVariant;
    uint8_t variant = 0;
    for (int32_t edge = 0; edge < kEdgeCount; ++edge)
    {
        const PlanetChunk* neighbour = GetNeighbourLink(edge)->chunk;
        if (neighbour && neighbour->level < level)
            variant = static_cast<uint8_t>(variant | (1u << edge));
    }
    stitchVariant = variant;
    // Without a mesh only the variant is stored, and AssembleMesh picks the matching triangles
    // later.
    if (variant != before && IsAlive(mesh))
    {
        QuarnEngine::MeshApi* own = QuarnEngine::Api(mesh);
        own->set_triangles(planet->edgeIndexTable->Variant(variant));
        own->RecalculateBounds();
    }
    linksChanged = false;
}

// Bit e of the mask selects edge e, as in stitchVariant. The rising order matters, because each
// weld reads the welded flags of the two edges beside it.
void PlanetChunk::WeldEdges(uint8_t mask)
{
    for (int32_t edge = 0; edge < kEdgeCount; ++edge)
        if (mask & (1u << edge))
            WeldEdge(edge);
}

// Gives two adjoining chunks the same positions where their border vertices meet. Inner points are
// copied from this chunk to the neighbour, while each end goes by the flag of the edge beside it.
// An early return sets no flag, so a later call can still do the weld.
void PlanetChunk::WeldEdge(int32_t edge)
{
    ChunkNeighbourLink* link = GetNeighbourLink(edge);
    PlanetChunk* neighbour = link->chunk;
    // A split neighbour's children weld against this chunk themselves.
    if (!neighbour || neighbour->split || !vertices || !neighbour->vertices)
        return;
    const int32_t n = planet->meshConfig->resolution;
    const int32_t neighbourEdge = link->edge;
    SeamWalk own = OwnWalk(edge, n);
    SeamWalk other = NeighbourWalk(neighbourEdge, n);
    int32_t count = n;
    if (stitchVariant & (1u << edge))
    {
        // The coarser edge is shared by two siblings: this chunk's half starts
        // at its corner when the sibling across the next edge faces the same chunk.
        own.step *= 2;
        // Every second own vertex meets one of the coarser edge. With N = 5 and edge 2 against the
        // neighbour's edge 0, own 24, 22, 20 meet 4, 3, 2 in the first half or 2, 1, 0 in the
        // second. The last step lands on the corner only for odd N.
        count = n / 2 + 1;
        PlanetChunk* sibling = GetNeighbourLink(NextEdge(edge))->chunk;
        const bool firstHalf = sibling && sibling->parent == parent && sibling->GetNeighbourLink(edge)->chunk == neighbour;
        other.start += (firstHalf ? 0 : n / 2) * other.step;
    }
    Vector3* mine = vertices->Data();
    Vector3* theirs = neighbour->vertices->Data();
    int32_t a = own.start, b = other.start;
    // The ends follow the edge that was welded before: its corner stays.
    if (GetNeighbourLink(PreviousEdge(edge))->welded)
        theirs[b] = mine[a];
    else
        mine[a] = theirs[b];
    for (int32_t i = 1; i + 1 < count; ++i)
    {
        a += own.step;
        b += other.step;
        theirs[b] = mine[a];
    }
    a += own.step;
    b += other.step;
    if (GetNeighbourLink(NextEdge(edge))->welded)
        theirs[b] = mine[a];
    else
        mine[a] = theirs[b];
    RefreshVertices();
    neighbour->RefreshVertices();
    // Both sides are flagged, so the next weld of either chunk treats the shared corners as
    // settled.
    link->welded = true;
    neighbour->GetNeighbourLink(neighbourEdge)->welded = true;
}

void PlanetChunk::RefreshVertices()
{
    if (!IsAlive(mesh))
        return;
    QuarnEngine::MeshApi* own = QuarnEngine::Api(mesh);
    own->set_vertices(vertices);
    own->RecalculateBounds();
    if (IsAlive(meshCollider))
    {
        // Assigning the same mesh again may count as no change, so it is taken away first to make
        // the collider rebuild from the moved vertices.
        meshCollider->set_sharedMesh(nullptr);
        meshCollider->set_sharedMesh(mesh);
        own->RecalculateBounds();
    }
}

// Removes the drawable and the map but leaves the vertex arrays, which WeldEdge tests and reads.
// It runs before new maps are made and when a child's surface takes over.
void PlanetChunk::DestroyObject()
{
    if (IsAlive(gameObject))
    {
        QuarnEngine::Api(TransformOf(gameObject))->SetParent(nullptr);
        // Material and mesh are objects of their own and would outlive the game object. The Game::
        // prefix is needed, as the plain name means this method.
        if (IsAlive(material))
            Game::DestroyObject(material);
        if (IsAlive(mesh))
            Game::DestroyObject(mesh);
        Game::DestroyObject(gameObject);
    }
    // The map goes with the drawable, even one left without an object.
    if (IsAlive(mapTexture))
        Game::DestroyObject(mapTexture);
    Clear(mapTexture);
    Clear(gameObject);
    Clear(mesh);
    Clear(material);
    Clear(meshCollider);
}
} // namespace Game
