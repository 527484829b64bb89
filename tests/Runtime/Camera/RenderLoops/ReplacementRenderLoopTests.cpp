// The depth and replacement passes on the null device: which material slots
// each draws with which pass (queue, own or inherited shadow caster,
// "RenderType" matching, an empty tag), the order and batches of the depth
// pass, the split into device jobs, the packed sort key, and the same calls
// and frame through the threaded client as straight on the device.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Graphics/PerDrawLightingState.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoopData.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"

namespace ReplacementRenderLoopTests
{
using Draws = std::vector<std::string>;
Draws gDraws;
// Counts job markers instead of asking the pass how it was split, so a test sees the number of
// jobs that really began.
int32_t gJobs = 0;

// Remembers the mark of the pass applied last (each test pass carries it as
// its depth bias) and counts the passes' jobs.
class PassRecordingDevice : public GfxDeviceNull
{
public:
    void SetRasterState(const CachedRasterState* state) override
    {
        GfxDeviceNull::SetRasterState(state);
        // A null state leaves the old mark in place, so a draw is always labelled with the last
        // real state set before it.
        if (state)
            mark = static_cast<int32_t>(state->desc.depthBias);
    }
    void BeginProfileEvent(const ProfilerMarker* marker) override
    {
        // The markers are told apart by name. Renaming either pass marker would leave gJobs at 0
        // and fail the job count checks.
        const std::string name = marker->GetName();
        if (name == "DepthPass.Job" || name == "ReplacementPass.Job")
            ++gJobs;
    }
    // Stays -1 until a raster state arrives, so a draw made before any pass was applied shows up
    // as "<node>:-1".
    int32_t mark = -1;
};
// Set by PassTest for the length of one test. The draw callbacks have no user data, so they read
// the current mark through it.
PassRecordingDevice* gDevice = nullptr;

// "<node>:<pass mark>".
void RecordDraw(const RenderNode* nodes, uint32_t nodeIndex, uint32_t, int32_t)
{
    // AddNode sets instanceID to the node's index, so the number before the colon is the order in
    // which the test added the node.
    gDraws.push_back(std::to_string(nodes[nodeIndex].instanceID) + ":" + std::to_string(gDevice->mark));
}

// "B<first>-<last>:<pass mark>", "b..." when the batch may not be dynamically batched.
void RecordBatch(RenderNodeQueue& queue, const void* batchData, const void*)
{
    const BatchRendererBatch& batch = *static_cast<const BatchRendererBatch*>(batchData);
    const RenderNode* nodes = queue.GetNodeData();
    const int32_t first = nodes[batch.records[0].NodeIndex()].instanceID;
    // A draw may own several consecutive records, so the last draw starts recordsPerDraw before
    // the end. With 2 records and 1 per draw this is records[1].
    const int32_t last = nodes[batch.records[batch.recordCount - batch.recordsPerDraw].NodeIndex()].instanceID;
    gDraws.push_back((batch.dynamicBatching ? "B" : "b") + std::to_string(first) + "-" + std::to_string(last) + ":" + std::to_string(gDevice->mark));
}

struct PassSpec
{
    // Null leaves the pass without a LightMode tag, as the replacement shaders of these tests do.
    const char* lightMode;
    // Travels as the pass's offset units and comes back as the depth bias of the raster state,
    // where PassRecordingDevice reads it.
    int32_t mark;
};
struct SubShaderSpec
{
    std::vector<std::pair<const char*, const char*>> tags;
    std::vector<PassSpec> passes;
};

// A shader of these sub-shaders (tags) and passes (light mode, mark).
Shader* MakeShader(const char* name, const std::vector<SubShaderSpec>& subShaders)
{
    SerializedShader stored;
    // Supplies the name and the other stored fields; its own sub-shaders are thrown away and
    // rebuilt from the specs.
    MakePlaceholderStoredShader(stored, name, 0);
    stored.m_SubShaders.clear();
    for (const SubShaderSpec& spec : subShaders)
    {
        SerializedShader one;
        // Built with as many passes as the spec lists, so m_Passes[i] below exists for each of
        // them. Only the finished sub-shader is copied out of this temporary shader.
        MakePlaceholderStoredShader(one, name, static_cast<int32_t>(spec.passes.size()));
        SerializedSubShader& subShader = one.m_SubShaders[0];
        for (const auto& [tag, value] : spec.tags)
            subShader.m_Tags.Set(tag, value);
        for (size_t i = 0; i < spec.passes.size(); ++i)
        {
            SerializedPass& pass = subShader.m_Passes[i];
            if (spec.passes[i].lightMode)
                pass.m_State.m_Tags.Set("LightMode", spec.passes[i].lightMode);
            // This is how the mark gets into the pass: 2 is stored as 2.0f, and the device's cast
            // turns it back into 2.
            pass.m_State.offsetUnits.val = static_cast<float>(spec.passes[i].mark);
            pass.progVertex.m_SubPrograms[0].m_Channels.Bind(0, 0);
        }
        stored.m_SubShaders.push_back(subShader);
    }
    return CreateShaderFromStoredForm(stored);
}

class PassTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        gDraws.clear();
        gJobs = 0;
        // Installed as both the real and the current device, so a pass reaches the recorder
        // whichever of the two it asks for.
        gDevice = new PassRecordingDevice();
        SetRealGfxDevice(gDevice);
        SetGfxDevice(gDevice);
        m_Scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
    }
    void TearDown() override
    {
        // The scene goes first, while the materials' shared data and the slots its nodes point to
        // still exist.
        m_Scene->Release();
        for (SharedMaterialData* data : m_Materials)
            data->Release();
        CameraRenderTest::TearDown();
        // Both device pointers go back to the base fixture's device before the recording one is
        // deleted, so neither is left pointing at freed memory.
        SetRealGfxDevice(&device());
        SetGfxDevice(&device());
        delete gDevice;
        gDevice = nullptr;
    }

    SharedMaterialData* MakeMaterial(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        // The reference taken here is the test's own and is dropped in TearDown. AddNode takes
        // another for each slot that uses the material.
        m_Materials.push_back(material->AcquireSharedData());
        return m_Materials.back();
    }
    // One slot of the material at the queue, its bounds' centre at z.
    RenderNode& AddNode(SharedMaterialData* material, int32_t queue = -1, float z = 5.0f)
    {
        material->Retain();
        // Nodes keep a raw pointer to their slot. Allocating each slot separately keeps that
        // address valid when m_Slots grows.
        m_Slots.push_back(std::make_unique<RenderNodeMaterial>(RenderNodeMaterial{material, queue}));
        dynamic_array<RenderNode>& nodes = m_Scene->rendererNodes.GetNodes();
        // The returned reference points into the node array, which may move when it grows, so
        // callers finish with it before the next AddNode.
        RenderNode& node = nodes.emplace_back();
        node.worldAABB = AABB(Vector3f(0.0f, 0.0f, z), Vector3f(1.0f, 1.0f, 1.0f));
        node.materials = m_Slots.back().get();
        node.materialCount = 1;
        // Equals the node's index: the size is read after emplace_back, so the first node gets 0.
        node.instanceID = static_cast<int32_t>(nodes.size() - 1);
        node.drawCallback = &RecordDraw;
        // The used count is kept apart from the array's size and has to follow each node added,
        // since ListOfAllNodes goes by the scene's node count.
        m_Scene->rendererNodes.SetUsedCount(static_cast<uint32_t>(nodes.size()));
        return node;
    }
    // One entry per node, as the render loop lists them.
    dynamic_array<RenderObjectData> ListOfAllNodes() const
    {
        dynamic_array<RenderObjectData> list(kMemTempAlloc);
        for (uint32_t i = 0; i < m_Scene->rendererNodes.GetNodeCount(); ++i)
        {
            // Zeroes the fields that are not set below, so an entry carries nothing but its node
            // and distance.
            RenderObjectData entry = {};
            entry.nodeIndex = i;
            // Falls as the index rises (0, -1, -2, ...), which gives the entries distinct
            // distances.
            entry.sortDistance = -static_cast<float>(i);
            list.push_back(entry);
        }
        return list;
    }
    static Draws Sorted(Draws draws)
    {
        // Used where a test asks what was drawn and not in which order. It compares text, so
        // "10:2" comes before "2:2", but equal draws still end up side by side.
        std::sort(draws.begin(), draws.end());
        return draws;
    }

    SharedRendererScene* m_Scene = nullptr;
    std::vector<SharedMaterialData*> m_Materials;
    std::vector<std::unique_ptr<RenderNodeMaterial>> m_Slots;
};

