// One-frame renderers and the lists that hold them: what Initialize stores,
// the zero box for bounds that are not finite, the nodes and bounds a list
// hands culling, the refusal while a list is locked, the lists destroying
// their renderers, the three pools, and requests culled and drawn by a camera.
#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/IntermediateRenderer.h"
#include "Runtime/Graphics/IntermediateRenderers.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/IntermediateRendererManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Runtime/Graphics/Mesh/MeshTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace IntermediateRendererTests
{
// Exercises one-frame renderers from creation to drawing. Create takes a renderer from its pool,
// Initialize fills in matrix, bounds, material and flags, and AddRenderer hands it to a list that
// owns it from then on. The first tests read the stored data and list contents directly; the
// camera tests render a frame on the null device and read the draws from its log. The pools, the
// scene's list, the per-camera lists and the two callback actions are shared across tests, so
// block counts are compared with an earlier reading and the camera fixture empties the rest.
const char* const kRefusal =
    "Unable to add Renderer to the Scene after Culling.\nPossible cause: A Camera callback, such as OnPreRender, called Graphics.DrawMesh.\n"
    "Solution: If this is the cause, move the callback to earlier in the frame, to in OnPreCull, for example.";
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();
// Centre and extent are both zero: a single point at the origin, which is what bounds that are not
// finite turn into.
const AABB kZeroBox(Vector3f(0, 0, 0), Vector3f(0, 0, 0));

// The count covers the whole process, so callers take a reading first and compare against it
// rather than against zero.
uint32_t LiveBlocks(const char* pool)
{
    return GetIntermediateRendererPoolInfo(pool).liveBlocks;
}

// A cube of side 1 moved to the position, on layer 0 with shadow mode 1. The caller owns the
// result until it is passed to AddRenderer, which takes it over even when it refuses.
ProceduralIntermediateRenderer* MakeProcedural(int32_t vertexCount, const Vector3f& position = Vector3f(0, 0, 0), int32_t material = 0)
{
    ProceduralIntermediateRenderer* renderer = ProceduralIntermediateRenderer::Create(kPrimitiveTriangles, vertexCount, 1);
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.SetTranslate(position);
    renderer->Initialize(matrix, AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f)), material, 0, 1, kIntermediateReceiveShadows);
    return renderer;
}

struct InitializeCase
{
    int32_t layer;
    uint32_t shadowMode;
    uint32_t options;
    // Layers 0 to 31 are kept and anything else becomes 0.
    int32_t storedLayer;
    // Bits 6-12 of the flags word afterwards.
    uint32_t settingsBits;
};

TEST(IntermediateRenderer, InitializeStoresLayersBelow32AndPutsModeOptionsAndTheVisibleBitIntoBits6To12)
{
    // The shadow mode sits in bits 6 and 7, the four options in bits 8 to 11, and bit 12 is set
    // every time. For mode 3 with options 0xf that is 0xc0, 0xf00 and 0x1000. In the row with 0x30
    // those two option bits are dropped, and only the motion-vector bit arrives, as 0x400.
    const InitializeCase cases[] = {
        {5, 1, kIntermediateReceiveShadows, 5, 0x40 | 0x100 | 0x1000},
        {31, 0, 0, 31, 0x1000},
        {32, 2, 0, 0, 0x80 | 0x1000},
        {1000, 3, 0xf, 0, 0xc0 | 0xf00 | 0x1000},
        // Options past the four bits would reach the probe-usage bits.
        {7, 1, 0x30 | (1u << kIntermediateMotionVectorShift), 7, 0x40 | 0x400 | 0x1000},
        // A negative layer would index the per-layer tables: it becomes 0 too.
        {-1, 0, 0, 0, 0x1000},
    };
    for (const InitializeCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "layer " << c.layer << ", mode " << c.shadowMode << ", options " << c.options);
        IntermediateRenderer renderer;
        // Bits outside 6-12 (here a light-probe usage and the occludee bit) are kept.
        uint32_t& flags = renderer.GetRendererData().flags;
        flags |= kLightProbeUsageBlendProbes << kRendererLightProbeUsageShift;
        // The mask 0x7f << 6 is 0x1fc0, the seven bits Initialize may write; the rest is saved
        // here to show it comes through unchanged.
        const uint32_t kept = flags & ~(0x7fu << 6);
        renderer.Initialize(Matrix4x4f::identity, kZeroBox, 42, c.layer, c.shadowMode, c.options);
        EXPECT_EQ(renderer.GetLayer(), c.storedLayer);
        EXPECT_EQ(flags & (0x7fu << 6), c.settingsBits);
        EXPECT_EQ(flags & ~(0x7fu << 6), kept);
        EXPECT_EQ(renderer.GetRendererKind(), kRendererIntermediate);
        EXPECT_EQ(renderer.GetMaterialCount(), 1);
        EXPECT_EQ(renderer.GetMaterial(0), 42);
        EXPECT_EQ(renderer.GetShadowCastingMode(), c.shadowMode);
    }
}

