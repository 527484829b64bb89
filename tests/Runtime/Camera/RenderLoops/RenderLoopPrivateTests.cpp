// The render-loop driver: the opaque and transparent lists built from a
// culled scene's nodes, sort parameters and keys, the order of the driver's
// steps with their device markers, and the context's reference-counted life.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"

namespace RenderLoopPrivateTests
{
// Builds scenes of hand-made nodes and checks what the render-loop driver makes of them, at two
// levels. Build creates a context, sets its sorting parameters and fills its lists without
// drawing, so tests can read the entries directly. The step tests call DoRenderLoop instead and
// compare this log, to which the recording device's markers, the draw callbacks and the camera
// event listener all append, so that their interleaving shows in one sequence. The log is global
// because the draw callback is a plain function pointer with no state of its own; SetUp empties
// it.
std::vector<std::string> gSteps;

// Records the device's marker sections among the steps.
class MarkerRecordingDevice : public GfxDeviceNull
{
public:
    void BeginProfileEvent(const ProfilerMarker* marker) override { gSteps.push_back(std::string("begin ") + marker->GetName()); }
    void EndProfileEvent(const ProfilerMarker* marker) override { gSteps.push_back(std::string("end ") + marker->GetName()); }
};

// Writes the instance ID and sub-mesh, such as "draw 1/0". AddNode makes the ID equal to the
// node's index, so the log names nodes by order of adding.
void RecordDraw(const RenderNode* nodes, uint32_t nodeIndex, uint32_t, int32_t subMesh)
{
    gSteps.push_back("draw " + std::to_string(nodes[nodeIndex].instanceID) + "/" + std::to_string(subMesh));
}

// Changes device state before it throws, so a test can tell whether the driver restores the
// wireframe setting during unwinding and not just after a normal return.
void ThrowingDraw(const RenderNode*, uint32_t, uint32_t, int32_t)
{
    GetGfxDevice().SetWireframe(true);
    throw std::runtime_error("draw failed");
}

// Set by the test before rendering, since ReleasingDraw has no parameter through which it could be
// given the loop.
RenderLoop* gLoopToRelease = nullptr;

// Drops the camera's hold on the context from inside a draw, while the driver is still walking
// that context's lists, and then records the draw as usual.
void ReleasingDraw(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channels, int32_t subMesh)
{
    ReleaseRenderLoopContext(*gLoopToRelease);
    RecordDraw(nodes, nodeIndex, channels, subMesh);
}

// The part of a list entry that the list tests compare, with the list it came from folded into a
// flag, so that both lists fit in one expected vector.
struct Entry
{
    bool transparent;
    uint32_t node;
    uint16_t subMesh;
    int16_t queue;
};

class RenderLoopDriverTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        gSteps.clear();
        m_Camera = MakeCamera();
        m_Shader = CreateRuntimeShader("Lit", 1);
        m_Material = Material::CreateMaterial(m_Shader, 0);
        // This is the fixture's own reference on the shared data, given back in TearDown; AddNode
        // takes further ones for its slots.
        m_Data = m_Material->AcquireSharedData();
        NewScene();
    }
    void TearDown() override
    {
        // The context holds a reference on the scene, so it goes first, and the release after it
        // can then drop the last one. The slot arrays in m_Slots are freed later, with the
        // fixture, so the nodes' pointers stay valid until the scene is gone.
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
        m_Scene->Release();
        m_Data->Release();
        CameraRenderTest::TearDown();
    }
    void NewScene()
    {
        // The pointer is null on the first call, from SetUp. Afterwards the fixture gives up its
        // reference before taking a new scene, whose count starts at 1.
        if (m_Scene)
            m_Scene->Release();
        m_Scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
    }
    // A node of one slot per queue (-1: the shader's), each holding its reference on the material.
    RenderNode& AddNode(const std::vector<int32_t>& queues, const Vector3f& center = Vector3f(0.0f, 0.0f, 5.0f))
    {
        // The vector owns each array through a pointer, so when it grows it moves the pointers and
        // not the arrays, and the addresses stored in earlier nodes stay good.
        m_Slots.emplace_back(new RenderNodeMaterial[queues.size()]);
        RenderNodeMaterial* slots = m_Slots.back().get();
        int32_t count = 0;
        for (int32_t queue : queues)
        {
            m_Data->Retain();
            slots[count++] = RenderNodeMaterial{m_Data, queue};
        }
        dynamic_array<RenderNode>& nodes = m_Scene->rendererNodes.GetNodes();
        // Growing the array may move the nodes, so a reference returned by an earlier AddNode must
        // not be used after a later call.
        nodes.emplace_back();
        RenderNode& node = nodes.back();
        node.worldAABB = AABB(center, Vector3f(1.0f, 1.0f, 1.0f));
        node.materials = slots;
        node.materialCount = count;
        node.instanceID = static_cast<int32_t>(nodes.size() - 1);
        // A default that logs; tests that need another behaviour replace the callback on the
        // returned node.
        node.drawCallback = &RecordDraw;
        return node;
    }
    RenderLoopContext& Build(const Shader* replacement = nullptr, int32_t tag = 0)
    {
        RenderLoop& loop = m_Camera->GetRenderLoop();
        CreateRenderLoopContext(*m_Camera, m_Scene, loop);
        // The sorting parameters come before the lists because each entry's sort distance is
        // worked out from them while the lists are built.
        SetupSortingParameters(*loop.context, replacement != nullptr);
        BuildRenderObjectLists(*loop.context, replacement, tag);
        return *loop.context;
    }
    static std::vector<Entry> Entries(const RenderLoopContext& context)
    {
        // Opaque entries come first, then transparent ones, each in list order. Build does not
        // sort, so within a list this is the order of nodes and their slots.
        std::vector<Entry> entries;
        for (const RenderObjectData& o : context.opaqueObjects)
            entries.push_back({false, o.nodeIndex, o.subMeshIndex, o.renderQueue});
        for (const RenderObjectData& o : context.transparentObjects)
            entries.push_back({true, o.nodeIndex, o.subMeshIndex, o.renderQueue});
        return entries;
    }

    Camera* m_Camera = nullptr;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    SharedMaterialData* m_Data = nullptr;
    SharedRendererScene* m_Scene = nullptr;
    std::vector<std::unique_ptr<RenderNodeMaterial[]>> m_Slots;
};