// Nodes are numbered in the order they are added: 0 to 2 use the caster at different queues, 3 has
// no caster, 4 inherits one, 5 is transparent, 6 carries the two flag bits and 7 forbids shadow
// casting. The marks 1 to 9 differ, so a wrong pass shows as a wrong number after the colon.
TEST_F(PassTest, TheDepthPassDrawsOpaqueSlotsWithTheirOwnOrInheritedShadowCaster)
{
    Shader* caster = MakeShader("Caster", {{{}, {{"ForwardBase", 1}, {"ShadowCaster", 2}}}});
    Shader* noCaster = MakeShader("NoCaster", {{{}, {{"ForwardBase", 3}}}});
    // The second sub-shader stands for a fallback's: the first inherits its caster.
    Shader* inherits = MakeShader("Inherits", {{{}, {{"ForwardBase", 4}}}, {{}, {{"ShadowCaster", 5}}}});
    Shader* transparent = MakeShader("Transparent", {{{{"Queue", "Transparent"}}, {{"ShadowCaster", 6}}}});
    // The second sub-shader does have a caster, mark 8. Its absence from the results shows that a
    // forced-off sub-shader does not fall through to a later one.
    Shader* forcedOff = MakeShader("ForcedOff", {{{{"ForceNoShadowCasting", "True"}}, {{"ShadowCaster", 7}}}, {{}, {{"ShadowCaster", 8}}}});
    AddNode(MakeMaterial(caster), -1);
    // 2500 is the last queue that still counts as opaque here; the next node, at 2501, is the
    // first one left out.
    AddNode(MakeMaterial(caster), 2500);
    AddNode(MakeMaterial(caster), 2501);
    AddNode(MakeMaterial(noCaster));
    AddNode(MakeMaterial(inherits));
    AddNode(MakeMaterial(transparent));
    // The flags are set through the returned reference at once, before another node is added.
    AddNode(MakeMaterial(caster)).rendererData.flags |= (1u << 6) | (1u << 7);
    AddNode(MakeMaterial(forcedOff));
    // The vector's slot is looked up by name, so the test does not depend on the order of the
    // built-in parameters.
    const int32_t bias = [] {
        int32_t index = 0;
        GetBuiltinVectorIndex("quarn_LightShadowBias", index);
        return index;
    }();

    // Starts from a value other than zero; otherwise the check after the pass would hold even if
    // the pass never wrote the bias.
    gDevice->GetBuiltinParamsForWrite().vectors[bias] = Vector4f(3.0f, 3.0f, 3.0f, 3.0f);
    RenderDepthPassForScene(*m_Scene, ReplacementShaderContext{}, false, m_Context);
    EXPECT_EQ(Sorted(gDraws), (Draws{"0:2", "1:2", "4:5"})) << "queue above 2500, no caster, shadows only and forced off are not drawn";
    EXPECT_EQ(gDevice->GetBuiltinParams().vectors[bias], Vector4f(0.0f, 0.0f, 0.0f, 0.0f)) << "casters draw without bias";
    EXPECT_EQ(gJobs, 1);
    EXPECT_FALSE(m_Context.keywords.IsEnabled(5)) << "the caster keywords are the jobs' own: \"SHADOWS_DEPTH\" stays off for the caller";

    // A list keeps its own entries: the render loop never lists shadows-only renderers.
    gDraws.clear();
    // The same nodes give one more draw, "6:2": the filter on the two flag bits belongs to the
    // scene variant, while a list is taken as given.
    RenderDepthPassForList(ListOfAllNodes(), *m_Scene, ReplacementShaderContext{}, false, m_Context);
    EXPECT_EQ(Sorted(gDraws), (Draws{"0:2", "1:2", "4:5", "6:2"}));

    // A replacement shader draws its own caster for every opaque slot.
    gDraws.clear();
    Shader* replacement = MakeShader("Replacement", {{{}, {{"ShadowCaster", 9}}}});
    RenderDepthPassForScene(*m_Scene, ReplacementShaderContext{replacement, 0}, false, m_Context);
    // Nodes 3 and 7 appear now, because the caster comes from the replacement and their own
    // shaders no longer matter for it. Nodes 2 and 5 are still out by queue, and 6 by its flags.
    EXPECT_EQ(Sorted(gDraws), (Draws{"0:9", "1:9", "3:9", "4:9", "7:9"}));

    gDraws.clear();
    // Reset because the three passes above have already counted jobs.
    gJobs = 0;
    RenderDepthPassForList(dynamic_array<RenderObjectData>(kMemTempAlloc), *m_Scene, ReplacementShaderContext{}, false, m_Context);
    EXPECT_TRUE(gDraws.empty());
    EXPECT_EQ(gJobs, 0) << "an empty list makes no pass";
}

