// The depth and replacement passes on the calling thread: the pass record
// with one entry per drawable material slot, the sort of the entries as a
// job, and their split into device jobs.
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/PerDrawLightingState.h"
#include "Runtime/Camera/RenderLoops/ForwardPassEntrySort.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoopData.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// Both cast-shadows bits: the renderer casts shadows and is not drawn.
constexpr uint32_t kPassShadowsOnlyBits = (1u << 6) | (1u << 7);
constexpr uint32_t kEntriesPerJob = 256;
// Scratch pointer arrays this long or longer go to temp memory.
constexpr int32_t kStackScratchCount = 250;

// One material slot a pass may draw, from a list entry or a scene node.
struct PassObject
{
    // Index into scene.rendererNodes. Both walks below pass indices under the node count, so the
    // callbacks use it without a check of their own.
    uint32_t nodeIndex;
    int32_t slot;
    // The list's stored sort distance or, in a scene walk, the node's camera-space z. It serves
    // the sort key alone.
    float distance;
    int32_t sortingKey;
    uint32_t sortingWord;
};

// Visits in list order and computes no depth: the distance and sorting values come from the list
// as they were stored there.
template <class Visit>
void ForEachListObject(const dynamic_array<RenderObjectData>& list, uint32_t nodeCount, Visit visit)
{
    for (const RenderObjectData& object : list)
    {
        // The slot is materialIndex without its lowest bit, so 6 and 7 both name slot 3. An index
        // at or past nodeCount is dropped here because the callbacks index the node array
        // directly.
        if (object.nodeIndex < nodeCount)
            visit(PassObject{object.nodeIndex, object.materialIndex >> 1, object.sortDistance, object.sortingKey, object.sortingWord});
    }
}

// Every material slot of every renderer node that is drawn (not shadows
// only), at the camera-space depth of its bounds' centre.
template <class Visit>
void ForEachSceneObject(const RenderNodeQueue& queue, const Matrix4x4f& worldToCamera, Visit visit)
{
    const RenderNode* nodes = queue.GetNodeData();
    const uint32_t count = static_cast<uint32_t>(queue.GetNodeCount());
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderNode& node = nodes[i];
        // The test asks for both bits, so a node with just one of them set is still drawn; a plain
        // non-zero test would lose it.
        if (node.nodeKind != kRenderNodeKindRenderer || (node.rendererData.flags & kPassShadowsOnlyBits) == kPassShadowsOnlyBits)
            continue;
        // Computed once per node, as all its slots share the bounds and so the depth.
        const float depth = worldToCamera.MultiplyPoint3(node.worldAABB.m_Center).z;
        for (int32_t slot = 0; slot < node.materialCount; ++slot)
            visit(PassObject{i, slot, depth, node.rendererData.sortingKey, node.rendererData.sortingGroup});
    }
}

// The slot's own queue, else its shader's.
int32_t SlotRenderQueue(const RenderNodeMaterial& slot)
{
    // Zero counts as a queue set on the slot; a negative value hands the choice to the shader.
    if (slot.customRenderQueue >= 0)
        return slot.customRenderQueue;
    // A slot without data, shader or parsed form is classed by the default queue.
    const RuntimeShader* form = slot.data && slot.data->shader ? slot.data->shader->GetParsedForm() : nullptr;
    return form ? form->renderQueue : RuntimeShader::kDefaultRenderQueue;
}