bool operator==(const Entry& a, const Entry& b)
{
    return a.transparent == b.transparent && a.node == b.node && a.subMesh == b.subMesh && a.queue == b.queue;
}

TEST_F(RenderLoopDriverTest, EachMaterialSlotOfAVisibleNodeBecomesOneEntryOfTheListItsQueueSelects)
{
    Shader* replacement = CreateRuntimeShader("Replacement", 1);
    const ShaderTagID renderType = ShaderTags::TagNameToId("RenderType");
    const ShaderTagID opaqueValue = ShaderTags::TagNameToId("Opaque");
    // A replacement shader is used for a material when the material's value for the chosen tag
    // equals the sub-shader's. Here sub-shader 0 answers to Opaque, which the tagged case sets on
    // the material.
    replacement->GetParsedFormForChange()->GetSubShader(0).tags.Set(renderType, opaqueValue);
    struct Case
    {
        const char* what;
        std::vector<int32_t> queues;
        uint32_t flags;
        uint16_t staticFirst, staticCount;
        bool replace, tagged;
        std::vector<Entry> expected;
    };
    // Queue 2500 is the last opaque one and 2501 the first transparent one. A statically batched
    // slot uses the first sub-mesh plus its slot number, held at the last sub-mesh of the batch:
    // with first 4 and count 2, slots 0, 1 and 2 give 4, 5 and 5. With count 0 the slot number
    // itself is the sub-mesh.
    const Case cases[] = {
        {"queue 2500", {2500}, 0, 0, 0, false, false, {{false, 0, 0, 2500}}},
        {"queue 2501", {2501}, 0, 0, 0, false, false, {{true, 0, 0, 2501}}},
        {"the shader's queue", {-1}, 0, 0, 0, false, false, {{false, 0, 0, 2000}}},
        {"shadows only", {2000}, 0xC0, 0, 0, false, false, {}},
        {"casting shadows and drawn", {2000}, 0x40, 0, 0, false, false, {{false, 0, 0, 2000}}},
        {"one static sub-mesh, three slots", {2000, 2000, 3000}, 0, 4, 1, false, false, {{false, 0, 4, 2000}, {false, 0, 4, 2000}, {true, 0, 4, 3000}}},
        {"two static sub-meshes, three slots", {2000, 2000, 2000}, 0, 4, 2, false, false, {{false, 0, 4, 2000}, {false, 0, 5, 2000}, {false, 0, 5, 2000}}},
        {"not batched", {2000, 2000, 2000}, 0, 0, 0, false, false, {{false, 0, 0, 2000}, {false, 0, 1, 2000}, {false, 0, 2, 2000}}},
        {"replacement without the material's tag", {2000}, 0, 0, 0, true, false, {}},
        {"replacement with the material's tag", {2000}, 0, 0, 0, true, true, {{false, 0, 0, 2000}}},
    };
    for (const Case& c : cases)
    {
        // A new scene for each case makes the node index 0 again, as the expected entries assume.
        NewScene();
        RenderNode& node = AddNode(c.queues);
        node.rendererData.flags = c.flags;
        node.rendererData.staticBatchFirstSubMesh = c.staticFirst;
        node.rendererData.staticBatchSubMeshCount = c.staticCount;
        // The shared data is the same in all cases, so the tag is written each time, with 0
        // standing for no value; otherwise a tagged case would affect those after it.
        m_Data->SetTag(renderType, c.tagged ? opaqueValue : 0);
        RenderLoopContext& context = Build(c.replace ? replacement : nullptr, renderType);
        EXPECT_EQ(Entries(context), c.expected) << c.what;
        for (const RenderObjectData& o : context.opaqueObjects)
        {
            EXPECT_EQ(o.shader, c.replace ? replacement : m_Shader) << c.what;
            // With a replacement the matching sub-shader, 0, is already chosen when the entry is
            // made; without one, -1 marks it as not chosen yet.
            EXPECT_EQ(o.subShaderIndex, c.replace ? 0 : -1) << c.what;
        }
    }
}

