// The forward loop on the null device: which passes each object draws by
// rendering path, lightmap, lights and the material's disabled light modes,
// what batches, how many device jobs draw, and where the queue's callback
// nodes run between the objects, also when the list is split over jobs.
#include <string>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/RenderLoops/BuiltinValueIndices.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoopData.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Runtime/Camera/LightProbeTestSupport.h"

namespace ForwardShaderRenderLoopTests
{
// A name's position is the number MakeShader stores as a pass's depth bias and Mode() turns back
// into a name, so the order has to match the kPassType values the tests pass as modes.
const char* const kModeNames[] = {"ALWAYS", "VERTEX", "VERTEXLM", "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD"};

// The draw callbacks are plain functions without a user pointer, so they log into this global.
// SetUp and every Draw() clear it, so it holds the entries of one Draw() in the order they ran.
std::vector<std::string> gDraws;
int32_t gJobs = 0;

// Remembers the light mode of the pass applied last (each test pass carries
// its light mode as its depth bias) and counts the loop's jobs.
class PassRecordingDevice : public GfxDeviceNull
{
public:
    // Runs whenever a pass's raster state is set, before the draws that use it, so a callback can
    // ask which pass it is drawn under. A null state leaves the remembered mode as it was.
    void SetRasterState(const CachedRasterState* state) override
    {
        GfxDeviceNull::SetRasterState(state);
        if (state)
            m_LightMode = state->desc.depthBias;
    }
    // Counts jobs by the name of their profiler marker. If the marker were renamed, gJobs would
    // stay 0 and the job count expectations would fail.
    void BeginProfileEvent(const ProfilerMarker* marker) override
    {
        if (std::string(marker->GetName()) == "RenderForward.RenderLoopJob")
            ++gJobs;
    }
    // Gives "?" until a state has been set, and for a bias outside the table, so such a draw
    // cannot match an expected entry.
    const char* Mode() const { return m_LightMode >= 0 && m_LightMode < 6 ? kModeNames[m_LightMode] : "?"; }

private:
    int32_t m_LightMode = -1;
};
// Lets the free callbacks reach the recording device. It is valid only between SetUp and TearDown.
PassRecordingDevice* gDevice = nullptr;

// Logs a single draw as "<node> MODE", for example "0 FORWARDBASE". AddNode sets instanceID to the
// node's index, so the number is also the position in the node array.
void RecordDraw(const RenderNode* nodes, uint32_t nodeIndex, uint32_t, int32_t)
{
    gDraws.push_back(std::to_string(nodes[nodeIndex].instanceID) + " " + gDevice->Mode());
}

// Batches as "B<first>-<last> MODE".
void RecordBatch(RenderNodeQueue& queue, const void* batchData, const void*)
{
    const BatchRendererBatch& batch = *static_cast<const BatchRendererBatch*>(batchData);
    const RenderNode* nodes = queue.GetNodeData();
    const int32_t first = nodes[batch.records[0].NodeIndex()].instanceID;
    // Steps back one whole draw from the end to reach the first record of the last draw: with 6
    // records at 2 per draw it reads record 4.
    const int32_t last = nodes[batch.records[batch.recordCount - batch.recordsPerDraw].NodeIndex()].instanceID;
    gDraws.push_back("B" + std::to_string(first) + "-" + std::to_string(last) + " " + gDevice->Mode());
}

// Logs "C<queue>", the queue being what AddCallbackNodes put in nodeValue. A callback node has to
// be called with sub-mesh -1; any other value adds "?" and makes the comparison fail.
void RecordCallback(const RenderNode* nodes, uint32_t nodeIndex, uint32_t, int32_t subMesh)
{
    gDraws.push_back("C" + std::to_string(static_cast<int32_t>(nodes[nodeIndex].nodeValue)) + (subMesh == -1 ? "" : "?"));
}

// Builds a scene by hand, runs the forward loop on it and compares the logged draws. Tests add
// renderer nodes first, then callback nodes or lights, then call Draw(), which creates the render
// loop context on first use.
class ForwardShaderRenderLoopTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        gDraws.clear();
        gJobs = 0;
        gDevice = new PassRecordingDevice();
        // Both device pointers are replaced, and TearDown sets both back before the recording
        // device is deleted.
        SetRealGfxDevice(gDevice);
        SetGfxDevice(gDevice);
        m_Camera = MakeCamera();
        m_Scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
    }
    void TearDown() override
    {
        // The context was created from the scene, so it goes before the scene's reference is given
        // up.
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
        m_Scene->Release();
        for (SharedMaterialData* data : m_Materials)
            data->Release();
        // The base class tears down while the recording device is still installed. Only after that
        // are the fixture's own device restored and this one deleted.
        CameraRenderTest::TearDown();
        SetRealGfxDevice(&device());
        SetGfxDevice(&device());
        delete gDevice;
        gDevice = nullptr;
    }

    // One sub-shader whose passes have these light modes (a negative mode: a grab pass).
    Shader* MakeShader(std::initializer_list<int32_t> modes)
    {
        SerializedShader stored;
        MakePlaceholderStoredShader(stored, "Forward", static_cast<int32_t>(modes.size()));
        size_t index = 0;
        for (int32_t mode : modes)
        {
            SerializedPass& pass = stored.m_SubShaders[0].m_Passes[index++];
            if (mode < 0)
            {
                // A grab pass gets neither a light mode tag nor a depth bias, so the recorder has
                // no number by which to name it.
                pass.m_Type = kSerializedPassGrab;
                continue;
            }
            // The tag is what the loop picks passes by. The offset below carries the same number
            // to the device as depth bias, where the recorder reads it.
            pass.m_State.m_Tags.Set("LightMode", kModeNames[mode]);
            pass.m_State.offsetUnits.val = static_cast<float>(mode);
            pass.progVertex.m_SubPrograms[0].m_Channels.Bind(0, 0);
        }
        return CreateShaderFromStoredForm(stored);
    }
    SharedMaterialData* MakeMaterial(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        // The list keeps the acquired reference until TearDown, so a material outlives the scenes
        // that a test releases in between.
        m_Materials.push_back(material->AcquireSharedData());
        return m_Materials.back();
    }
    // The returned reference points into the node array, which may move when it grows. Finish
    // changing a node before adding the next one.
    RenderNode& AddNode(SharedMaterialData* material, int32_t queue)
    {
        // The node takes a reference of its own, separate from the one in m_Materials.
        material->Retain();
        // The node stores a raw pointer to this slot. Each slot is allocated separately so that
        // its address stays the same when m_Slots grows.
        m_Slots.push_back(std::make_unique<RenderNodeMaterial>(RenderNodeMaterial{material, queue}));
        dynamic_array<RenderNode>& nodes = m_Scene->rendererNodes.GetNodes();
        nodes.emplace_back();
        RenderNode& node = nodes.back();
        node.worldAABB = AABB(Vector3f(0.0f, 0.0f, 5.0f), Vector3f(1.0f, 1.0f, 1.0f));
        node.materials = m_Slots.back().get();
        node.materialCount = 1;
        node.instanceID = static_cast<int32_t>(nodes.size() - 1);
        node.drawCallback = &RecordDraw;
        node.batchDrawCallback = &RecordBatch;
        node.nodeFlags = kBatchNodeMayDynamicBatch;
        // Counts every node in the array as a renderer node, which is why AddNode must not be
        // called after AddCallbackNodes.
        m_Scene->rendererNodes.SetUsedCount(static_cast<uint32_t>(nodes.size()));
        return node;
    }
    // Behind the renderer nodes, in queue order.
    void AddCallbackNodes(std::initializer_list<int32_t> queues)
    {
        RenderNodeQueue& queue = m_Scene->rendererNodes;
        for (int32_t renderQueue : queues)
        {
            RenderNode node;
            node.nodeKind = kRenderNodeKindCallback;
            node.nodeValue = static_cast<uint32_t>(renderQueue);
            node.drawCallback = &RecordCallback;
            queue.GetNodes().push_back(node);
        }
        // Everything behind the used count is declared as the tail of callback nodes: 301 nodes
        // with 300 used give 1.
        queue.SetProjectorNodeCount(static_cast<uint32_t>(queue.GetNodeCount() - queue.GetUsedCount()));
    }
    // A point light touching every renderer node, important enough to be per-pixel.
    void AddPixelLight()
    {
        SharedLightData* light = NewThreadShared<SharedLightData>(kMemTempJobAlloc, __FILE__, __LINE__);
        light->type = kLightPoint;
        VisibleLight visible;
        visible.light = light;
        visible.lightType = kLightPoint;
        m_Scene->visibleLights.lights.push_back(visible);
        PerObjectLightLists& lists = m_Scene->perObjectLights;
        // The lists are rebuilt for the nodes present now, so the nodes have to be added before
        // the light.
        lists.objectLightOffsets.clear();
        lists.objectLights.clear();
        for (uint32_t i = 0; i < m_Scene->rendererNodes.GetUsedCount(); ++i)
        {
            lists.objectLightOffsets.push_back(i);
            lists.objectLights.push_back(ObjectLight{0, 1.0f});
        }
        // The closing offset ends the last object's range. Two nodes give offsets {0, 1, 2}, so
        // object 1 owns the entries from 1 up to 2.
        lists.objectLightOffsets.push_back(m_Scene->rendererNodes.GetUsedCount());
    }
    // Builds the context and its object lists once and then reuses them. A test that changes the
    // scene after a Draw() has to release the context first, or the next Draw() works with the old
    // one.
    RenderLoopContext& Context()
    {
        RenderLoop& loop = m_Camera->GetRenderLoop();
        if (!loop.context)
        {
            CreateRenderLoopContext(*m_Camera, m_Scene, loop);
            SetupSortingParameters(*loop.context, false);
            BuildRenderObjectLists(*loop.context, nullptr, 0);
        }
        return *loop.context;
    }
    // Runs the loop over the opaque or the transparent list and leaves only this run's entries in
    // gDraws and gJobs. The default path 1 is forward; the tests use 0 for vertex-lit.
    void Draw(bool opaque, int32_t path = 1)
    {
        gDraws.clear();
        gJobs = 0;
        RenderLoopContext& context = Context();
        // The context survives from one Draw() to the next, so the sub-shader choice is reset to
        // -1 and an earlier run, perhaps with another path, leaves nothing behind in the opaque
        // objects.
        for (RenderObjectData& object : context.opaqueObjects)
            object.subShaderIndex = -1;
        CullResults results;
        results.renderingPath = path;
        DoForwardShaderRenderLoop(context, opaque ? context.opaqueObjects : context.transparentObjects, results, opaque, false, false, 0);
    }

    Camera* m_Camera = nullptr;
    SharedRendererScene* m_Scene = nullptr;
    std::vector<SharedMaterialData*> m_Materials;
    std::vector<std::unique_ptr<RenderNodeMaterial>> m_Slots;
};

