// Where mesh shapes find their geometry: meshes, renderers and their
// warnings, the colours of the renderer's materials, the texture's pixel
// copy, and the mesh's messages to the system emitting from it.
#include <gtest/gtest.h>
#include <new>
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemReadOnlyState.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ShapeMeshSourceTests
{
// A renderer whose game object could be batched statically.
class BatchableMeshRenderer final : public MeshRenderer
{
public:
    using MeshRenderer::MeshRenderer;
    // This answer is what brings up the static batching warning. The renderer is otherwise a plain
    // MeshRenderer.
    bool CanBePartOfStaticBatch() const override { return true; }
};

class ShapeMeshSourceTest : public TextureDeviceTest
{
protected:
    static Matrix4x4f Identity()
    {
        Matrix4x4f m;
        m.SetIdentity();
        return m;
    }
    // A readable mesh of two triangles of areas 1 and 3, or of one without area.
    Mesh* NewMesh(bool flat = false, int32_t subMeshes = 1)
    {
        Mesh* mesh = NewRegisteredObject<Mesh>();
        mesh->SetName("Rock");
        // The areas are 1 * 2 / 2 = 1 and 2 * 3 / 2 = 3, so a total weight of 4 can be told from a
        // plain count of triangles. With flat set, the third corner of each triangle falls onto
        // its first, which leaves no area but still an edge with length.
        const Vector3f corners[6] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, flat ? 0.0f : 2.0f, 0),
                                     Vector3f(5, 0, 0), Vector3f(7, 0, 0), Vector3f(5, flat ? 0.0f : 3.0f, 0)};
        EXPECT_TRUE(mesh->SetVertices(corners, 6));
        mesh->SetSubMeshCount(subMeshes);
        const int32_t triangles[6] = {0, 1, 2, 3, 4, 5};
        // All sub-meshes share the same six indices, so they cover the same two triangles and
        // differ just in their number.
        for (int32_t s = 0; s < subMeshes; ++s)
            EXPECT_TRUE(mesh->SetIndices(triangles, 6, s, kMeshTopologyTriangles, true, 0));
        return mesh;
    }
    static GameObject* NewGameObject(const char* name)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->SetName(name);
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        return gameObject;
    }
    template <class Renderer>
    Renderer* NewRenderer(const char* name, Mesh* mesh)
    {
        GameObject* gameObject = NewGameObject(name);
        Renderer* renderer;
        if constexpr (std::is_same_v<Renderer, BatchableMeshRenderer>)
        {
            // The test's own subclass is built by hand instead of through NewRegisteredObject:
            // memory first, then the constructor in place with the same memory label, then the
            // instance ID. The ID cannot be left out, because the tests hand the renderer to the
            // shape by its ID.
            void* memory = AllocateMemory(sizeof(Renderer), alignof(Renderer), kMemBaseObject, 0, __FILE__, __LINE__);
            renderer = new (memory) Renderer(kMemBaseObject, kCreateRegistered);
            renderer->AllocateAndAssignInstanceID();
        }
        else
        {
            renderer = NewRegisteredObject<Renderer>();
        }
        gameObject->AddComponentInternal(renderer);
        renderer->SetSharedMesh(mesh->GetInstanceID());
        return renderer;
    }
    ParticleSystem* NewSystem()
    {
        GameObject* gameObject = NewGameObject("Sparks");
        ParticleSystem* system = NewRegisteredObject<ParticleSystem>();
        // Switched off before the system joins its game object, so that waking it in a test does
        // not start it playing.
        system->GetReadOnlyState().playOnAwake = false;
        gameObject->AddComponentInternal(system);
        return system;
    }
    // The reference points into the system and must not be used once the system is destroyed.
    static ShapeModule& ShapeOf(ParticleSystem& system) { return system.GetModules().shape; }
};