// The replacement has two passes for "Opaque" (10 and 11) and one for "TransparentCutout" (12), so
// a draw's mark tells both which sub-shader matched and which of its passes ran.
TEST_F(PassTest, TheReplacementPassMatchesRenderTypeAndDrawsEveryPassOfTheSubShader)
{
    Shader* replacement =
        MakeShader("DepthNormals", {{{{"RenderType", "Opaque"}}, {{nullptr, 10}, {nullptr, 11}}}, {{{"RenderType", "TransparentCutout"}}, {{nullptr, 12}}}});
    Shader* opaque = MakeShader("Opaque", {{{{"RenderType", "Opaque"}}, {{"ForwardBase", 1}}}});
    Shader* cutout = MakeShader("Cutout", {{{{"RenderType", "TransparentCutout"}}, {{"ForwardBase", 1}}}});
    // Used by nodes 2 and 3. Node 2 has no RenderType from anywhere and is therefore left out of
    // the tagged cases.
    Shader* untagged = MakeShader("Untagged", {{{}, {{"ForwardBase", 1}}}});
    Shader* unmatched = MakeShader("Unmatched", {{{{"RenderType", "Transparent"}}, {{"ForwardBase", 1}}}});
    AddNode(MakeMaterial(opaque));
    AddNode(MakeMaterial(cutout));
    AddNode(MakeMaterial(untagged));
    AddNode(MakeMaterial(untagged));
    // A tag on the material's data wins over the shader's. Node 3 now matches "TransparentCutout"
    // and draws with mark 12, while node 2 is unaffected because each MakeMaterial call makes its
    // own material.
    m_Materials.back()->SetTag(ShaderTags::TagNameToId("RenderType"), ShaderTags::TagNameToId("TransparentCutout"));
    AddNode(MakeMaterial(unmatched));
    // Queue 3000 would keep this node out of the depth pass. The replacement pass has no such
    // limit, so "5:10" and "5:11" are expected.
    AddNode(MakeMaterial(opaque), 3000);

    const struct
    {
        const char* what;
        const char* tag;
        bool list;
        Draws draws;
    } cases[] = {
        {"RenderType over the scene", "RenderType", false, {"0:10", "0:11", "1:12", "3:12", "5:10", "5:11"}},
        {"RenderType over a list", "RenderType", true, {"0:10", "0:11", "1:12", "3:12", "5:10", "5:11"}},
        {"an empty tag: the first sub-shader for all", "", false,
         {"0:10", "0:11", "1:10", "1:11", "2:10", "2:11", "3:10", "3:11", "4:10", "4:11", "5:10", "5:11"}},
    };
    for (const auto& c : cases)
    {
        gDraws.clear();
        if (c.list)
            RenderReplacementPassForList(ListOfAllNodes(), *m_Scene, replacement, c.tag, m_Context);
        else
            RenderReplacementPassForScene(*m_Scene, replacement, c.tag, m_Context);
        EXPECT_EQ(Sorted(gDraws), c.draws) << c.what;
        // Checks the unsorted draws, since sorting would hide the order of the passes.
        for (size_t i = 0; i + 1 < gDraws.size(); ++i)
        {
            // Of the marks 10, 11 and 12 only 10 ends in '0', so this finds the first pass of the
            // two-pass sub-shader. After "0:10" the next draw has to be "0:11": the same node,
            // with nothing in between.
            if (gDraws[i].back() == '0')
            {
                EXPECT_EQ(gDraws[i + 1], gDraws[i].substr(0, gDraws[i].size() - 1) + "1") << c.what << ": a sub-shader's passes in order";
            }
        }
    }
    gDraws.clear();
    RenderReplacementPassForScene(*m_Scene, nullptr, "RenderType", m_Context);
    EXPECT_TRUE(gDraws.empty()) << "no replacement shader, nothing to draw";
}