struct BoundsCase
{
    const char* name;
    AABB local;
    // Whether the box should survive. One bad component is enough to replace the whole box.
    bool finite;
};

TEST(IntermediateRenderer, BoundsWithAnInfiniteOrNaNValueBecomeTheZeroBoxLocalAndWorld)
{
    const BoundsCase cases[] = {
        {"finite", AABB(Vector3f(1, 0, 0), Vector3f(1, 2, 3)), true},
        {"NaN centre", AABB(Vector3f(kNaN, 0, 0), Vector3f(1, 1, 1)), false},
        {"infinite extent", AABB(Vector3f(0, 0, 0), Vector3f(1, kInfinity, 1)), false},
        {"negative infinite centre", AABB(Vector3f(0, 0, -kInfinity), Vector3f(1, 1, 1)), false},
        {"NaN extent", AABB(Vector3f(0, 0, 0), Vector3f(1, 1, kNaN)), false},
    };
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.SetTranslate(Vector3f(3, 0, 0));
    for (const BoundsCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared inside the loop, so each round's renderer is destroyed with its list.
        IntermediateRenderers list;
        IntermediateRenderer* renderer = MakeProcedural(3);
        // A second Initialize on the same renderer replaces the matrix and bounds that
        // MakeProcedural gave it.
        renderer->Initialize(matrix, c.local, 0, 0, 0, 0);
        ASSERT_TRUE(list.AddRenderer(renderer));
        const RendererTransformInfo& transform = renderer->GetTransformInfo();
        // The finite box moves with the matrix: centre 1 + 3 = 4, extents unchanged. The zero box
        // stays at the origin and is not moved to x = 3.
        const AABB world = c.finite ? AABB(Vector3f(4, 0, 0), Vector3f(1, 2, 3)) : kZeroBox;
        EXPECT_EQ(transform.localAABB, c.finite ? c.local : kZeroBox);
        EXPECT_EQ(transform.worldAABB, world);
        EXPECT_EQ(list.GetBounds()[0], world) << "culling sees a point at the origin";
        EXPECT_EQ(std::memcmp(&transform.worldMatrix, &matrix, sizeof(matrix)), 0) << "the matrix stays as given";
    }
}

struct TransformCase
{
    Vector3f scale;
    // 0 for no scale, 1 for uniform, 2 for non-uniform, plus 4 when the matrix mirrors.
    uint32_t type;
};

TEST(IntermediateRenderer, TheTransformTypeIsTheMatrixScaleKindWithTheMirrorBit)
{
    // A scale of 1.000001 still counts as none. Mirroring depends on the sign of the three factors
    // together: -2 on every axis is uniform and mirrored, 1 | 4, while -1 on two axes cancels out
    // and gives 0. A single -1 sets only the mirror bit, since the sizes are still equal.
    const TransformCase cases[] = {
        {Vector3f(1, 1, 1), 0},        {Vector3f(1.000001f, 1, 1), 0}, {Vector3f(2, 2, 2), 1},
        {Vector3f(1, 2, 1), 2},        {Vector3f(-1, 1, 1), 4},        {Vector3f(-2, -2, -2), 1 | 4},
        {Vector3f(-1, -1, 1), 0},
    };
    for (const TransformCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scale.x << " " << c.scale.y << " " << c.scale.z);
        Matrix4x4f matrix = Matrix4x4f::identity;
        matrix.SetScale(c.scale);
        IntermediateRenderer renderer;
        renderer.Initialize(matrix, kZeroBox, 0, 0, 0, 0);
        EXPECT_EQ(renderer.GetTransformInfo().transformType, c.type);
    }
}

