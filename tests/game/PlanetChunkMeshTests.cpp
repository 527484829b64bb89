// A chunk's mesh: the heights decoded from the read-back colours, the grid on
// the sphere or on the cube, the drawable in the planet's frame with its
// collider and shadows, the stitched triangle list swapped alone, seams
// welded to the neighbours, and the drawable's removal.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "game/ChunkEdgeIndexTable.h"
#include "game/PlanetBody.h"
#include "game/PlanetChunk.h"
#include "game/PlanetChunkGrid.h"
#include "game/PlanetGenerator.h"
#include "game/PlanetMeshConfig.h"
#include "game/PlanetNoise.h"
#include "managed/CoreModule/CoreRenderTexture.h"
#include "managed/corlib/CorlibCollections.h"
#include "Modules/Physics/Collider.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tests/game/PlanetSceneSupport.h"

namespace TouchSceneTests
{
namespace
{
using Game::ChunkGridFrame;
using Game::PlanetChunk;
using Game::PlanetGpu;
using QuarnEngine::Color;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;
using QuarnEngine::Vector4;

// The channel value of one byte step: byte 128 reads back as 128 * kByte, slightly above 0.5.
constexpr float kByte = 1.0f / 255.0f;

// The expected heights follow (65536 r + 256 g + b) / 32768 - 1, with channels from 0 to 1. Red
// alone spans -1 to 1, and all three at full give 65793 / 32768 - 1, just above 1. The tolerance
// of 1e-5 is below blue's full share of 1 / 32768, about 3e-5, so a dropped blue channel would
// fail.
TEST(PlanetChunkGrid, HeightsDecodeFromTheThreeColourBytes)
{
    struct Case
    {
        Color colour;
        float height;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, -1.0f}, // what the read-back stand-in gives
        {{0.5f, 0, 0, 1}, 0.0f},
        {{128 * kByte, 0, 0, 1}, 128 * kByte * 2.0f - 1.0f},
        {{0, 1.0f, 0, 1}, 256.0f / 32768.0f - 1.0f},
        {{0, 0, 1.0f, 1}, 1.0f / 32768.0f - 1.0f},
        {{1.0f, 1.0f, 1.0f, 1}, (65536.0f + 256.0f + 1.0f) / 32768.0f - 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Game::DecodeChunkHeight(c.colour), c.height, 1e-5f) << c.colour.r << " " << c.colour.g << " " << c.colour.b;
}

// A 5 x 5 grid over the top face's quarter from (-8, 8, 8), heights rising
// along the row from the sea level up.
class PlanetChunkGridTest : public ::testing::Test
{
protected:
    static constexpr int32_t kN = 5;
    PlanetChunkGridTest()
    {
        // Columns step along faceRight and rows along forward, which runs against faceTangent.
        // Five vertices span the size of 8, so a step is 8 / 4 = 2: row 4, column 4 is the cube
        // point (0, 8, 0), the middle of the top face.
        frame.corner0 = Vector3(-8.0f, 8.0f, 8.0f);
        frame.faceRight = Vector3(1.0f, 0.0f, 0.0f);
        frame.faceTangent = Vector3(0.0f, 0.0f, 1.0f);
        frame.faceNormal = Vector3(0.0f, 1.0f, 0.0f);
        frame.forward = Vector3(0.0f, 0.0f, -1.0f);
        frame.uv0 = Vector2(0.25f, 0.5f);
        frame.uvStep = 0.125f;
        frame.size = 8.0f;
        frame.resolution = kN;
        frame.mapSize = 64;
        frame.baseRadius = 8.0f;
        frame.heightScale = 2.0f;
        frame.seaLevel = 0.1f;
        frame.spherical = true;
        for (int32_t i = 0; i < kN * kN; ++i)
        {
            // Column c: h = c / 4 - 0.25 (below the sea level at columns 0 and 1), all in red.
            const float h = static_cast<float>(i % kN) / 4.0f - 0.25f;
            // The inverse of the decoding for red alone, h = 2r - 1. Column 4 has h = 0.75 and so
            // r = 0.875.
            colours[i] = Color((h + 1.0f) / 2.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    // Fills the fixture's arrays from the current frame and returns the largest height. The arrays
    // hold kN x kN entries, so frame.resolution must stay kN. A test that changes the frame does
    // so before calling this.
    float Fill()
    {
        return Game::FillChunkGrid(frame, colours, {vertices, texelUvs, normals, faceUvs, tangents});
    }
    // The expected height after clamping to the sea level but before scaling: 0.1, 0.1, 0.25, 0.5
    // and 0.75 for columns 0 to 4. The tests multiply it by the height scale of 2.
    static float Height(int32_t column) { return std::max(static_cast<float>(column) / 4.0f - 0.25f, 0.1f); }

    ChunkGridFrame frame{};
    Color colours[kN * kN];
    Vector3 vertices[kN * kN];
    Vector2 texelUvs[kN * kN];
    Vector3 normals[kN * kN];
    Vector2 faceUvs[kN * kN];
    Vector4 tangents[kN * kN];
};

TEST_F(PlanetChunkGridTest, OnTheSphereVerticesLieAtTheRadiusPlusTheirClampedHeight)
{
    const float largest = Fill();
    // The returned height is already scaled: column 4's 0.75 times 2.
    EXPECT_NEAR(largest, 2.0f * 0.75f, 1e-4f);
    for (int32_t row = 0; row < kN; ++row)
        for (int32_t column = 0; column < kN; ++column)
        {
            const int32_t i = row * kN + column;
            // The undisplaced cube point. The vertex lies in its direction from the centre, at 8
            // plus the scaled height; for column 4 that is 9.5.
            const Vector3 p = frame.corner0 + Vector3(2.0f * column, 0.0f, -2.0f * row);
            EXPECT_NEAR((normals[i] - p).get_magnitude(), 0.0f, 1e-5f) << i << ": normals hold the cube points";
            const Vector3 direction = Vector3::Normalize(p);
            EXPECT_NEAR((vertices[i] - direction * (8.0f + 2.0f * Height(column))).get_magnitude(), 0.0f, 1e-3f) << i;
            EXPECT_NEAR(faceUvs[i].x, 0.25f + 0.125f * column, 1e-6f);
            EXPECT_NEAR(faceUvs[i].y, 0.5f + 0.125f * row, 1e-6f);
            // The map coordinates stay one texel inside the 64-texel map: they run from 1/64 at
            // column 0 through 0.5 at column 2 to 63/64 at column 4.
            EXPECT_NEAR(texelUvs[i].x, 1.0f / 64.0f + column * (1.0f - 2.0f / 64.0f) / 4.0f, 1e-6f);
            EXPECT_NEAR(texelUvs[i].y, 1.0f / 64.0f + row * (1.0f - 2.0f / 64.0f) / 4.0f, 1e-6f);
            EXPECT_EQ(tangents[i].w, 1.0f);
            const Vector3 tangent(tangents[i].x, tangents[i].y, tangents[i].z);
            // Measured against the direction from the centre, so the slope of the heights does not
            // enter into it.
            EXPECT_NEAR(Vector3::Dot(tangent, direction), 0.0f, 1e-5f) << "tangents lie in the surface";
        }
    // Below the sea level exactly the sea level: a flat ring.
    for (int32_t i : {0, 1, 5, 6})
        EXPECT_NEAR(vertices[i].get_magnitude(), 8.0f + 2.0f * 0.1f, 1e-5f) << i;
}

TEST_F(PlanetChunkGridTest, OnTheCubeVerticesRiseAlongTheFaceNormalAndNormalsStayTheCubePoints)
{
    // The constructor has set up the sphere, so this switch must come before the fill.
    frame.spherical = false;
    Fill();
    for (int32_t i = 0; i < kN * kN; ++i)
    {
        // The height is added along the face normal, here +y, and x and z stay on the grid. Column
        // 4 rises from y = 8 to 9.5, while the stored normal keeps the point at 8.
        EXPECT_NEAR((vertices[i] - (normals[i] + Vector3(0.0f, 2.0f * Height(i % kN), 0.0f))).get_magnitude(), 0.0f, 1e-4f)
            << i;
        EXPECT_EQ(normals[i].y, 8.0f) << i << ": on the face plane";
    }
}

class PlanetChunkMeshTest : public PlanetSceneTest
{
protected:
    // Builds the tree without generating any chunk's mesh; tests call GenerateOne or Generate for
    // that. The planet stands away from the origin, so a mix-up of planet space and world space
    // would show. Callers that don't need the planet's object leave the argument null.
    Game::PlanetBody* BuiltPlanet(GameObject** object = nullptr)
    {
        Game::PlanetBody* planet = NewPlanet(object, Vector3f(10.0f, 0.0f, 0.0f));
        // An empty array, not null, and stored before the tree is built.
        KavexGCWriteBarrier(&planet->noiseLayers, static_cast<KavexArrayOf<Game::PlanetNoiseLayer*>*>(KavexArrayNew(
                                                      System::Collections::Generic::ElementClassOf<Game::PlanetNoiseLayer*>(), 0)));
        BuildTree(planet);
        return planet;
    }
    template <class T>
    static T* ComponentOn(GameObject& object)
    {
        // The query asks for T's own class type, so the cast fits what it finds.
        return static_cast<T*>(object.QueryComponentByType(T::GetClassType()));
    }
    static QuarnEngine::Object* AsObject(QuarnEngine::RenderTexture* texture) { return texture; }
    // Dereferences the chunk's object, so the chunk needs its drawable: call it after generation
    // and before the drawable is removed.
    static GameObject& ObjectOf(PlanetChunk* chunk) { return *NativeOf<GameObject>(chunk->gameObject); }
    static ::Mesh* MeshOf(PlanetChunk* chunk) { return NativeOf<::Mesh>(chunk->mesh); }
    // Reads the triangles back from the native mesh, so a comparison shows what the mesh really
    // received. The copy into a vector lets the checks compare element by element.
    static std::vector<uint32_t> IndicesOf(PlanetChunk* chunk)
    {
        dynamic_array<uint32_t> indices(kMemTempAlloc);
        MeshOf(chunk)->GetIndices(0, false, indices);
        return std::vector<uint32_t>(indices.begin(), indices.end());
    }
    // The variant is a mask with bit e set when edge e borders a coarser neighbour. 0 is the list
    // without stitching, and 0b1001 stitches edges 0 and 3.
    static std::vector<uint32_t> VariantOf(Game::PlanetBody* planet, int32_t variant)
    {
        Game::ChunkEdgeIndexTable::IndexList* list = planet->edgeIndexTable->Variant(variant);
        return std::vector<uint32_t>(list->Data(), list->Data() + list->Length());
    }
    // The positions in the native mesh, as flat x, y, z triples. ArrayVertices gives the chunk's
    // own array in the same layout, so comparing the two shows whether a change to the array
    // reached the mesh.
    static std::vector<float> MeshVertices(PlanetChunk* chunk)
    {
        std::vector<float> floats(MeshOf(chunk)->GetVertexCount() * 3);
        MeshOf(chunk)->ExtractChannelFloats(kShaderChannelPosition, 3, floats.data());
        return floats;
    }
    static std::vector<float> ArrayVertices(PlanetChunk* chunk)
    {
        const Vector3* v = chunk->vertices->Data();
        std::vector<float> floats;
        for (uintptr_t i = 0; i < chunk->vertices->Length(); ++i)
            floats.insert(floats.end(), {v[i].x, v[i].y, v[i].z});
        return floats;
    }
    // The vertex indices of edge e in walking order, corner e to corner e + 1
    // (row 0 runs from corner 0 to corner 1).
    static std::vector<int32_t> EdgeIndices(int32_t edge, int32_t n)
    {
        std::vector<int32_t> indices;
        for (int32_t t = 0; t < n; ++t)
        {
            // The four walks go once around the grid, each ending at the corner where the next
            // begins. For n = 17, edge 0 runs from 0 to 16, edge 1 from 16 to 288, edge 2 from 288
            // down to 272 and edge 3 from 272 down to 0. The edge must be 0 to 3.
            const int32_t along[4] = {t, (t * n) + n - 1, (n - 1) * n + (n - 1 - t), (n - 1 - t) * n};
            indices.push_back(along[edge]);
        }
        return indices;
    }
    // Copies the vertices, so a seam taken earlier does not follow later changes to the chunk.
    static std::vector<Vector3> Seam(PlanetChunk* chunk, int32_t edge, int32_t n)
    {
        std::vector<Vector3> seam;
        for (int32_t i : EdgeIndices(edge, n))
            seam.push_back((*chunk->vertices)[static_cast<uintptr_t>(i)]);
        return seam;
    }
    // Moves the vertices in the chunk's array and leaves the mesh alone. The x offset grows along
    // the walk: an amount of 0.01 gives 0.01 for the first vertex and 0.17 for the seventeenth. No
    // two offsets on the edge are equal, so vertices paired in the wrong order would be noticed.
    static void Displace(PlanetChunk* chunk, int32_t edge, int32_t n, float amount)
    {
        int32_t k = 0;
        for (int32_t i : EdgeIndices(edge, n))
            (*chunk->vertices)[static_cast<uintptr_t>(i)] =
                (*chunk->vertices)[static_cast<uintptr_t>(i)] + Vector3(amount * ++k, amount, 0.0f);
    }
    // Descends to the leaves: a split chunk passes the call to its four children and generates
    // nothing itself. Leaves that no longer need maps are skipped, so calling it again is
    // harmless.
    static void Generate(PlanetChunk* chunk)
    {
        if (chunk->split)
        {
            for (int32_t i = 0; i < 4; ++i)
                Generate(chunk->Child(i));
            return;
        }
        if (chunk->needsMaps)
            GenerateOne(chunk);
    }
    static void ExpectColliderAndShadows(PlanetChunk* chunk, bool collider, bool shadows)
    {
        SCOPED_TRACE(testing::Message() << "level " << chunk->level);
        EXPECT_EQ(chunk->meshCollider != nullptr, collider);
        // A missing collider has already been judged by the check above; this guard keeps the
        // native lookup from running on null.
        if (chunk->meshCollider)
        {
            MeshCollider* native = NativeOf<MeshCollider>(chunk->meshCollider);
            EXPECT_EQ(native->GetSharedMesh(), MeshOf(chunk)) << "the collider has the chunk's mesh";
            EXPECT_TRUE(native->GetEnabled());
        }
        Renderer* renderer = ComponentOn<Renderer>(ObjectOf(chunk));
        // Casting and receiving are expected to switch together, at the same level.
        EXPECT_EQ(renderer->GetShadowCastingMode(), shadows ? 1 : 0);
        EXPECT_EQ(renderer->GetReceiveShadows(), shadows);
    }
    // One call to Split may not be enough, so it is repeated a limited number of times. The
    // assertion ends this helper alone; after a failure the calling test carries on.
    static void SplitFully(PlanetChunk* chunk)
    {
        for (int32_t attempt = 0; attempt < 8 && !chunk->split; ++attempt)
            chunk->Split();
        ASSERT_TRUE(chunk->split);
    }
};

TEST_F(PlanetChunkMeshTest, TheDrawableIsAHiddenChildAtThePlanetsOriginWithTheSphereOfTheSeaLevel)
{
    GameObject* planetObject = nullptr;
    Game::PlanetBody* planet = BuiltPlanet(&planetObject);
    Transform* planetTransform = TransformOfObject(planetObject);
    // A turn of 0.5 radians about y, the quaternion holding half the angle. With the planet both
    // moved and turned, the chunk has to be placed in the planet's frame to end up at local zero.
    planetTransform->SetRotation(Quaternionf(0.0f, std::sin(0.25f), 0.0f, std::cos(0.25f)));
    // Changed after the tree was built but before the mesh is made, so the surface must use the
    // new value: 64 + 3 * 0.1 = 64.3.
    planet->heightScale = 3.0f;
    PlanetChunk* face = planet->Face(0);
    GenerateOne(face);

    ASSERT_NE(face->gameObject, nullptr);
    GameObject& object = ObjectOf(face);
    EXPECT_EQ(std::string(object.GetName()), "PlanetChunk L0 F(0.00, 1.00, 0.00)");
    EXPECT_EQ(object.GetHideFlags(), 11u);
    Transform* transform = TransformOfObject(&object);
    EXPECT_EQ(transform->GetParent(), planetTransform);
    EXPECT_EQ(transform->GetLocalPosition(), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(planetTransform->GetPosition(), Vector3f(10.0f, 0.0f, 0.0f)) << "the planet's placement is back";

    // The stand-in reads zeros: every height is the sea level, a smooth sphere.
    const float surface = 64.0f + 3.0f * 0.1f;
    ASSERT_EQ(MeshOf(face)->GetVertexCount(), 17u * 17u);
    EXPECT_EQ(static_cast<::Mesh*>(ComponentOn<MeshFilter>(object)->GetSharedMesh()), MeshOf(face));
    for (uintptr_t i = 0; i < face->vertices->Length(); ++i)
        ASSERT_NEAR((*face->vertices)[i].get_magnitude(), surface, 1e-4f) << i;
    // Length and y are both the surface radius, which leaves x and z near zero: the centre sits
    // straight above the middle of the top face.
    EXPECT_NEAR(face->sphereCentre.get_magnitude(), surface, 1e-4f) << "raised by the largest height";
    EXPECT_NEAR(face->sphereCentre.y, surface, 1e-4f);
    EXPECT_EQ(MeshOf(face)->GetChannelDimension(kShaderChannelTexCoord0), 2);
    EXPECT_EQ(MeshOf(face)->GetChannelDimension(kShaderChannelTexCoord0 + 1), 2);
    EXPECT_EQ(MeshOf(face)->GetChannelDimension(kShaderChannelTangent), 4);
    // The neighbouring faces are at the same level, so no edge is stitched.
    EXPECT_EQ(IndicesOf(face), VariantOf(planet, 0));
    Renderer* renderer = ComponentOn<Renderer>(object);
    EXPECT_EQ(renderer->ResolveMaterial(0), NativeOf<Material>(face->material));
    EXPECT_EQ(face->meshCollider, nullptr) << "colliders are off by default";
}

TEST_F(PlanetChunkMeshTest, CollidersAndShadowsStartAtTheirLevels)
{
    struct Case
    {
        bool colliders;
        int32_t colliderMinLevel, shadowMinLevel;
        bool collider[2], shadows[2]; // at levels 0 and 1
    };
    // A level gets a collider when colliders are on and the level is at least the minimum. With a
    // minimum of 1 the face at level 0 has none and its child at level 1 has one; with 2 neither
    // does. In the first row the switch is off, which outweighs the minimum of 0. Shadows depend
    // on their minimum alone.
    const Case cases[] = {
        {false, 0, 10, {false, false}, {false, false}},
        {true, 0, 0, {true, true}, {true, true}},
        {true, 1, 1, {false, true}, {false, true}},
        {true, 2, 2, {false, false}, {false, false}},
    };
    for (const Case& c : cases)
    {
        Game::PlanetBody* planet = BuiltPlanet();
        planet->colliders = KavexBoolean::From(c.colliders);
        planet->colliderMinLevel = c.colliderMinLevel;
        planet->shadowMinLevel = c.shadowMinLevel;
        PlanetChunk* face = planet->Face(4);
        GenerateOne(face);
        ExpectColliderAndShadows(face, c.collider[0], c.shadows[0]);
        // The face is checked before this, because a child's finished mesh takes the parent's
        // drawable away.
        SplitFully(face);
        GenerateOne(face->Child(0));
        ExpectColliderAndShadows(face->Child(0), c.collider[1], c.shadows[1]);
    }
}

TEST_F(PlanetChunkMeshTest, AChildsFinishedMeshRemovesItsParentsDrawable)
{
    Game::PlanetBody* planet = BuiltPlanet();
    PlanetChunk* face = planet->Face(1);
    GenerateOne(face);
    // Held here because the chunk clears its own fields. The managed objects outlive the native
    // ones, and their m_CachedPtr turns null once the native side is destroyed.
    QuarnEngine::GameObject* parentObject = face->gameObject;
    QuarnEngine::Mesh* parentMesh = face->mesh;
    QuarnEngine::Object* parentMap = AsObject(face->mapTexture);
    SplitFully(face);
    EXPECT_NE(face->gameObject, nullptr) << "kept until a child has its surface";
    // One of the four children is enough to remove the parent's drawable; the other three have no
    // mesh yet.
    GenerateOne(face->Child(2));
    EXPECT_EQ(face->gameObject, nullptr);
    EXPECT_EQ(face->mesh, nullptr);
    EXPECT_EQ(face->mapTexture, nullptr);
    EXPECT_EQ(face->material, nullptr);
    Frame(); // destruction happens at the end of the frame
    EXPECT_EQ(parentObject->m_CachedPtr, nullptr);
    EXPECT_EQ(parentMesh->m_CachedPtr, nullptr);
    EXPECT_EQ(parentMap->m_CachedPtr, nullptr);
    EXPECT_NE(face->Child(2)->gameObject->m_CachedPtr, nullptr);
}

TEST_F(PlanetChunkMeshTest, ACoarserNeighbourSwapsTheTriangleListAndNothingElse)
{
    Game::PlanetBody* planet = BuiltPlanet();
    PlanetChunk* face = planet->Face(0);
    GenerateOne(face);
    SplitFully(face);
    Generate(face);
    // Child 0 sits at corner 0: its edges 0 and 3 lie on the cube edges to
    // faces 5 and 2, still at level 0.
    PlanetChunk* child = face->Child(0);
    // A new mesh starts with the unstitched list, even next to a coarser neighbour. ApplyIndices
    // chooses the variant.
    EXPECT_EQ(IndicesOf(child), VariantOf(planet, 0));
    const std::vector<float> vertices = MeshVertices(child);
    KavexArrayOf<Vector3>* array = child->vertices;
    child->ApplyIndices();
    // Bits 0 and 3, for the two edges on the coarser faces. Edges 1 and 2 border sibling chunks of
    // the same level.
    EXPECT_EQ(child->stitchVariant, 0b1001);
    EXPECT_EQ(IndicesOf(child), VariantOf(planet, 0b1001));
    EXPECT_EQ(MeshVertices(child), vertices) << "the vertices stay as they were";
    EXPECT_EQ(child->vertices, array);
    EXPECT_FALSE(child->linksChanged);
    // The same variant again changes nothing.
    child->ApplyIndices();
    EXPECT_EQ(IndicesOf(child), VariantOf(planet, 0b1001));
}

TEST_F(PlanetChunkMeshTest, WeldingMakesEqualLevelSeamsEqualAndAFineChunkWritesItsEvenVerticesIntoTheCoarseOne)
{
    Game::PlanetBody* planet = BuiltPlanet();
    planet->colliders = KavexBoolean::From(true);
    const int32_t n = planet->meshConfig->resolution;
    // All six faces get their meshes first, since welding works on the vertices of both sides of
    // an edge.
    for (int32_t f = 0; f < 6; ++f)
        GenerateOne(planet->Face(f));
    // Faces 0 and 5 meet at their edges 0: the seams run opposite ways.
    PlanetChunk* top = planet->Face(0);
    PlanetChunk* back = planet->Face(5);
    // Pushes the two sides apart by different amounts, so the seams cannot match until they are
    // welded.
    Displace(top, 0, n, 0.01f);
    Displace(back, 0, n, -0.02f);
    const int32_t shapes = NativeOf<MeshCollider>(back->meshCollider)->GetShapeBuildCount();
    top->WeldEdges(0b0001);
    back->WeldEdges(0b0001);
    std::vector<Vector3> topSeam = Seam(top, 0, n), backSeam = Seam(back, 0, n);
    // Both walks follow their own chunk's direction, so vertex t on one side meets n - 1 - t on
    // the other: 0 meets 16.
    for (int32_t t = 0; t < n; ++t)
        EXPECT_TRUE(topSeam[static_cast<size_t>(t)] == backSeam[static_cast<size_t>(n - 1 - t)]) << t;
    EXPECT_TRUE(top->GetNeighbourLink(0)->welded);
    EXPECT_TRUE(back->GetNeighbourLink(0)->welded);
    EXPECT_EQ(MeshVertices(top), ArrayVertices(top)) << "the meshes take the welded vertices";
    EXPECT_EQ(MeshVertices(back), ArrayVertices(back));
    EXPECT_GT(NativeOf<MeshCollider>(back->meshCollider)->GetShapeBuildCount(), shapes) << "the colliders take the welded mesh";

    // Face 0 split: its child 0 borders face 5 along the first half of face
    // 5's edge 0 (from face 5's corner 1 toward the middle), child 1 the other.
    SplitFully(top);
    Generate(top);
    for (int32_t i : {0, 1})
    {
        PlanetChunk* child = top->Child(i);
        child->ApplyIndices();
        Displace(child, 0, n, 0.005f * (i + 1));
        child->WeldEdges(0b0001);
        const std::vector<Vector3> fine = Seam(child, 0, n);
        const std::vector<Vector3> coarse = Seam(back, 0, n);
        // Every second fine vertex has a coarse partner. With n = 17, child 0's vertices 0 to 16
        // land on coarse 16 down to 8 and child 1's on 8 down to 0. Both children touch coarse
        // vertex 8, so the check runs right after each child's weld, before the next one writes
        // there again.
        for (int32_t k = 0; k < n; k += 2)
        {
            // Fine vertex k lands on coarse vertex (n - 1) - (i x n div 2 + k / 2) of the walk from corner 0.
            const int32_t onCoarse = (n - 1) - (i * (n / 2) + k / 2);
            EXPECT_TRUE(fine[static_cast<size_t>(k)] == coarse[static_cast<size_t>(onCoarse)]) << "child " << i << " vertex " << k;
        }
    }

    // A split neighbour is left alone: face 5's edge 0 still names face 0.
    const std::vector<float> before = ArrayVertices(back);
    // Cleared first, because the earlier weld set it: if this call welded anything, the flag would
    // be set again.
    back->GetNeighbourLink(0)->welded = false;
    back->WeldEdges(0b0001);
    EXPECT_EQ(ArrayVertices(back), before);
    EXPECT_FALSE(back->GetNeighbourLink(0)->welded);
}

TEST_F(PlanetChunkMeshTest, RemovingTheDrawableDestroysObjectMeshMaterialAndMapAndClearsThem)
{
    Game::PlanetBody* planet = BuiltPlanet();
    PlanetChunk* face = planet->Face(3);
    GenerateOne(face);
    // Collected before the removal, which clears the chunk's fields at once, while the native
    // objects go in the frame that follows.
    QuarnEngine::Object* made[] = {face->gameObject, face->mesh, face->material, AsObject(face->mapTexture)};
    face->DestroyObject();
    EXPECT_EQ(face->gameObject, nullptr);
    EXPECT_EQ(face->mesh, nullptr);
    EXPECT_EQ(face->material, nullptr);
    EXPECT_EQ(face->mapTexture, nullptr);
    Frame();
    for (QuarnEngine::Object* object : made)
        EXPECT_EQ(object->m_CachedPtr, nullptr);
    // The chunk draws with a material of its own, so destroying that one must not touch the shared
    // surface material that other chunks still need.
    EXPECT_NE(PlanetGpu::get_Instance()->surfaceMaterial->m_CachedPtr, nullptr) << "the template stays";
    face->DestroyObject(); // nothing left: nothing happens
}
} // namespace
} // namespace TouchSceneTests