// The nodes lie at z 50, 1, 5 and 6, so near to far is 1, 2, 3, 0. Nodes 1 and 2 share a batch,
// node 3 is cut off by its mirrored transform, and node 0 cannot go back to the batch before it.
TEST_F(PassTest, DepthEntriesDrawNearToFarAndBatchUntilTheDrawFlagsChange)
{
    SharedMaterialData* material = MakeMaterial(MakeShader("Caster", {{{}, {{"ShadowCaster", 2}}}}));
    for (const float z : {50.0f, 1.0f, 5.0f, 6.0f})
    {
        RenderNode& node = AddNode(material, -1, z);
        // The node has both callbacks. A run of two reaches RecordBatch and gets a letter, while a
        // run of one goes through RecordDraw, which is why "3:2" and "0:2" have none.
        node.batchDrawCallback = &RecordBatch;
        node.nodeFlags = kBatchNodeMayDynamicBatch;
    }
    // Mirrored: its winding differs, so it cannot join the batch before it.
    m_Scene->rendererNodes.GetNodes()[3].transformType = kTransformOddNegativeScale;
    // Dynamic batching depends on the build settings, so they have to exist before the first pass
    // can report "B".
    SetManagerAtIndex(kManagerBuildSettings, NewRegisteredObject<BuildSettings>());
    RenderDepthPassForScene(*m_Scene, ReplacementShaderContext{}, false, m_Context);
    EXPECT_EQ(gDraws, (Draws{"B1-2:2", "3:2", "0:2"}));

    // Dynamic batching forbidden by the caller, or off in the build settings.
    gDraws.clear();
    // The flag changes how the batch is marked and not how entries are grouped: nodes 1 and 2
    // still arrive together, now as "b1-2:2".
    RenderDepthPassForScene(*m_Scene, ReplacementShaderContext{}, true, m_Context);
    SetManagerAtIndex(kManagerBuildSettings, nullptr);
    RenderDepthPassForScene(*m_Scene, ReplacementShaderContext{}, false, m_Context);
    // gDraws is not cleared between the two passes, so the list holds the same three draws twice,
    // once for each reason.
    EXPECT_EQ(gDraws, (Draws{"b1-2:2", "3:2", "0:2", "b1-2:2", "3:2", "0:2"}));
}