using Draws = std::vector<std::string>;

// There are no renderer nodes, so both object lists are empty. The queues sit on the limits: 2500
// still runs with the opaque list, 2501 with the transparent one, and 5000 with neither.
TEST_F(ForwardShaderRenderLoopTest, AnEmptyListStillMakesOneJobThatRunsTheCallbackNodesOfItsQueues)
{
    AddCallbackNodes({1000, 2500, 2501, 3000, 4999, 5000});
    Draw(true);
    EXPECT_EQ(gJobs, 1);
    EXPECT_EQ(gDraws, (Draws{"C1000", "C2500"}));
    Draw(false);
    EXPECT_EQ(gJobs, 1);
    EXPECT_EQ(gDraws, (Draws{"C2501", "C3000", "C4999"}));
}

TEST_F(ForwardShaderRenderLoopTest, PassesFollowThePathTheLightmapTheLightsAndTheMaterial)
{
    const ShaderTagID forwardAdd = ShaderTags::TagNameToId("FORWARDADD");
    struct Case
    {
        const char* what;
        std::initializer_list<int32_t> modes;
        int32_t path;
        bool lightmapped, pixelLight, disableForwardAdd;
        Draws draws;
    };
    // Each shader also has a pass that must stay out. In the first case the vertex pass is skipped
    // because the forward passes are used; in the second the same shader draws only its vertex
    // pass on path 0.
    const Case cases[] = {
        {"forward with a pixel light", {kPassTypeForwardBase, kPassTypeForwardAdd, kPassTypeVertex}, 1, false, true, false, {"0 FORWARDBASE", "0 FORWARDADD"}},
        {"vertex-lit path: no per-pixel lights", {kPassTypeForwardBase, kPassTypeForwardAdd, kPassTypeVertex}, 0, false, true, false, {"0 VERTEX"}},
        {"vertex lit, not lightmapped", {kPassTypeVertex, kPassTypeVertexLM}, 1, false, false, false, {"0 VERTEX"}},
        {"vertex lit, lightmapped", {kPassTypeVertex, kPassTypeVertexLM}, 1, true, false, false, {"0 VERTEXLM"}},
        {"material disables FORWARDADD", {kPassTypeAlways, kPassTypeForwardBase, kPassTypeForwardAdd}, 1, false, true, true, {"0 ALWAYS", "0 FORWARDBASE"}},
        {"no pixel light: no FORWARDADD", {kPassTypeForwardBase, kPassTypeForwardAdd}, 1, false, false, false, {"0 FORWARDBASE"}},
    };
    for (const Case& c : cases)
    {
        // Each case starts from a new scene. Without releasing the context, Context() would hand
        // back the one built for the previous case. The new scene goes into m_Scene, so TearDown
        // releases the last one.
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
        m_Scene->Release();
        m_Scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
        SharedMaterialData* material = MakeMaterial(MakeShader(c.modes));
        if (c.disableForwardAdd)
            material->disabledPassIDs.push_back(forwardAdd);
        RenderNode& node = AddNode(material, 2000);
        // 0xFFFF marks an object without a lightmap; 0 is a real lightmap index.
        node.rendererData.lightmapIndex = c.lightmapped ? 0 : 0xFFFF;
        if (c.pixelLight)
            AddPixelLight();
        Draw(true, c.path);
        EXPECT_EQ(gDraws, c.draws) << c.what;
    }
}