TEST(IntermediateRenderers, AddedRenderersCarryTheirLayerShadowModeAndWorldBoundsToCulling)
{
    IntermediateRenderers list;
    ProceduralIntermediateRenderer* near = ProceduralIntermediateRenderer::Create(kPrimitiveTriangles, 3, 1);
    near->Initialize(Matrix4x4f::identity, AABB(Vector3f(0, 0, 1), Vector3f(1, 1, 1)), 0, 9, 3, 0);
    ProceduralIntermediateRenderer* far = ProceduralIntermediateRenderer::Create(kPrimitiveTriangles, 3, 1);
    far->Initialize(Matrix4x4f::identity, AABB(Vector3f(0, 0, 5), Vector3f(2, 2, 2)), 0, 40, 1, 0);
    // Nodes and bounds are parallel arrays in the order of adding, so index 0 is this renderer in
    // both.
    ASSERT_TRUE(list.AddRenderer(near));
    ASSERT_TRUE(list.AddRenderer(far));
    // A null renderer is refused and takes no slot, as the count of 2 shows.
    EXPECT_FALSE(list.AddRenderer(nullptr));
    ASSERT_EQ(list.GetCount(), 2u);
    const SceneNode& first = list.GetNodes()[0];
    EXPECT_EQ(first.renderer, near);
    EXPECT_EQ(first.layer, 9);
    EXPECT_EQ(first.GetShadowCastingMode(), 3u);
    EXPECT_EQ(first.flags, 3u << kSceneNodeShadowModeShift) << "only the shadow mode in the flags";
    // No static index, no LOD data and an empty LOD mask, but marked as a dynamic occludee.
    EXPECT_EQ(first.staticIndex, -1);
    EXPECT_EQ(first.lodDataIndex, 0u);
    EXPECT_EQ(first.lodMask, 0u);
    EXPECT_EQ(first.dynamicOccludee, 1u);
    EXPECT_EQ(list.GetNodes()[1].layer, 0) << "layer 40 was stored as 0";
    EXPECT_EQ(list.GetNodes()[1].GetShadowCastingMode(), 1u);
    EXPECT_EQ(list.GetBounds()[0], AABB(Vector3f(0, 0, 1), Vector3f(1, 1, 1)));
    EXPECT_EQ(list.GetBounds()[1], AABB(Vector3f(0, 0, 5), Vector3f(2, 2, 2)));
}