TEST_F(RenderLoopDriverTest, ASortingGroupLendsItsBoundsAndKeyAndDropsTheBias)
{
    // The group stands at z 20 with key 99, while the nodes stand at z 5 with key 12, so each
    // expected number shows which of the two it was taken from.
    m_Scene->sortingGroups.push_back(RenderSortingGroup{AABB(Vector3f(0.0f, 0.0f, 20.0f), Vector3f(1.0f, 1.0f, 1.0f)), 99});
    struct Case
    {
        uint32_t sortingWord;
        float sortDistance, viewDepth;
        int32_t sortingKey;
    };
    // The camera sits at the origin looking along +z; the node's own centre is at z 5 with a bias of 1.
    const Case cases[] = {
        {(0u << 12) | 3u, -400.0f, 20.0f, 99},
        {(7u << 12) | 3u, -36.0f, 5.0f, 12},  // no such group
        {0xfffff000u, -36.0f, 5.0f, 12},
    };
    for (const Case& c : cases)
    {
        RenderNode& node = AddNode({2000});
        node.rendererData.sortingGroup = c.sortingWord;
        node.rendererData.sortingKey = 12;
        node.sortDistanceBias = 1.0f;
    }
    RenderLoopContext& context = Build();
    // The entries are compared with the cases by position, which works because the lists are
    // unsorted and each node has one slot.
    ASSERT_EQ(context.opaqueObjects.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const RenderObjectData& o = context.opaqueObjects[i];
        EXPECT_FLOAT_EQ(o.sortDistance, cases[i].sortDistance) << i;
        EXPECT_FLOAT_EQ(o.viewDepth, cases[i].viewDepth) << i;
        EXPECT_EQ(o.sortingKey, cases[i].sortingKey) << i;
        EXPECT_EQ(o.sortingWord, cases[i].sortingWord) << i;
    }
}