TEST_F(ForwardShaderRenderLoopTest, EqualObjectsBatchButAdditionalLightsDrawOneByOne)
{
    SharedMaterialData* material = MakeMaterial(MakeShader({kPassTypeForwardBase, kPassTypeForwardAdd}));
    AddNode(material, 2000);
    AddNode(material, 2000);
    Draw(true);
    EXPECT_EQ(gDraws, (Draws{"B0-1 FORWARDBASE"}));
    AddPixelLight();
    // The context dates from before the light was added, so it is dropped to have the object lists
    // built again with the light.
    ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
    Draw(true);
    // The base pass still batches both nodes, while the additional light pass draws node 0 and
    // then node 1 through the single draw callback.
    EXPECT_EQ(gDraws, (Draws{"B0-1 FORWARDBASE", "0 FORWARDADD", "1 FORWARDADD"}));
}

TEST_F(ForwardShaderRenderLoopTest, ObjectsOnDifferentLightmapsDoNotShareABatch)
{
    SharedMaterialData* material = MakeMaterial(MakeShader({kPassTypeForwardBase}));
    // The lightmap keywords and textures are set with the state: the second
    // lightmap has to apply it again, not draw under the first one's.
    AddNode(material, 2000).rendererData.lightmapIndex = 0;
    AddNode(material, 2000).rendererData.lightmapIndex = 0;
    AddNode(material, 2000).rendererData.lightmapIndex = 1;
    Draw(true);
    // Node 2 has no partner on its lightmap, so it goes through the single draw callback and its
    // entry has no "B".
    EXPECT_EQ(gDraws, (Draws{"B0-1 FORWARDBASE", "2 FORWARDBASE"}));
}