TEST(IntermediateRenderers, ALockedListLogsTheRefusalAndDropsTheRenderer)
{
    IntermediateRenderers list;
    // Read before the refused renderer is made, so an equal count afterwards means its block was
    // given back.
    const uint32_t before = LiveBlocks("ProceduralIntermediateRenderer");
    // The lock is a counter: 1 takes it and -1 releases it.
    list.AddCullingLock(1);
    {
        ScopedLogCapture capture;
        // The renderer is created inline and no pointer is kept, because the refusing list
        // destroys it.
        EXPECT_FALSE(list.AddRenderer(MakeProcedural(3)));
        ASSERT_EQ(capture.Count(), 1u);
        EXPECT_EQ(capture.Entry(0).message, kRefusal);
        EXPECT_EQ(capture.Entry(0).file, "Runtime/Camera/IntermediateRenderer");
        EXPECT_EQ(capture.Entry(0).logType, LogType::Error);
    }
    EXPECT_EQ(list.GetCount(), 0u);
    EXPECT_EQ(LiveBlocks("ProceduralIntermediateRenderer"), before) << "the refused renderer was destroyed";
    list.AddCullingLock(-1);
    EXPECT_TRUE(list.AddRenderer(MakeProcedural(3)));
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST(IntermediateRenderers, TheSceneListIsLockedWhileTheSceneIs)
{
    RendererScene& scene = GetRendererScene();
    // Locked twice on purpose, so the first release below must leave the list locked.
    scene.SetPreventAddRemove(true);
    scene.SetPreventAddRemove(true);
    ScopedLogCapture capture;
    EXPECT_FALSE(scene.GetIntermediateRenderers().AddRenderer(MakeProcedural(3)));
    scene.SetPreventAddRemove(false);
    EXPECT_FALSE(scene.GetIntermediateRenderers().AddRenderer(MakeProcedural(3))) << "the locks nest";
    scene.SetPreventAddRemove(false);
    EXPECT_TRUE(scene.GetIntermediateRenderers().AddRenderer(MakeProcedural(3)));
    // One message for each refused add; the third add, after the last release, logs nothing.
    EXPECT_EQ(capture.CountContaining("Unable to add Renderer to the Scene after Culling."), 2u);
    // The scene outlives the test, so the accepted renderer has to be removed here.
    scene.ClearIntermediateRenderers();
    EXPECT_EQ(scene.GetIntermediateRenderers().GetCount(), 0u);
}

TEST(IntermediateRenderers, ResizeDestroysTheRenderersFromTheNewCountOnAndZeroDestroysAll)
{
    const uint32_t procedural = LiveBlocks("ProceduralIntermediateRenderer");
    const uint32_t indirect = LiveBlocks("ProceduralIndirectIntermediateRenderer");
    {
        IntermediateRenderers list;
        IntermediateRenderer* first = MakeProcedural(3);
        list.AddRenderer(first);
        list.AddRenderer(ProceduralIndirectIntermediateRenderer::Create(kPrimitiveTriangles, 1, 0));
        list.AddRenderer(MakeProcedural(6));
        // Two procedural renderers and one indirect, each counted in its own pool.
        EXPECT_EQ(LiveBlocks("ProceduralIntermediateRenderer"), procedural + 2);
        EXPECT_EQ(LiveBlocks("ProceduralIndirectIntermediateRenderer"), indirect + 1);
        list.Resize(5);
        EXPECT_EQ(list.GetCount(), 3u) << "growing changes nothing";
        // Destroys indices 1 and 2, the indirect renderer and the second procedural one, and
        // leaves index 0 in place.
        list.Resize(1);
        EXPECT_EQ(list.GetCount(), 1u);
        EXPECT_EQ(list.GetNodes()[0].renderer, first);
        EXPECT_EQ(LiveBlocks("ProceduralIntermediateRenderer"), procedural + 1);
        EXPECT_EQ(LiveBlocks("ProceduralIndirectIntermediateRenderer"), indirect);
        list.Resize(0);
        EXPECT_EQ(list.GetCount(), 0u);
        EXPECT_EQ(LiveBlocks("ProceduralIntermediateRenderer"), procedural);
        // Left in the list so that the end of this scope shows the destructor freeing it.
        list.AddRenderer(MakeProcedural(3));
    }
    EXPECT_EQ(LiveBlocks("ProceduralIntermediateRenderer"), procedural) << "a destroyed list destroys its renderers";
}

TEST(IntermediateRenderers, TheThreeKindsComeFromPoolsOf320_328And336Bytes)
{
    // These are the block sizes of the pools, so a field added to one of the kinds can change what
    // is expected here.
    EXPECT_EQ(GetIntermediateRendererPoolInfo("MeshIntermediateRenderer").bubbleSize, 320u);
    EXPECT_EQ(GetIntermediateRendererPoolInfo("ProceduralIntermediateRenderer").bubbleSize, 328u);
    EXPECT_EQ(GetIntermediateRendererPoolInfo("ProceduralIndirectIntermediateRenderer").bubbleSize, 336u);
    // A name these pools don't know reports size 0.
    EXPECT_EQ(GetIntermediateRendererPoolInfo("InstancedMeshIntermediateRenderer").bubbleSize, 0u) << "the device's pools are apart";
    const uint32_t before = LiveBlocks("ProceduralIndirectIntermediateRenderer");
    IntermediateRenderer* renderer = ProceduralIndirectIntermediateRenderer::Create(kPrimitiveTriangles, 1, 0);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(LiveBlocks("ProceduralIndirectIntermediateRenderer"), before + 1);
    // Deleted through the base class, yet the block returns to the pool of its own kind, as the
    // count shows.
    delete renderer;
    EXPECT_EQ(LiveBlocks("ProceduralIndirectIntermediateRenderer"), before);
}

// A behaviour on the camera's game object running an action at "OnPreCull"
// and at "OnPreRender".
std::function<void()> gOnPreCull;
// A global because the message callback is static and has no way to reach the running test. An
// empty function means nothing is run.
std::function<void()> gOnPreRender;

// Links the camera's messages to the running test: the type registers one static callback for both
// messages, and that callback runs whichever action the test has stored.
class SubmittingProbe : public Behaviour
{
public:
    SubmittingProbe(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static const Type* GetClassType() { return &s_Type; }
    const Type* GetType() const override { return &s_Type; }
    static void RegisterClass()
    {
        TypeRegistrationDesc desc =
            MakeTypeRegistration(&s_Type, Behaviour::GetClassType(), "SubmittingProbe", "", 5482, sizeof(SubmittingProbe), false);
        desc.init.factory = &ProduceObjectOfClass<SubmittingProbe>;
        // Both messages share Run, which tells them apart by their ID.
        desc.initializeClass = [] {
            GetMessageHandler().RegisterMessageCallback(&s_Type, kOnPreCull, &Run, nullptr);
            GetMessageHandler().RegisterMessageCallback(&s_Type, kOnPreRender, &Run, nullptr);
        };
        RegisterRuntimeType(desc);
    }

protected:
    // Neither override does anything, so the probe joins no manager and acts only on the two
    // messages.
    void AddToManager() override {}
    void RemoveFromManager() override {}

private:
    static void Run(Object*, int32_t messageID, MessageData&)
    {
        // Any ID other than OnPreCull selects the second action, which holds because only these
        // two messages are registered. A third would need its own branch.
        std::function<void()>& action = messageID == kOnPreCull.GetMessageID() ? gOnPreCull : gOnPreRender;
        if (action)
            action();
    }
    static Type s_Type;
};
Type SubmittingProbe::s_Type;

// A camera at the origin looking along +z, with requests in front of it.
class IntermediateRendererCameraTest : public CameraRenderTest
{
protected:
    // The probe's type must be registered before SetUp creates an instance of it.
    void RegisterTestClasses() override { SubmittingProbe::RegisterClass(); }
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        gOnPreCull = nullptr;
        gOnPreRender = nullptr;
        CreateShaderPassContext();
        ForgetBuiltinErrorShaderForTests();
        m_Camera = MakeCamera(0.0f, true, "Eye");
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 64.0f));
        // The messages go to the camera's own game object, so the probe has to sit there.
        m_Camera->GetGameObject().AddComponentInternal(NewRegisteredObject<SubmittingProbe>());
        Material* material = Material::CreateMaterial(CreateRuntimeShader("Lit", 1), 0);
        material->BuildProperties();
        material->UpdateHashes();
        // Kept as an instance ID, because that is what Initialize takes.
        m_Material = material->GetInstanceID();
    }
    void TearDown() override
    {
        // The actions capture a test's locals by reference; left set, they could run in a later
        // frame after those locals are gone.
        gOnPreCull = nullptr;
        gOnPreRender = nullptr;
        // The scene's list and the per-camera lists both outlive the test, so both are emptied
        // before the base fixture is torn down.
        ClearRendererSceneIntermediateRenderers();
        GetIntermediateRendererManager().ClearEveryList();
        CameraRenderTest::TearDown();
        ForgetBuiltinErrorShaderForTests();
        DestroyShaderPassContext();
    }
    void RenderFrame()
    {
        device().SetLogging(true);
        // Each frame starts with an empty log, so Lines returns the draws of the latest frame
        // only.
        device().ClearLoggedCalls();
        GetRenderManager().RenderCameras(0);
    }
    // Procedural requests show up as null-geometry draws, apart from mesh requests, which are
    // logged as buffer draws.
    std::vector<std::string> ProceduralDraws() { return Lines({GfxDeviceOp::kDrawNullGeometry}); }
    // A procedural request of the vertex count at 10 units in front of the camera.
    ProceduralIntermediateRenderer* InFront(int32_t vertexCount) { return MakeProcedural(vertexCount, Vector3f(0, 0, 10), m_Material); }

    Camera* m_Camera = nullptr;
    int32_t m_Material = 0;
};