TEST_F(RenderLoopDriverTest, TheDefaultSortModeFollowsTheProjectionAndTheCameraCanKeepItsOwn)
{
    struct Case
    {
        bool orthographic, useSettings;
        int32_t cameraMode, settingsMode, expected;
    };
    // Mode 0 follows the projection, and the mode not selected by useSettings is ignored: in the
    // first case the camera's 3 has no effect. The third case shows that an explicit 1 gives
    // perspective sorting on an orthographic camera too. The unknown mode 9 ends as perspective on
    // a perspective camera.
    const Case cases[] = {
        {false, true, 3, 0, kRenderLoopSortPerspective}, {true, true, 3, 0, kRenderLoopSortOrthographic},
        {true, true, 0, 1, kRenderLoopSortPerspective},  {false, false, 3, 0, kRenderLoopSortCustomAxis},
        {true, false, 0, 3, kRenderLoopSortOrthographic}, {false, false, 9, 3, kRenderLoopSortPerspective},
    };
    for (const Case& c : cases)
    {
        m_Camera->SetOrthographic(c.orthographic);
        // GetState gives read-only access, so the test casts that away to put in values directly,
        // including the out-of-range mode 9.
        CameraState& state = const_cast<CameraState&>(m_Camera->GetState());
        state.m_UseGraphicsSettingsSort = c.useSettings;
        state.m_TransparencySortMode = c.cameraMode;
        state.m_TransparencySortAxis = Vector3f(0.0f, 1.0f, 0.0f);
        m_Graphics->SetTransparencySort(c.settingsMode, Vector3f(1.0f, 0.0f, 0.0f));
        RenderLoopContext& context = Build();
        EXPECT_EQ(context.sorting.sortMode, c.expected) << c.orthographic << c.useSettings << c.cameraMode;
        // The two axes differ in x, 1 for the settings and 0 for the camera, so x alone tells the
        // source. It is checked in modes that don't sort by axis as well.
        EXPECT_EQ(context.sorting.sortAxis.x, c.useSettings ? 1.0f : 0.0f);
    }
}

TEST(RenderLoopSortDistance, EachModeMeasuresDistanceItsOwnWayAndAppliesTheBias)
{
    RenderLoopSortingParameters sorting;
    // The matrix only turns z round, so the point at z 4 gets depth -4 whatever the mode or bias.
    // The camera position is at x 1 like the point, which leaves a straight distance of 4.
    sorting.worldToCamera.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    sorting.cameraPosition = Vector3f(1.0f, 0.0f, 0.0f);
    sorting.sortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    struct Case
    {
        int32_t mode;
        float bias, distance;
    };
    // Perspective squares the biased distance and negates it: 4 + 1 gives -25. With bias -6 the
    // distance is -2, and its sign is kept through the squaring, so the result is +4 and not -4.
    // The other two modes are linear: 4 + 1 gives -5.
    const Case cases[] = {
        {kRenderLoopSortPerspective, 0.0f, -16.0f}, {kRenderLoopSortPerspective, 1.0f, -25.0f},
        // A bias past the point keeps the sign of the biased distance.
        {kRenderLoopSortPerspective, -6.0f, 4.0f},  {kRenderLoopSortCustomAxis, 0.0f, -4.0f},
        {kRenderLoopSortCustomAxis, 1.0f, -5.0f},   {kRenderLoopSortOrthographic, 0.0f, -4.0f},
        {kRenderLoopSortOrthographic, 1.0f, -5.0f},
    };
    for (const Case& c : cases)
    {
        sorting.sortMode = c.mode;
        float distance = 0.0f, depth = 0.0f;
        CalculateSortDistance(sorting, Vector3f(1.0f, 0.0f, 4.0f), c.bias, distance, depth);
        EXPECT_FLOAT_EQ(distance, c.distance) << c.mode << " " << c.bias;
        EXPECT_FLOAT_EQ(depth, -4.0f);
    }
}

TEST(RenderLoopKeys, BatchAndInstancingKeysPackTheirParts)
{
    struct Case
    {
        int32_t material;
        uint32_t geometryInfo, meshValue;
        uint16_t subMesh;
        bool instanced;
        uint32_t batchKey, instancingKey;
    };
    // The batch key holds the material from bit 20 up and the geometry info without its lowest bit
    // below it, so 6 becomes 3. Instancing empties the geometry part and fills the second key
    // instead, with the low 16 bits of the mesh value above the sub-mesh: 0x12345 and 2 give
    // 0x23450002.
    const Case cases[] = {
        {7, 0x6u, 0x12345u, 2, false, (7u << 20) | 3u, 0u},
        {7, 0x6u, 0x12345u, 2, true, 7u << 20, (0x2345u << 16) | 2u},
        // Geometry bits past bit 20 do not reach the material's bits.
        {1, 0xFFFFFFFFu, 0u, 0, false, (1u << 20) | 0xFFFFFu, 0u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MakeRenderObjectBatchKey(c.material, c.geometryInfo, c.instanced), c.batchKey);
        EXPECT_EQ(MakeRenderObjectInstancingKey(c.meshValue, c.subMesh, c.instanced), c.instancingKey);
    }
    EXPECT_EQ(RenderObjectSubMeshIndex(0xFFFF, 0, 1), 0) << "16-bit arithmetic";
}