// Per draw: "quarn_SHAr", then "quarn_ProbeVolumeParams".
std::vector<Vector4f> gProbeValues;
// Reads the built-in values at the moment of the draw, since the next object may overwrite them.
// Each draw adds two entries: node 0 owns entries 0 and 1, node 1 owns 2 and 3.
void RecordProbeValues(const RenderNode*, uint32_t, uint32_t, int32_t)
{
    const GfxBuiltinParams& builtins = gDevice->GetBuiltinParams();
    gProbeValues.push_back(builtins.vectors[GetBuiltinValueIndices().firstSH]);
    gProbeValues.push_back(builtins.vectors[GetBuiltinValueIndices().firstProbeVolume + 2]);
}

TEST_F(ForwardShaderRenderLoopTest, ProbeLitObjectsGetTheirInterpolatedSHAndTheirProxyVolume)
{
    // The scene's probes: the double pyramid, every SH coefficient of probe p being p + 1.
    LightProbes* probes = NewRegisteredObject<LightProbes>();
    dynamic_array<SphericalHarmonicsL2> coefficients(kMemTempAlloc);
    for (int p = 0; p < 5; ++p)
    {
        SphericalHarmonicsL2 sh;
        for (float& value : sh.sh)
            value = float(p + 1);
        coefficients.push_back(sh);
    }
    ASSERT_TRUE(probes->SetBakedData(LightProbeTesting::MakeDoublePyramid(), coefficients, dynamic_array<LightProbeOcclusion>(kMemTempAlloc)));
    SetLightProbes(probes);
    LightProbeProxyVolumeRenderData volume;
    volume.combinedTexture = 31;
    volume.texelSize = 0.25f;
    m_Scene->lightProbeProxyVolumes.push_back(volume);

    SharedMaterialData* material = MakeMaterial(MakeShader({kPassTypeForwardBase}));
    // Blend probes in the upper cell, sampling volume 0; then an object with neither.
    RenderNode& lit = AddNode(material, 2000);
    // The probe usage is a field inside the flags, so it is shifted into place and or-ed in,
    // keeping the other bits.
    lit.rendererData.flags |= kLightProbeUsageBlendProbes << kRendererLightProbeUsageShift;
    lit.lightProbeProxyVolumeIndex = 0;
    lit.lightProbeCoordinates = LightProbeCoordinates{{0.25f, 0.25f, 0.25f, 0.25f}, 0, 1};
    AddNode(material, 2000);
    for (RenderNode& node : m_Scene->rendererNodes.GetNodes())
    {
        node.drawCallback = &RecordProbeValues;
        // Clearing the flags takes away the permission to batch. A batch would go to RecordBatch
        // and nothing would reach gProbeValues.
        node.nodeFlags = 0;
    }
    gProbeValues.clear();
    Draw(true);
    // Stands before the ASSERT below, which leaves the test on failure and would otherwise skip
    // this reset of global state.
    SetCurrentLightmapSettingsData(nullptr);
    ASSERT_EQ(gProbeValues.size(), 4u);
    // (c3, c1, c2, c0 - c6) of the red channel: 0.25 (1 + 2 + 3 + 4) each.
    EXPECT_EQ(gProbeValues[0], Vector4f(2.5f, 2.5f, 2.5f, 0.0f));
    EXPECT_EQ(gProbeValues[1], Vector4f(1.0f, 1.0f, 0.25f, 0.0f)) << "enabled, per pixel, the volume's texel";
    EXPECT_NE(gProbeValues[2], gProbeValues[0]) << "no probes: the ambient SH";
    EXPECT_EQ(gProbeValues[3], Vector4f(0.0f, 1.0f, 1.0f, 0.0f)) << "the default record, not enabled";
}