// Opaque slots whose shader (the replacement, else the material's) has a
// shadow-caster pass, own or inherited, in the chosen sub-shader.
void AppendDepthEntry(DepthPass& pass, const RenderNode& node, const PassObject& object, const ReplacementShaderContext& replacement)
{
    // The null test has to come before the queue test: GetPassSlotMaterial gives data only when
    // the materials array exists and the slot is in range, and the direct
    // node.materials[object.slot] relies on that.
    const SharedMaterialData* material = GetPassSlotMaterial(node, object.slot);
    if (!material || SlotRenderQueue(node.materials[object.slot]) > kLastOpaqueRenderQueue)
        return;
    // A negative index means that no sub-shader fits this material, and the slot then gets no
    // entry.
    const int32_t subShader = SelectSubShaderForMaterial(material->shader, replacement, *material);
    if (subShader < 0)
        return;
    // Drawing only reads the shader; the pass calls take it as they find it.
    Shader* shader = replacement.shader ? const_cast<Shader*>(replacement.shader) : material->shader;
    // The pass index is not kept: the lookup decides whether the entry exists, and the draw job
    // repeats it from the entry's shader and sub-shader.
    int32_t passIndex = 0;
    if (!shader || !shader->GetShadowCasterPassToUse(subShader, passIndex))
        return;
    const uint64_t key = MakeDepthOrReplacementSortKey(node, material->ownerMaterialID, object.distance, subShader);
    pass.entries.push_back(DepthPassEntry{key, object.nodeIndex, subShader, shader, object.slot});
}

// Unlike a depth entry this has no render queue limit, so slots past the last opaque queue take
// part too. The stored shader is the replacement, which both callers test for null before they
// create a pass.
void AppendReplacementEntry(ReplacementPass& pass, const RenderNode& node, const PassObject& object, const ReplacementShaderContext& replacement)
{
    const SharedMaterialData* material = GetPassSlotMaterial(node, object.slot);
    if (!material)
        return;
    const int32_t subShader = SelectSubShaderForMaterial(material->shader, replacement, *material);
    if (subShader < 0)
        return;
    const uint64_t key = MakeDepthOrReplacementSortKey(node, material->ownerMaterialID, object.distance, subShader);
    pass.entries.push_back(ReplacementPassEntry{key, object.nodeIndex, subShader, const_cast<Shader*>(replacement.shader), object.slot,
                                                object.sortingKey, object.sortingWord, node.canvasSubOrder});
}

// The view of the render manager's current camera; without one, the device's.
Matrix4x4f CurrentWorldToCamera(GfxDevice& device)
{
    Camera* camera = GetRenderManager().GetCurrentCamera();
    return camera ? camera->GetWorldToCameraMatrix() : device.GetViewMatrix();
}

bool BuildSettingsDynamicBatching()
{
    const BuildSettings* settings = GetBuildSettingsPtr();
    return settings && settings->GetEnableDynamicBatching();
}

// Runs as the job behind pass.sortFence. Until that fence is passed the entries belong to the
// sort: the calling thread reads just their count, and the draw jobs get the fence through
// ExecuteAsync.
void SortDepthPassEntries(void* userData)
{
    DepthPass& pass = *static_cast<DepthPass*>(userData);
    IntroSortForwardEntries(pass.entries.begin(), pass.entries.end(), &DepthPassEntryLess);
}

void SortReplacementPassEntries(void* userData)
{
    ReplacementPass& pass = *static_cast<ReplacementPass*>(userData);
    IntroSortForwardEntries(pass.entries.begin(), pass.entries.end(), &ReplacementPassEntryLess);
}