// 1000 entries allow at most 1 + 1000 / 256 = 4 jobs, so asking for 7 gives 4, and smaller
// requests are met exactly. However the work is split, no entry may be lost or repeated at a job
// boundary.
TEST_F(PassTest, AThousandEntriesDrawInAtMostFourJobsEachExactlyOnce)
{
    Shader* shader = MakeShader("Caster", {{{}, {{"ShadowCaster", 2}}}});
    SharedMaterialData* material = MakeMaterial(shader);
    for (int32_t i = 0; i < 1000; ++i)
        AddNode(material, -1, static_cast<float>(i));
    for (const bool depth : {true, false})
    {
        for (const int32_t asked : {7, 4, 2, 1})
        {
            gDevice->SetAsyncJobCount(asked);
            gDraws.clear();
            gJobs = 0;
            // The shader's single pass serves both runs: the depth pass takes it as the caster,
            // and the replacement pass takes it through the empty tag. Either way a node makes one
            // draw.
            if (depth)
                RenderDepthPassForScene(*m_Scene, ReplacementShaderContext{}, false, m_Context);
            else
                RenderReplacementPassForScene(*m_Scene, shader, "", m_Context);
            EXPECT_EQ(gJobs, std::min(asked, 4)) << depth << " " << asked;
            ASSERT_EQ(gDraws.size(), 1000u) << depth << " " << asked;
            const Draws sorted = Sorted(gDraws);
            // Sorting puts equal entries next to each other. Together with the size of 1000 this
            // proves that every node was drawn once.
            EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "no node drawn twice";
        }
    }
}