// Objects of queues 1999 and 2000 (150 each) around a callback node of queue 2000.
class ForwardJobSplitTest : public ForwardShaderRenderLoopTest
{
protected:
    // Nodes 0 to 149 get queue 1999 and nodes 150 to 299 queue 2000. The callback node is stored
    // last, at index 300, yet has to run between the two groups, before the objects of its own
    // queue.
    void Fill(std::initializer_list<int32_t> modes)
    {
        SharedMaterialData* material = MakeMaterial(MakeShader(modes));
        for (int32_t i = 0; i < 300; ++i)
            AddNode(material, i < 150 ? 1999 : 2000);
        AddCallbackNodes({2000});
    }
    // Every node's draw in order, batches unrolled, with the callback where it ran.
    static Draws Unrolled(const Draws& draws)
    {
        // Makes logs comparable whatever the batching: "B0-2 FORWARDBASE" becomes the entries for
        // 0, 1 and 2. This relies on a batch holding consecutive node numbers, as it does for the
        // nodes Fill() makes.
        Draws out;
        for (const std::string& draw : draws)
        {
            if (draw[0] != 'B')
            {
                out.push_back(draw);
                continue;
            }
            // In "B0-149 FORWARDBASE" the dash is at 2 and the space at 6, giving "0" and "149".
            // The text from the space on is kept, blank included, so it can be appended to each
            // number.
            const size_t dash = draw.find('-'), space = draw.find(' ');
            const int32_t first = std::stoi(draw.substr(1, dash - 1)), last = std::stoi(draw.substr(dash + 1, space - dash - 1));
            for (int32_t node = first; node <= last; ++node)
                out.push_back(std::to_string(node) + draw.substr(space));
        }
        return out;
    }
};