// Both references are set in each round, and both lead to the same unreadable mesh. That shows
// that just the reference the shape type uses is cleared, while the other one keeps its ID.
TEST_F(ShapeMeshSourceTest, AnUnreadableMeshWarnsAndClearsTheReferenceThatLedToIt)
{
    for (int32_t type : {int32_t(kShapeMesh), int32_t(kShapeMeshRenderer)})
    {
        SCOPED_TRACE(type);
        ParticleSystem* system = NewSystem();
        ShapeModule& shape = ShapeOf(*system);
        Mesh* mesh = NewMesh();
        mesh->SetIsReadable(false);
        shape.type = type;
        shape.m_Mesh.instanceID = mesh->GetInstanceID();
        shape.m_MeshRenderer.instanceID = NewRenderer<MeshRenderer>("Boulder", mesh)->GetInstanceID();
        // The capture starts after the setup, so the count covers what ResolveSource logs and
        // nothing from building the objects.
        ScopedLogCapture capture;
        shape.ResolveSource();
        EXPECT_EQ(capture.CountContaining("Mesh Rock requires Read/Write Enabled to be set in the importer to work on the particle system shape module"),
                  1u);
        // An unreadable mesh must leave no half-built source behind: neither a cached mesh nor
        // primitives made from it.
        EXPECT_EQ(shape.m_CachedMesh, nullptr);
        EXPECT_TRUE(shape.m_Primitives.empty());
        EXPECT_EQ(type == kShapeMesh ? shape.m_Mesh.instanceID : shape.m_MeshRenderer.instanceID, 0);
        EXPECT_NE(type == kShapeMesh ? shape.m_MeshRenderer.instanceID : shape.m_Mesh.instanceID, 0) << "the other reference stays";
    }
}

TEST_F(ShapeMeshSourceTest, TheStaticBatchingWarningShowsForARendererThatMayBeBatched)
{
    Mesh* mesh = NewMesh();
    ParticleSystem* system = NewSystem();
    ShapeModule& shape = ShapeOf(*system);
    shape.type = kShapeMeshRenderer;
    shape.m_MeshRenderer.instanceID = NewRenderer<MeshRenderer>("Plain", mesh)->GetInstanceID();
    // One capture spans both calls of ResolveSource. The count of 0 after the first call proves
    // that the single warning found later belongs to the second.
    ScopedLogCapture capture;
    shape.ResolveSource();
    EXPECT_EQ(capture.CountContaining("static batching"), 0u) << "no renderer of this build is batched";
    EXPECT_EQ(shape.m_CachedMesh, mesh);
    // One primitive for each of the two triangles.
    EXPECT_EQ(shape.m_Primitives.size(), 2u);

    shape.m_MeshRenderer.instanceID = NewRenderer<BatchableMeshRenderer>("Batched", mesh)->GetInstanceID();
    shape.ResolveSource();
    EXPECT_EQ(capture.CountContaining("GameObject Batched can be used for static batching. If the mesh becomes part of a static batch, it cannot "
                                      "be used for particle mesh emission. To prevent this, disable the static property for the GameObject."),
              1u);
    // The warning is advice and not a refusal: unlike an unreadable mesh, this one stays cached.
    EXPECT_EQ(shape.m_CachedMesh, mesh) << "the source is used as usual";
}

// The warning goes by surface area, not by edge length: the flat mesh still has edges of length 1
// and 2, yet edge placement warns. Placement on vertices needs no area and stays silent.
TEST_F(ShapeMeshSourceTest, SpawningOnAMeshWithoutAreaWarnsForEdgesAndTrianglesOnly)
{
    Mesh* mesh = NewMesh(true);
    ParticleSystem* system = NewSystem();
    ShapeModule& shape = ShapeOf(*system);
    shape.type = kShapeMesh;
    shape.m_Mesh.instanceID = mesh->GetInstanceID();
    for (int32_t placement : {int32_t(kShapePlacementVertex), int32_t(kShapePlacementEdge), int32_t(kShapePlacementTriangle)})
    {
        SCOPED_TRACE(placement);
        shape.placementMode = placement;
        // A new capture for each placement, so that a warning from one round is not counted in the
        // next.
        ScopedLogCapture capture;
        shape.PrepareEmission(*system, Identity());
        // The snapshot is taken even when the warning is logged, so each PrepareEmission needs its
        // FinishEmission to let the mesh data go.
        EXPECT_TRUE(shape.HoldsMeshData());
        shape.FinishEmission();
        EXPECT_FALSE(shape.HoldsMeshData());
        EXPECT_EQ(capture.CountContaining("Particle System is trying to spawn on a mesh with zero surface area"),
                  placement == kShapePlacementVertex ? 0u : 1u);
    }
}