TEST_F(IntermediateRendererCameraTest, RequestsBeforeCullingAreDrawnOneFromOnPreRenderIsRefusedAndNotDrawn)
{
    IntermediateRenderers& scene = GetRendererScene().GetIntermediateRenderers();
    ASSERT_TRUE(scene.AddRenderer(InFront(6)));
    bool addedFromPreCull = false;
    // Starts as the opposite of what is expected, like the flag above, so a callback that never
    // ran fails the test.
    bool addedFromPreRender = true;
    // Runs inside RenderFrame while the list still accepts renderers, so this request is culled
    // and drawn in the same frame.
    gOnPreCull = [&] { addedFromPreCull = scene.AddRenderer(InFront(9)); };
    // By this message culling has happened and the list is locked: the request is refused, logged
    // once and destroyed.
    gOnPreRender = [&] { addedFromPreRender = scene.AddRenderer(InFront(12)); };
    ScopedLogCapture capture;
    RenderFrame();
    EXPECT_TRUE(addedFromPreCull);
    EXPECT_FALSE(addedFromPreRender);
    EXPECT_EQ(capture.CountContaining(kRefusal), 1u);
    // Topology, vertex count and instance count, in the order of adding. The request of 12
    // vertices is absent.
    EXPECT_EQ(ProceduralDraws(), (std::vector<std::string>{"DrawNullGeometry 0 6 1", "DrawNullGeometry 0 9 1"}));
    EXPECT_EQ(scene.GetCount(), 2u) << "the scene's requests stay until the frame's clear";
}