TEST_F(ForwardJobSplitTest, TheCallbackNodeRunsOnceBetweenItsQueuesHoweverManyJobsDraw)
{
    Fill({kPassTypeForwardBase});
    Draws oneJob;
    // The value 1 has to come first, because its run provides the order that the later runs are
    // compared with.
    for (const int32_t asked : {1, 2, 7})
    {
        gDevice->SetAsyncJobCount(asked);
        Draw(true);
        // At least 128 entries a job: 300 entries make 1, 2 and 3 jobs.
        EXPECT_EQ(gJobs, asked == 7 ? 3 : asked);
        const Draws draws = Unrolled(gDraws);
        // 300 objects and one callback. A callback run once per job would make the log longer.
        ASSERT_EQ(draws.size(), 301u) << asked;
        EXPECT_EQ(draws[150], "C2000") << asked;
        EXPECT_EQ(draws[149], "149 FORWARDBASE") << asked;
        EXPECT_EQ(draws[151], "150 FORWARDBASE") << asked;
        if (asked == 1)
            oneJob = draws;
        EXPECT_EQ(draws, oneJob) << asked;
        // One batch per queue and job: batches split only where a job or a queue ends.
        EXPECT_EQ(gDraws.size(), asked == 1 ? 3u : (asked == 2 ? 4u : 5u)) << asked;
    }
}

TEST_F(ForwardJobSplitTest, AGrabPassMakesTheWholeListDrawInOneJob)
{
    Fill({-1, kPassTypeForwardBase});
    // Asks for as many jobs as the split test does, where the same 300 objects make 3, so the
    // single job here comes from the grab pass.
    gDevice->SetAsyncJobCount(7);
    Draw(true);
    EXPECT_EQ(gJobs, 1);
    const Draws draws = Unrolled(gDraws);
    ASSERT_EQ(draws.size(), 301u);
    EXPECT_EQ(draws[150], "C2000");
}
} // namespace ForwardShaderRenderLoopTests