// The expected count is the smaller of the device's number and 1 + entries / 256, and never below
// 1. So 255 entries give 1 job and 256 give 2, while a device count of 0 or -2 still gives 1. The
// largest entry count checks that the sum does not overflow before the cap of 1000 applies.
TEST(ReplacementRenderLoopJobs, TheJobCountIsTheDevicesCappedByAJobPer256Entries)
{
    const struct
    {
        int32_t device;
        uint32_t entries;
        int32_t jobs;
    } cases[] = {{7, 1000, 4}, {3, 1000, 3}, {7, 255, 1}, {7, 256, 2}, {7, 0, 1}, {0, 5000, 1}, {-2, 10, 1}, {1000, 0xFFFFFFFFu, 1000}};
    for (const auto& c : cases)
        EXPECT_EQ(GetDepthOrReplacementJobCount(c.device, c.entries), c.jobs) << c.device << " " << c.entries;
}

// From bit 0 up, the rows show 16 bits of mesh key, 8 of sub-mesh, 8 of the material id shifted
// right by one, the top 10 bits of the distance's float pattern, 14 of batch and 8 of sub-shader.
// In the first row material 0x2F4 gives 0x17A, cut to 0x7A, and 1.0f (0x3F800000) shifted right by
// 22 gives 0xFE. Higher fields decide first, so the sub-shader groups entries before anything else
// does.
TEST(ReplacementRenderLoopKeys, TheSortKeyPacksBatchSubMeshMaterialDistanceAndSubShader)
{
    const struct
    {
        const char* what;
        int32_t meshKey;
        uint16_t firstSubMesh, subMeshCount;
        // Signed: -3 shifted right by one is -2, whose low 8 bits are 0xFE. Without the cut to 8
        // bits the sign would spill into the distance field.
        int32_t material;
        // Goes in as raw float bits, so a negative value has its top bit set and sorts after the
        // positive ones: -2.0f gives 0x300, 1.0f gives 0x0FE.
        float distance;
        int32_t subShader;
        uint64_t key;
    } cases[] = {
        {"not statically batched: bits 42-55 all ones", 0x12345, 0x1A3, 0, 0x2F4, 1.0f, 3, 0x03FFFCFE7AA32345ull},
        {"statically batched: the batch's low 14 bits", 0x12345, 0x1A3, 2, 0x2F4, 1.0f, 3, 0x038D14FE7AA32345ull},
        {"a negative material id and distance", 7, 0, 0, -3, -2.0f, 0, 0x00FFFF00FE000007ull},
        {"zero values, a sub-shader beyond 8 bits", 0, 0, 0, 0, 0.0f, 0x1FF, 0xFFFFFC0000000000ull},
        {"every field full", -1, 0xFFFF, 1, 2, INFINITY, -1, 0xFFFFFDFE01FFFFFFull},
    };
    for (const auto& c : cases)
    {
        RenderNode node;
        node.meshKey = c.meshKey;
        node.rendererData.staticBatchFirstSubMesh = c.firstSubMesh;
        // A count other than zero is what marks the node as statically batched. With 0 the batch
        // field is all ones, which puts such nodes after the batched ones of the same sub-shader.
        node.rendererData.staticBatchSubMeshCount = c.subMeshCount;
        EXPECT_EQ(MakeDepthOrReplacementSortKey(node, c.material, c.distance, c.subShader), c.key) << c.what;
    }

    // Depth entries: key, then slot. Replacement entries: sorting key (unsigned), key, canvas sub-order descending.
    EXPECT_TRUE(DepthPassEntryLess({1, 0, 0, nullptr, 5}, {2, 0, 0, nullptr, 0}));
    // Equal keys fall back to the slot, which gives entries a fixed order even under a sort that
    // is not stable.
    EXPECT_TRUE(DepthPassEntryLess({2, 0, 0, nullptr, 0}, {2, 0, 0, nullptr, 1}));
    // An entry must not come before itself; std::sort needs this strict ordering.
    EXPECT_FALSE(DepthPassEntryLess({2, 0, 0, nullptr, 1}, {2, 0, 0, nullptr, 1}));
    // Key 9 and sorting key 1 are the baseline that the three checks below vary one field at a
    // time.
    const ReplacementPassEntry low{9, 0, 0, nullptr, 0, 1, 0, 0};
    const ReplacementPassEntry negative{1, 0, 0, nullptr, 0, -1, 0, 0};
    // Compared as unsigned, -1 becomes 0xFFFFFFFF and comes after 1. The smaller key of the
    // negative entry (1 against 9) does not help it, because the sorting key is compared first.
    EXPECT_TRUE(ReplacementPassEntryLess(low, negative)) << "negative sorting keys sort last";
    EXPECT_TRUE(ReplacementPassEntryLess({1, 0, 0, nullptr, 0, 1, 0, 0}, low));
    EXPECT_TRUE(ReplacementPassEntryLess({9, 0, 0, nullptr, 0, 1, 0, 3}, low)) << "a higher canvas sub-order first";
}