TEST_F(ShapeMeshSourceTest, SubMeshColoursComeFromTheRenderersMaterials)
{
    // Three sub-meshes against two materials: the last sub-mesh has no material and tests the
    // white fallback.
    Mesh* mesh = NewMesh(false, 3);
    MeshRenderer* renderer = NewRenderer<MeshRenderer>("Painted", mesh);
    const ShaderPropertyID color = PropertyIDFromName("_Color");
    const ShaderPropertyID tint = PropertyIDFromName("_TintColor");
    Material* red = NewRegisteredObject<Material>();
    red->SetColor(color, Vector4f(1.0f, 0.0f, 0.0f, 1.0f));
    // The red material carries both properties with different colours, so the result tells which
    // one is looked up first. The green one has just the tint and tests the second choice.
    red->SetColor(tint, Vector4f(0.0f, 0.0f, 1.0f, 1.0f));
    Material* green = NewRegisteredObject<Material>();
    green->SetColor(tint, Vector4f(0.0f, 1.0f, 0.0f, 1.0f));
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(red->GetInstanceID(), 0);
    renderer->SetMaterial(green->GetInstanceID(), 1);

    ParticleSystem* system = NewSystem();
    ShapeModule& shape = ShapeOf(*system);
    shape.type = kShapeMeshRenderer;
    shape.m_MeshRenderer.instanceID = renderer->GetInstanceID();
    shape.PrepareEmission(*system, Identity());
    // The list has one entry per sub-mesh, not per material.
    ASSERT_EQ(shape.m_SubMeshColors.size(), 3u);
    EXPECT_EQ(shape.m_SubMeshColors[0], ColorRGBA(255, 0, 0, 255)) << "\"_Color\" first";
    EXPECT_EQ(shape.m_SubMeshColors[1], ColorRGBA(0, 255, 0, 255)) << "then \"_TintColor\"";
    EXPECT_EQ(shape.m_SubMeshColors[2], ColorRGBA(255, 255, 255, 255)) << "white past the renderer's materials";
    shape.FinishEmission();

    // With a single material index in use the list shrinks to one entry. Its slots then no longer
    // match the sub-mesh numbers: sub-mesh 1 is found at slot 0, and reading slot 1 would run past
    // the end.
    shape.m_UseMeshMaterialIndex = true;
    shape.m_MeshMaterialIndex = 1;
    shape.PrepareEmission(*system, Identity());
    ASSERT_EQ(shape.m_SubMeshColors.size(), 1u);
    EXPECT_EQ(shape.m_SubMeshColors[0], ColorRGBA(0, 255, 0, 255)) << "sub-mesh 1 in slot 0";
    shape.FinishEmission();
}