TEST_F(IntermediateRendererCameraTest, RequestsWithoutFiniteBoundsAreCulledAsAPointAtTheOrigin)
{
    IntermediateRenderers& scene = GetRendererScene().GetIntermediateRenderers();
    ProceduralIntermediateRenderer* broken = InFront(9);
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.SetTranslate(Vector3f(0, 0, 10));
    // Replaces the valid box from InFront with one that has a NaN extent. The matrix still places
    // the request 10 units ahead, so only its bounds can hide it.
    broken->Initialize(matrix, AABB(Vector3f(0, 0, 0), Vector3f(kNaN, 1, 1)), m_Material, 0, 1, 0);
    ASSERT_TRUE(scene.AddRenderer(broken));
    // A valid request at the same place, showing that the frame does draw and that only the broken
    // one is dropped.
    ASSERT_TRUE(scene.AddRenderer(InFront(6)));
    RenderFrame();
    EXPECT_EQ(ProceduralDraws(), (std::vector<std::string>{"DrawNullGeometry 0 6 1"})) << "the origin lies before the near plane";

    // From z = -5 the origin lies 5 units ahead, so the zero box passes culling and both requests
    // are drawn.
    m_Camera->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(0, 0, -5));
    RenderFrame();
    EXPECT_EQ(ProceduralDraws().size(), 2u) << "moved back, the camera sees the origin";
}

TEST_F(IntermediateRendererCameraTest, TheCamerasOwnRequestsAreDrawnByItAndDestroyedAfterItRendered)
{
    const uint32_t before = LiveBlocks("ProceduralIntermediateRenderer");
    // Lists are keyed by the camera's instance ID, so this is the list the camera looks up when it
    // renders.
    IntermediateRenderers* own = GetIntermediateRendererManager().ListForCamera(m_Camera->GetInstanceID());
    ASSERT_TRUE(own->AddRenderer(InFront(15)));
    RenderFrame();
    EXPECT_EQ(ProceduralDraws(), (std::vector<std::string>{"DrawNullGeometry 0 15 1"}));
    // Unlike the scene's list, a camera's own list is emptied as soon as that camera has rendered,
    // and the pool count confirms its renderers were destroyed.
    EXPECT_EQ(own->GetCount(), 0u);
    EXPECT_EQ(LiveBlocks("ProceduralIntermediateRenderer"), before);
    // With nothing added again, a second frame draws nothing: a request lasts for one render.
    RenderFrame();
    EXPECT_TRUE(ProceduralDraws().empty());
}