// Each node draws its own vertex count on the current device, as renderer
// nodes do (in a job on the render thread, the real device).
void DrawThreadedTestNode(const RenderNode*, uint32_t nodeIndex, uint32_t, int32_t)
{
    // Nodes 0, 1 and 2 draw 3, 6 and 9 vertices, so a logged call shows which node made it, and a
    // changed order or a missing node changes the log.
    GetGfxDevice().DrawNullGeometry(kPrimitiveTriangles, int32_t(3 * (nodeIndex + 1)), 1);
}

class PassThreadedTest : public CameraRenderTest
{
protected:
    void TearDown() override
    {
        // The devices of a run are local to the test body and are gone by now, so both pointers
        // are put back before the base fixture uses a device.
        SetRealGfxDevice(&device());
        SetGfxDevice(&device());
        CameraRenderTest::TearDown();
    }

    // Three nodes through both passes, rendered and presented twice; the
    // real device keeps the calls of the second frame (the first makes the
    // programs, which the render thread does whenever it waits). The shaders
    // live on the device of the run, so that their programs are made and
    // destroyed there.
    void RenderPasses(GfxDevice& device, GfxDeviceNull& real)
    {
        // In the direct run both arguments are the same device. In the threaded run the current
        // device is the client, and the real one receives the calls.
        SetRealGfxDevice(&real);
        SetGfxDevice(&device);
        Shader* shader = MakeShader("Caster", {{{{"RenderType", "Opaque"}}, {{"ForwardBase", 1}, {"ShadowCaster", 2}}}});
        Shader* replacement = MakeShader("DepthNormals", {{{{"RenderType", "Opaque"}}, {{nullptr, 3}}}});
        Material* material = Material::CreateMaterial(shader, 0);
        SharedMaterialData* data = material->AcquireSharedData();
        SharedRendererScene* scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
        for (int32_t i = 0; i < 3; ++i)
        {
            // Allocated as an array of one because m_Slots owns arrays, whose deleter uses
            // delete[].
            m_Slots.emplace_back(new RenderNodeMaterial[1]);
            data->Retain();
            m_Slots.back()[0] = RenderNodeMaterial{data, -1};
            RenderNode& node = scene->rendererNodes.GetNodes().emplace_back();
            // Depths 5, 6 and 7 keep the nodes apart in the sort, so both runs have the same order
            // to reproduce.
            node.worldAABB = AABB(Vector3f(0.0f, 0.0f, 5.0f + float(i)), Vector3f(1.0f, 1.0f, 1.0f));
            node.materials = m_Slots.back().get();
            node.materialCount = 1;
            node.drawCallback = &DrawThreadedTestNode;
        }
        ShaderPassContext context;
        for (int frame = 0; frame < 2; ++frame)
        {
            if (frame == 1)
            {
                // Waits for the first frame before clearing the log. Calls still on their way to
                // the real device would otherwise land in the second frame's part.
                device.FinishRendering();
                real.ClearLoggedCalls();
            }
            RenderDepthPassForScene(*scene, ReplacementShaderContext{}, false, context);
            RenderReplacementPassForScene(*scene, replacement, "RenderType", context);
            device.PresentFrame();
        }
        // Taken down from user to used: the scene, then the test's reference to the material data,
        // the material, and last the shaders.
        scene->Release();
        data->Release();
        DestroySingleObject(material);
        DestroySingleObject(shader);
        DestroySingleObject(replacement);
        // Waits once more, so the destruction is in the real device's log and finished before the
        // caller reads it or drops the device.
        device.FinishRendering();
    }