// Sorts the entries in a job, hands them to the device's jobs in equal
// ranges (the last one takes the rest) and gives the creator's references
// on the scratches and the pass away, also when a draw throws.
template <class Pass>
void RunPass(Pass& pass, JobFunc sort, GfxAsyncCommandCallback job, const ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    // Declared ahead of the scratch releaser and therefore destroyed after it, so the scratches
    // are let go before the pass. The early returns below depend on it as well.
    struct PassHandOver
    {
        GfxDevice& device;
        Pass& pass;
        ~PassHandOver() { device.ReleaseAsyncCommandArg(&pass); }
    } handOver{device, pass};

    // Scheduled first because the device is given this fence already when it is asked for a job
    // count.
    ScheduleJob(pass.sortFence, sort, &pass);
    // The size can be read while the sort runs, since sorting moves entries but leaves their
    // number alone.
    const uint32_t count = static_cast<uint32_t>(pass.entries.size());
    // The result is at least one, so the division below has no zero divisor. A pass without
    // entries still runs one job, with an empty range.
    const int32_t jobs = GetDepthOrReplacementJobCount(device.GetAsyncJobCount(count, pass.sortFence), count);
    DepthOrReplacementPassScratch* onStack[kStackScratchCount];
    DepthOrReplacementPassScratch** scratches = onStack;
    if (jobs >= kStackScratchCount)
    {
        scratches = static_cast<DepthOrReplacementPassScratch**>(AllocateMemory(sizeof(DepthOrReplacementPassScratch*) * size_t(jobs),
                                                                               alignof(DepthOrReplacementPassScratch*), kMemTempJobAlloc, 0, __FILE__,
                                                                               __LINE__));
        if (!scratches)
        {
            // The sort may still be moving entries, and returning drops the creator's reference on
            // the pass, so the wait comes first.
            SyncFence(pass.sortFence);
            return;
        }
    }
    struct ScratchReleaser
    {
        DepthOrReplacementPassScratch** scratches;
        DepthOrReplacementPassScratch** onStack;
        // Counts the scratches made so far; if creation stops halfway, the destructor releases
        // just those and leaves the unset pointers alone.
        int32_t created = 0;
        ~ScratchReleaser()
        {
            for (int32_t k = 0; k < created; ++k)
                scratches[k]->Release();
            if (scratches != onStack)
                FreeMemory(scratches, kMemTempJobAlloc);
        }
    } releaser{scratches, onStack};
    // With 1000 entries and a device that asks for 3 jobs, the entries would allow 1000 / 256 + 1
    // = 4, so 3 run. perJob is 333: the ranges start at 0, 333 and 666, and the last one takes
    // 334.
    const int32_t perJob = static_cast<int32_t>(count / uint32_t(jobs));
    for (int32_t k = 0; k < jobs; ++k)
    {
        // The constructor copies the caller's pass context into the scratch, so keywords switched
        // by one job stay in that job's own copy.
        DepthOrReplacementPassScratch* scratch =
            NewThreadShared<DepthOrReplacementPassScratch>(kMemTempJobAlloc, __FILE__, __LINE__, passContext);
        if (!scratch)
            break;
        scratch->firstEntry = k * perJob;
        scratch->entryCount = k == jobs - 1 ? static_cast<int32_t>(count) - k * perJob : perJob;
        scratches[releaser.created++] = scratch;
    }
    if (releaser.created < jobs)
    {
        // Without every scratch some entries would stay undrawn: none draws.
        SyncFence(pass.sortFence);
        return;
    }
    // The cast retypes the array without adjusting the pointers in it, so ArgScratch has to stay
    // at the start of the scratch object; another base class placed in front of it would break
    // this.
    device.ExecuteAsync(jobs, job, reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(scratches), &pass, pass.sortFence);
}

// Returns the pass with the creator's reference, which RunPass later gives away, or null without a
// device or memory. reserve is only a first size: in a scene walk, nodes with several slots can
// add more entries than there are nodes.
template <class Pass>
Pass* NewPass(SharedRendererScene& scene, size_t reserve)
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    Pass* pass = NewThreadShared<Pass>(kMemTempJobAlloc, __FILE__, __LINE__, scene);
    if (!pass)
        return nullptr;
    // Taken on the calling thread and stored, so that the scene walk's depths and the jobs'
    // drawing use the same view.
    pass->worldToCamera = CurrentWorldToCamera(GetGfxDevice());
    pass->entries.reserve(reserve);
    return pass;
}

DepthPass* NewDepthPass(SharedRendererScene& scene, size_t reserve, bool forbidDynamicBatching)
{
    DepthPass* pass = NewPass<DepthPass>(scene, reserve);
    if (!pass)
        return nullptr;
    const QualitySettings* quality = GetQualitySettings();
    // Stored in the pass so that the jobs read it there and need no access to the quality
    // settings.
    pass->shadowProjection = quality ? quality->GetCurrent().shadowProjection : GetFallbackQualityLevel().shadowProjection;
    pass->dynamicBatching = BuildSettingsDynamicBatching() && !forbidDynamicBatching ? 1 : 0;
    return pass;
}