TEST_F(ShapeMeshSourceTest, TheTexturePixelsAreCopiedWhenTheTextureChanges)
{
    auto makeTexture = [](ColorRGBA a, ColorRGBA b) {
        Texture2D* texture = NewRegisteredObject<Texture2D>();
        texture->Reset();
        EXPECT_TRUE(texture->InitializeStorage(2, 1, kTexFormatRGBA32, 0, 1, 1));
        const ColorRGBA pixels[2] = {a, b};
        texture->SetPixels32(0, pixels, 2);
        return texture;
    };
    Texture2D* first = makeTexture(ColorRGBA(1, 2, 3, 4), ColorRGBA(5, 6, 7, 8));
    Texture2D* second = makeTexture(ColorRGBA(9, 9, 9, 9), ColorRGBA(0, 0, 0, 0));
    ParticleSystem* system = NewSystem();
    ShapeModule& shape = ShapeOf(*system);
    // A sphere has no mesh, so this shows that the pixel copy does not depend on a mesh shape.
    shape.type = kShapeSphere;
    ScopedLogCapture capture;
    shape.m_Texture.instanceID = first->GetInstanceID();
    shape.PrepareEmission(*system, Identity());
    // The texture is 2 by 1, so the copy holds two pixels in the order they were set.
    ASSERT_EQ(shape.m_TexturePixels.size(), 2u);
    EXPECT_EQ(shape.m_TexturePixels[1], ColorRGBA(5, 6, 7, 8));
    // The module is told nothing except the new ID. The next PrepareEmission has to notice the
    // change and replace the old pixels.
    shape.m_Texture.instanceID = second->GetInstanceID();
    shape.PrepareEmission(*system, Identity());
    EXPECT_EQ(shape.m_TexturePixels[0], ColorRGBA(9, 9, 9, 9));
    // An ID of 0 means no texture, and the old copy must go with it, or later particles would
    // still be coloured from it.
    shape.m_Texture.instanceID = 0;
    shape.PrepareEmission(*system, Identity());
    EXPECT_TRUE(shape.m_TexturePixels.empty());
    // The capture has run since the first copy, so neither the readable textures nor the missing
    // one logged anything. The single message below therefore comes from the last call.
    EXPECT_EQ(capture.CountContaining("Read/Write"), 0u);

    // This texture was copied without trouble earlier in the test. The reference goes from 0 back
    // to its ID, which counts as a change, so the copy is tried again and now fails.
    first->MarkNoLongerReadable();
    shape.m_Texture.instanceID = first->GetInstanceID();
    shape.PrepareEmission(*system, Identity());
    EXPECT_EQ(capture.CountContaining("Ensure Read/Write is enabled on the Particle System's Texture."), 1u);
}

TEST_F(ShapeMeshSourceTest, TheMeshsMessagesRebuildTheCacheOrForgetTheMesh)
{
    Mesh* mesh = NewMesh();
    ParticleSystem* system = NewSystem();
    ShapeModule& shape = ShapeOf(*system);
    shape.type = kShapeMesh;
    shape.m_Mesh.instanceID = mesh->GetInstanceID();
    // Waking the system resolves the source without a call to PrepareEmission. From here on the
    // cache follows the mesh.
    system->AwakeFromLoad(0);
    ASSERT_EQ(shape.m_Primitives.size(), 2u);
    // The areas 1 and 3 added up.
    EXPECT_FLOAT_EQ(shape.m_TotalWeight, 4.0f);

    const int32_t one[3] = {0, 1, 2};
    // Nothing is called on the shape between this line and the checks, so the rebuild has to
    // happen inside SetIndices. The triangle that stays is the one of area 1, which makes the
    // total drop from 4 to 1.
    ASSERT_TRUE(mesh->SetIndices(one, 3, 0, kMeshTopologyTriangles, true, 0));
    EXPECT_EQ(shape.m_Primitives.size(), 1u) << "\"OnDidModifyMesh\" rebuilt the cache";
    EXPECT_FLOAT_EQ(shape.m_TotalWeight, 1.0f);

    // The mesh goes first, then the system: no link is left behind.
    DestroyObjectUnchecked(mesh, 0);
    // The mesh is gone by now, so a pointer kept here would dangle. The shape is read before the
    // next line, because it lives inside the system.
    EXPECT_EQ(shape.m_CachedMesh, nullptr);
    DestroyObjectUnchecked(&system->GetGameObject(), 0);
}
} // namespace ShapeMeshSourceTests