TEST_F(IntermediateRendererCameraTest, AMeshRequestDrawsItsSubMeshWhileTheMeshLivesAndHoldsItsData)
{
    Mesh* mesh = MakeTwoSubMeshQuad();
    SharedMeshData* data = mesh->GetSharedMeshData();
    // Read before the request exists, so the single reference it takes can be counted.
    const int32_t references = data->GetRefCount();

    const uint32_t before = LiveBlocks("MeshIntermediateRenderer");
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.SetTranslate(Vector3f(0, 0, 10));
    MeshIntermediateRenderer* request = MeshIntermediateRenderer::Create(*mesh, 1);
    ASSERT_NE(request, nullptr);
    request->Initialize(matrix, mesh->GetBounds(), m_Material, 0, 1, 0);
    EXPECT_EQ(request->GetSharedMeshData(), data);
    // The request holds its own reference to the shared data, so the data is kept for as long as
    // the request is.
    EXPECT_EQ(data->GetRefCount(), references + 1);
    IntermediateRenderers& scene = GetRendererScene().GetIntermediateRenderers();
    ASSERT_TRUE(scene.AddRenderer(request));
    EXPECT_EQ(LiveBlocks("MeshIntermediateRenderer"), before + 1);

    RenderFrame();
    const std::vector<std::string> draws = Lines({GfxDeviceOp::kDrawBuffers});
    ASSERT_EQ(draws.size(), 1u);
    // The second sub-mesh: 3 indices from byte 12.
    EXPECT_NE(draws[0].find(" 0 12 3 "), std::string::npos) << draws[0];

    // Destroyed while the request is still in the scene's list, so the next frame has to cope with
    // a request whose mesh no longer exists.
    DestroySingleObject(mesh);
    RenderFrame();
    EXPECT_TRUE(Lines({GfxDeviceOp::kDrawBuffers}).empty()) << "the mesh is gone";
    // The request outlived its mesh and is only freed here, when the list lets go of it.
    scene.Resize(0);
    EXPECT_EQ(LiveBlocks("MeshIntermediateRenderer"), before);
}

TEST_F(IntermediateRendererCameraTest, AnIndirectRequestDrawsFromItsArgumentsBufferWhileTheBufferLives)
{
    // Compute, instancing and indirect drawing are switched on before the buffer is made, because
    // the request depends on them.
    GetGraphicsCaps().shaderCaps |= kShaderCapsCompute;
    GetGraphicsCaps().hasInstancing = true;
    GetGraphicsCaps().hasIndirectDraw = true;
    ComputeBuffer* arguments = new ComputeBuffer(4, 4, kComputeBufferIndirectArgs, 0);
    ASSERT_NE(arguments->GetBuffer(), nullptr);
    // The log names a buffer by its ordinal, so the expected line is put together from the buffer
    // just created. The 16 is the offset given to each request.
    const std::string expected = "DrawNullGeometryIndirect 0 buffer#" + std::to_string(GfxDeviceNull::GetOrdinal(arguments->GetBuffer())) + " 16";
    Matrix4x4f matrix = Matrix4x4f::identity;
    matrix.SetTranslate(Vector3f(0, 0, 10));
    IntermediateRenderers& scene = GetRendererScene().GetIntermediateRenderers();
    // Two requests share one arguments buffer and must give two separate draws, not a merged one.
    for (int round = 0; round < 2; ++round)
    {
        // The request is given the buffer's ID and not a pointer, so it can find out at draw time
        // that the buffer is gone.
        ProceduralIndirectIntermediateRenderer* request = ProceduralIndirectIntermediateRenderer::Create(kPrimitiveTriangles, arguments->GetID(), 16);
        request->Initialize(matrix, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), m_Material, 0, 0, 0);
        ASSERT_TRUE(scene.AddRenderer(request));
    }
    RenderFrame();
    EXPECT_EQ(Lines({GfxDeviceOp::kDrawNullGeometryIndirect}), (std::vector<std::string>{expected, expected}));
    // Both requests are still in the scene's list; the next frame skips them instead of drawing
    // from a deleted buffer.
    delete arguments;
    RenderFrame();
    EXPECT_TRUE(Lines({GfxDeviceOp::kDrawNullGeometryIndirect}).empty()) << "the arguments buffer is gone";
}
} // namespace IntermediateRendererTests