    // Owns the slots the nodes point to. As a fixture member it outlives the scene, which
    // RenderPasses releases before it returns.
    std::vector<std::unique_ptr<RenderNodeMaterial[]>> m_Slots;
};

TEST_F(PassThreadedTest, TheThreadedClientGivesTheDirectRunsCallsAndFrameHash)
{
    GfxDeviceNull direct;
    direct.SetLogging(true);
    RenderPasses(direct, direct);
    // The lines are copied out, so the expectation no longer depends on the direct device's log.
    const std::vector<std::string> expected = GfxClientTestLines(direct);
    size_t draws = 0;
    // rfind with position 0 matches only at the start of the line. Three nodes in two passes give
    // 6 draws, which also guards against two empty logs comparing as equal.
    for (const std::string& line : expected)
        draws += line.rfind("DrawNullGeometry", 0) == 0 ? 1 : 0;
    ASSERT_EQ(draws, 6u) << "every node drew in both passes";

    GfxClientTestRun run(kGfxThreadingModeThreaded);
    ASSERT_TRUE(run.started);
    RenderPasses(*run.client, run.real);
    // The client is destroyed before the log is read, so nothing can still be sending calls to the
    // real device during the comparison.
    run.client.reset();
    EXPECT_EQ(GfxClientTestLines(run.real), expected);
    EXPECT_EQ(run.real.GetLastFrameHash(), direct.GetLastFrameHash());
}
} // namespace ReplacementRenderLoopTests