TEST_F(RenderLoopDriverTest, TheKeysOfAnEntryComeFromItsNodeAndTheSlotGeometry)
{
    // The values are shifted left by one because the key drops the lowest bit; the entries are
    // then expected to hold 2 and 5.
    RenderNodeGeometry geometries[2] = {{nullptr, 2u << 1, 1}, {nullptr, 5u << 1, 1}};
    RenderNode& node = AddNode({2000, 2000});
    node.geometry = geometries;
    // Differs from both slot values, so a key taken from the node in place of the slot's geometry
    // would not match.
    node.geometryInfo = 1u;
    node.rendererData.rendererPriority = -3;
    RenderLoopContext& context = Build();
    ASSERT_EQ(context.opaqueObjects.size(), 2u);
    // The cast comes before the shift so that it is done on an unsigned value; bits of the ID
    // above the twelfth fall off the top.
    const uint32_t material = static_cast<uint32_t>(m_Data->ownerMaterialID) << 20;
    EXPECT_EQ(context.opaqueObjects[0].batchKey, material | 2u);
    EXPECT_EQ(context.opaqueObjects[1].batchKey, material | 5u);
    EXPECT_EQ(context.opaqueObjects[1].materialIndex, 2);
    EXPECT_EQ(context.opaqueObjects[1].rendererPriority, -3);
    // The geometries are a local array, while the scene and its node live on until TearDown, so
    // the node must not keep a pointer to it.
    node.geometry = nullptr;
    node.geometryInfo = 0;
}

class RenderLoopStepsTest : public RenderLoopDriverTest
{
protected:
    void SetUp() override
    {
        RenderLoopDriverTest::SetUp();
        m_Recording = new MarkerRecordingDevice();
        // Both the real and the current device are switched, and before the sky material is made,
        // so that what this fixture creates from here on belongs to the recording device.
        SetRealGfxDevice(m_Recording);
        SetGfxDevice(m_Recording);
        SetCameraEventListener([](const Camera&, int32_t event) { gSteps.push_back("event " + std::to_string(event)); });
        SetSceneSkyboxMaterial(Material::CreateMaterial(CreateRuntimeShader("Sky", 1), 0));
    }
    // The objects go first: their GPU programs were made by the recording device.
    void TearDown() override
    {
        RenderLoopDriverTest::TearDown();
        // Both pointers go back to the base fixture's device before the recording one is deleted,
        // so that neither is left dangling.
        SetRealGfxDevice(&device());
        SetGfxDevice(&device());
        delete m_Recording;
    }
    MarkerRecordingDevice* m_Recording = nullptr;
};

TEST_F(RenderLoopStepsTest, TheStepsRunInOrderInsideTheirDeviceMarkers)
{
    // The transparent node is added first, yet "draw 1/0" is expected before "draw 0/0": the order
    // comes from the lists and not from the nodes.
    AddNode({3000});
    AddNode({2000});
    for (const int32_t path : {1, 3})
    {
        gSteps.clear();
        // Just the context is created here; the driver sets up the sorting and fills the lists
        // itself.
        CreateRenderLoopContext(*m_Camera, m_Scene, m_Camera->GetRenderLoop());
        CullResults results;
        DoRenderLoop(m_Camera->GetRenderLoop(), path, results, nullptr);
        // The opaque pass clears the camera first: the forward path itself, a deferred one before handing on what it cannot draw.
        std::vector<std::string> expected = {"begin Render.OpaqueGeometry",
                                             "begin RenderForwardOpaque.Render",
                                             "begin Clear",
                                             "end Clear",
                                             "event 10",
                                             "begin RenderForward.RenderLoopJob",
                                             "draw 1/0",
                                             "end RenderForward.RenderLoopJob",
                                             "event 11",
                                             "end RenderForwardOpaque.Render",
                                             "end Render.OpaqueGeometry",
                                             "event 14",
                                             "begin Camera.RenderSkybox",
                                             "end Camera.RenderSkybox",
                                             "event 15",
                                             "begin Render.MotionVectors",
                                             "end Render.MotionVectors",
                                             "event 12",
                                             "event 13",
                                             "begin Render.TransparentGeometry",
                                             "begin RenderForwardAlpha.Render",
                                             "event 16",
                                             "begin RenderForward.RenderLoopJob",
                                             "draw 0/0",
                                             "end RenderForward.RenderLoopJob",
                                             "event 17",
                                             "end RenderForwardAlpha.Render",
                                             "end Render.TransparentGeometry"};
        // Moves the clear in front of the forward section. Elements 1 to 3 are begin forward,
        // begin clear, end clear; rotating left by one gives begin clear, end clear, begin
        // forward, and the rest of the sequence is shared by both paths.
        if (path == 3)
            std::rotate(expected.begin() + 1, expected.begin() + 2, expected.begin() + 4);
        EXPECT_EQ(gSteps, expected) << "path " << path;
    }
}