namespace ForwardShaderRenderLoopTests
{
TEST(ForwardLightsBlocks, PackedBlocksReadBackAndCompareByLightsNotBySH)
{
    // One per-pixel light followed by one per-vertex light. The occlusion strengths run parallel
    // to the lights, so the two arrays keep the same length and the two counts add up to it.
    ForwardLightsBlock base;
    base.mainLight = 0;
    base.pixelLightCount = 1;
    base.vertexLightCount = 1;
    base.lights = {2, 3};
    base.occlusion = {0.5f, 1.0f};
    struct Case
    {
        const char* what;
        void (*change)(ForwardLightsBlock&);
        bool equal;
    };
    // Each change touches one aspect. The "counts" case keeps the total at 2 and the same lights,
    // so only the split differs; the last case shortens both arrays and lowers the vertex count so
    // that the block stays consistent.
    const Case cases[] = {
        {"the same", [](ForwardLightsBlock&) {}, true},
        {"other SH", [](ForwardLightsBlock& b) { b.sh[0].x = 3.0f; }, true},
        {"strength within 1e-6", [](ForwardLightsBlock& b) { b.occlusion[0] += 5e-7f; }, true},
        {"another strength", [](ForwardLightsBlock& b) { b.occlusion[0] = 0.25f; }, false},
        {"another light", [](ForwardLightsBlock& b) { b.lights[1] = 4; }, false},
        {"another main light", [](ForwardLightsBlock& b) { b.mainLight = -1; }, false},
        {"counts", [](ForwardLightsBlock& b) { b.pixelLightCount = 2, b.vertexLightCount = 0; }, false},
        {"last pixel fade", [](ForwardLightsBlock& b) { b.pixelFade = 0.5f; }, false},
        {"last vertex fade", [](ForwardLightsBlock& b) { b.vertexFade = 0.5f; }, false},
        {"one light fewer", [](ForwardLightsBlock& b) { b.lights.pop_back(), b.occlusion.pop_back(), b.vertexLightCount = 0; }, false},
    };
    for (const Case& c : cases)
    {
        ForwardLightsBlock other = base;
        c.change(other);
        dynamic_array<uint8_t> blocks(kMemTempAlloc);
        AppendForwardLightsBlock(base, blocks);
        // Blocks are addressed by byte offset, so the size before the second append is where the
        // second block starts.
        const uint32_t second = static_cast<uint32_t>(blocks.size());
        AppendForwardLightsBlock(other, blocks);
        EXPECT_EQ(ForwardLightsBlocksEqual(blocks, 0, second), c.equal) << c.what;
        ForwardLightsBlock read;
        // Reads the block at a non-zero offset, and checks the SH too, which the comparison above
        // ignores but the storage must keep.
        ASSERT_TRUE(ReadForwardLightsBlock(blocks, second, read)) << c.what;
        EXPECT_EQ(read.lights, other.lights) << c.what;
        EXPECT_EQ(read.occlusion, other.occlusion) << c.what;
        EXPECT_EQ(read.sh[0].x, other.sh[0].x) << c.what;
        EXPECT_EQ(read.mainLight, other.mainLight) << c.what;
    }
    // An offset without a whole block behind it reads nothing.
    dynamic_array<uint8_t> blocks(kMemTempAlloc);
    AppendForwardLightsBlock(base, blocks);
    ForwardLightsBlock read;
    // One byte before the end, exactly at the end, and a value so large that adding 16 or more to
    // it in 32 bits would wrap round to a small offset.
    for (const uint32_t offset : {static_cast<uint32_t>(blocks.size() - 1), static_cast<uint32_t>(blocks.size()), 0xFFFFFFF0u})
    {
        EXPECT_FALSE(ReadForwardLightsBlock(blocks, offset, read)) << offset;
        EXPECT_TRUE(read.lights.empty());
        EXPECT_FALSE(ForwardLightsBlocksEqual(blocks, 0, offset)) << offset;
    }
}
} // namespace ForwardShaderRenderLoopTests