ReplacementPass* NewReplacementPass(SharedRendererScene& scene, size_t reserve)
{
    ReplacementPass* pass = NewPass<ReplacementPass>(scene, reserve);
    if (pass)
        pass->dynamicBatching = BuildSettingsDynamicBatching() ? 1 : 0;
    return pass;
}
} // namespace

uint64_t MakeDepthOrReplacementSortKey(const RenderNode& node, int32_t materialInstanceID, float distance, int32_t subShader)
{
    // The float's bits are copied as they are. 1.0 gives 0x3F800000, whose top ten bits are 254;
    // 1.5 gives 255 and 2.0 gives 256, so distances from 1.0 up to 1.5 tie. A negative distance
    // has the sign bit set and sorts after the positive ones: -1.0 gives 766 and -2.0 gives 768,
    // still ordered by magnitude.
    uint32_t distanceBits;
    std::memcpy(&distanceBits, &distance, sizeof(distanceBits));
    const uint32_t batch = static_cast<uint32_t>(node.meshKey);
    const bool staticBatched = node.rendererData.staticBatchSubMeshCount != 0;
    // Equal keys don't prove equal materials, since the field keeps eight bits: ids 10 and 522
    // both end as 5. Outside a static batch the 14-bit field is 0x3FFF, which puts such nodes
    // behind the static batches of the same sub-shader.
    return uint64_t(batch & 0xFFFFu) | (uint64_t(node.rendererData.staticBatchFirstSubMesh & 0xFFu) << 16) |
           (uint64_t((static_cast<uint32_t>(materialInstanceID) >> 1) & 0xFFu) << 24) | (uint64_t(distanceBits >> 22) << 32) |
           (uint64_t(staticBatched ? batch & 0x3FFFu : 0x3FFFu) << 42) | (uint64_t(static_cast<uint32_t>(subShader) & 0xFFu) << 56);
}

const SharedMaterialData* GetPassSlotMaterial(const RenderNode& node, int32_t slot)
{
    return node.materials && slot >= 0 && slot < node.materialCount ? node.materials[slot].data : nullptr;
}

bool DepthPassEntryLess(const DepthPassEntry& a, const DepthPassEntry& b)
{
    if (a.key != b.key)
        return a.key < b.key;
    return a.materialSlot < b.materialSlot;
}

// Sorting keys decide before the packed key, even across sub-shaders. Compared as unsigned, -1
// becomes 0xFFFFFFFF and comes last. Among entries equal in both, canvas sub-order 5 draws before
// 2.
bool ReplacementPassEntryLess(const ReplacementPassEntry& a, const ReplacementPassEntry& b)
{
    if (a.sortingKey != b.sortingKey)
        return static_cast<uint32_t>(a.sortingKey) < static_cast<uint32_t>(b.sortingKey);
    if (a.key != b.key)
        return a.key < b.key;
    return a.canvasSubOrder > b.canvasSubOrder;
}

int32_t GetDepthOrReplacementJobCount(int32_t deviceJobs, uint32_t entryCount)
{
    // 255 entries allow one job, 256 allow two and 600 allow three; a device that asks for 8 jobs
    // with 600 entries gets 3.
    const uint32_t byEntries = entryCount / kEntriesPerJob + 1;
    // The test for less than one comes before the cast, because a negative count would turn into a
    // huge unsigned one and lose to byEntries.
    const uint32_t jobs = deviceJobs < 1 ? 1u : std::min(static_cast<uint32_t>(deviceJobs), byEntries);
    return static_cast<int32_t>(jobs);
}

DepthOrReplacementPass::DepthOrReplacementPass(MemLabelId label, SharedRendererScene& renderScene) : Arg(label), scene(&renderScene)
{
    // The jobs reach the nodes through this pointer after the calling thread has moved on, so the
    // pass keeps the scene alive until its destructor.
    scene->Retain();
}