TEST_F(RenderLoopStepsTest, AnExceptionInsideStillEndsTheMarkersAndPutsTheWireframeBack)
{
    AddNode({2000}).drawCallback = &ThrowingDraw;
    CreateRenderLoopContext(*m_Camera, m_Scene, m_Camera->GetRenderLoop());
    CullResults results;
    // A known starting value, opposite to what ThrowingDraw sets, so that the check after the
    // throw shows a restored state.
    m_Recording->SetWireframe(false);
    EXPECT_THROW(DoRenderLoop(m_Camera->GetRenderLoop(), 1, results, nullptr), std::runtime_error);
    EXPECT_FALSE(m_Recording->GetWireframe());
    // The draw threw: the after-opaque event is not run.
    const std::vector<std::string> expected = {"begin Render.OpaqueGeometry",     "begin RenderForwardOpaque.Render", "begin Clear",
                                               "end Clear",                       "event 10",
                                               "begin RenderForward.RenderLoopJob", "end RenderForward.RenderLoopJob",
                                               "end RenderForwardOpaque.Render",  "end Render.OpaqueGeometry"};
    EXPECT_EQ(gSteps, expected);
}

TEST_F(RenderLoopStepsTest, TheCameraLettingGoOfItsContextMidRenderLeavesItToTheDriverUntilTheEnd)
{
    // Only the opaque node releases, so the context is dropped in the middle of the opaque pass
    // and the transparent pass still has to run from it.
    AddNode({2000}).drawCallback = &ReleasingDraw;
    AddNode({3000});
    gLoopToRelease = &m_Camera->GetRenderLoop();
    CreateRenderLoopContext(*m_Camera, m_Scene, m_Camera->GetRenderLoop());
    CullResults results;
    DoRenderLoop(m_Camera->GetRenderLoop(), 1, results, nullptr);
    EXPECT_EQ(m_Camera->GetRenderLoop().context, nullptr);
    EXPECT_EQ(gSteps.back(), "end Render.TransparentGeometry");
    // Counted from the end: the draw is followed by the end of its job, event 17 and the ends of
    // the two enclosing sections, so it is the fifth from last.
    EXPECT_EQ(gSteps[gSteps.size() - 5], "draw 1/0") << "the transparent list drew from the context still held";
    // The 1 is the fixture's own reference. Had the context survived the driver, the count would
    // be 2.
    EXPECT_EQ(m_Scene->GetRefCount(), 1) << "the driver's reference went at the end";
}

TEST_F(RenderLoopDriverTest, TheContextDiesWithItsLastReferenceWhereverThatIsDropped)
{
    RenderLoop& loop = m_Camera->GetRenderLoop();
    CreateRenderLoopContext(*m_Camera, m_Scene, loop);
    RenderLoopContext* context = loop.context;
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->slot, &loop.context);
    EXPECT_EQ(context->nodes, &m_Scene->rendererNodes);
    EXPECT_EQ(context->secondNodes, &m_Scene->secondNodes);
    // One reference is the fixture's and one the context's, which makes the scene's count a way to
    // see whether the context is alive without touching it.
    EXPECT_EQ(m_Scene->GetRefCount(), 2);
    context->Retain(); // as a job's scratch does
    ReleaseRenderLoopContext(loop);
    EXPECT_EQ(loop.context, nullptr);
    EXPECT_EQ(m_Scene->GetRefCount(), 2) << "the scratch still holds the context";
    // The last reference is dropped on another thread, and the join makes sure that has finished
    // before the count is read. From here on the context pointer must not be used.
    std::thread([context] { context->Release(); }).join();
    EXPECT_EQ(m_Scene->GetRefCount(), 1) << "the context let go of the scene";
    CreateRenderLoopContext(*m_Camera, nullptr, loop);
    EXPECT_EQ(loop.context, nullptr) << "no scene, no context";
}
} // namespace RenderLoopPrivateTests