DepthOrReplacementPass::~DepthOrReplacementPass()
{
    // A pass whose jobs never ran still waits for its sort.
    SyncFence(sortFence);
    scene->Release();
}

void RenderDepthPassForList(const dynamic_array<RenderObjectData>& list, SharedRendererScene& scene, const ReplacementShaderContext& replacement,
                            bool forbidDynamicBatching, const ShaderPassContext& passContext)
{
    if (list.empty())
        return;
    DepthPass* pass = NewDepthPass(scene, list.size(), forbidDynamicBatching);
    if (!pass)
        return;
    const RenderNode* nodes = scene.rendererNodes.GetNodeData();
    ForEachListObject(list, static_cast<uint32_t>(scene.rendererNodes.GetNodeCount()),
                      [&](const PassObject& object) { AppendDepthEntry(*pass, nodes[object.nodeIndex], object, replacement); });
    // The pass must not be touched after this call, which gives the creator's reference away.
    RunPass(*pass, &SortDepthPassEntries, &DepthPassJob, passContext);
}

void RenderDepthPassForScene(SharedRendererScene& scene, const ReplacementShaderContext& replacement, bool forbidDynamicBatching,
                             const ShaderPassContext& passContext)
{
    // Tested before a pass exists: once one is created, RunPass has to follow, as it alone gives
    // the creator's reference back.
    if (scene.rendererNodes.GetNodeCount() == 0)
        return;
    DepthPass* pass = NewDepthPass(scene, scene.rendererNodes.GetNodeCount(), forbidDynamicBatching);
    if (!pass)
        return;
    const RenderNode* nodes = scene.rendererNodes.GetNodeData();
    // The depths are measured with the pass's own matrix, the one the jobs later set on their
    // devices.
    ForEachSceneObject(scene.rendererNodes, pass->worldToCamera,
                       [&](const PassObject& object) { AppendDepthEntry(*pass, nodes[object.nodeIndex], object, replacement); });
    RunPass(*pass, &SortDepthPassEntries, &DepthPassJob, passContext);
}

void RenderReplacementPassForList(const dynamic_array<RenderObjectData>& list, SharedRendererScene& scene, Shader* replacementShader,
                                  const char* tagName, const ShaderPassContext& passContext)
{
    if (list.empty() || !replacementShader)
        return;
    ReplacementPass* pass = NewReplacementPass(scene, list.size());
    if (!pass)
        return;
    // The tag name becomes an id once, here, and each object is then matched by that id.
    const ReplacementShaderContext replacement{replacementShader, ShaderTags::TagNameToId(tagName)};
    const RenderNode* nodes = scene.rendererNodes.GetNodeData();
    ForEachListObject(list, static_cast<uint32_t>(scene.rendererNodes.GetNodeCount()),
                      [&](const PassObject& object) { AppendReplacementEntry(*pass, nodes[object.nodeIndex], object, replacement); });
    RunPass(*pass, &SortReplacementPassEntries, &ReplacementPassJob, passContext);
}

void RenderReplacementPassForScene(SharedRendererScene& scene, Shader* replacementShader, const char* tagName, const ShaderPassContext& passContext)
{
    if (scene.rendererNodes.GetNodeCount() == 0 || !replacementShader)
        return;
    // The node count is a guess at the number of entries, as a node adds one for each material
    // slot that finds a sub-shader.
    ReplacementPass* pass = NewReplacementPass(scene, scene.rendererNodes.GetNodeCount());
    if (!pass)
        return;
    const ReplacementShaderContext replacement{replacementShader, ShaderTags::TagNameToId(tagName)};
    const RenderNode* nodes = scene.rendererNodes.GetNodeData();
    ForEachSceneObject(scene.rendererNodes, pass->worldToCamera,
                       [&](const PassObject& object) { AppendReplacementEntry(*pass, nodes[object.nodeIndex], object, replacement); });
    RunPass(*pass, &SortReplacementPassEntries, &ReplacementPassJob, passContext);
}
