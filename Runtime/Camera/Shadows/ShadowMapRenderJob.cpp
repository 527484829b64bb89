// The device jobs of a shadow map: each gathers the draw items of its part
// of a split's casters, sorts them by a key that keeps material changes
// rare, and draws them with their shadow-caster passes through its own
// batch renderer on the job's device. The header is only read here.
#include <algorithm>
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/PerObjectShaderValues.h"
#include "Runtime/Graphics/RenderLoopMarkedScope.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/SharedLightData.h"
#include "Runtime/Camera/Shadows/ShadowBuiltinValues.h"
#include "Runtime/Camera/Shadows/ShadowMapJobHeader.h"
#include "Runtime/Camera/Shadows/ShadowMapJobHeaderScratch.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/extensions/DeviceMVPMatricesState.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"

namespace
{
// Turns one job's share of a split's casters into draw calls on the device the job runs on.
// RenderShadowMapJob sets up device state and runs a ShadowCasterDrawer, which collects entries,
// sorts them by MakeShadowCasterKey and compares neighbouring keys to decide where a batch has to
// end. The jobs of a split share the header, so what a job changes is its own: its scratch with
// the pass context, its device and its batch renderer. The two functions that count and cut the
// jobs are called earlier, when the split's scratches are made.
ProfilerMarker gRenderJobMarker(0, "Shadows.RenderJob", 8);
ProfilerMarker gRenderJobDirectionalMarker(0, "Shadows.RenderJobDir", 8);
ProfilerMarker gRenderJobSpotMarker(0, "Shadows.RenderJobSpot", 8);
ProfilerMarker gRenderJobPointMarker(0, "Shadows.RenderJobPoint", 8);

constexpr uint32_t kCasterPositionsPerJob = 128;
// 14 bits, so a depth never reaches the sub-mesh bits, which start at 16.
constexpr float kCasterDepthSteps = 16383.0f;
constexpr uint32_t kTwoSidedShadowMode = 2;
constexpr int32_t kCullModeOff = 0;
constexpr int32_t kCullModeNotForced = -1;

// Key bits.
constexpr int kKeySubMeshShift = 16;
constexpr int kKeyMeshShift = 24;
// Bits from here up hold device state and end a batch when they differ; the bits below only order
// the draws within one state.
constexpr int kKeyOddNegativeScaleShift = 39;
constexpr int kKeyMaterialShift = 40;
constexpr int kKeyTwoSidedShift = 63;
constexpr uint64_t kKeyMaterialMask = (uint64_t(1) << 22) - 1;

// Break reasons of the caster draws.
constexpr uint32_t kBreakTwoSided = 9;
constexpr uint32_t kBreakMaterial = 10;
constexpr uint32_t kBreakOddNegativeScale = 5;
constexpr uint32_t kBreakOther = 1;

struct ShadowCasterDrawEntry
{
    uint64_t key;
    uint32_t nodeIndex;
    uint32_t itemIndex;
};

bool IsLineLikeRenderer(const RenderNode& node)
{
    const uint32_t kind = node.rendererData.GetKind();
    return kind == kRendererTrail || kind == kRendererLine || kind == kRendererParticleSystem;
}

// The draw items of the caster into the entries (the caster and its items
// checked against the header's arrays).
void AddShadowCasterDrawItems(const ShadowMapJobHeader& header, const ShadowCasterItem& caster, const Matrix4x4f& viewProjection,
                              dynamic_array<ShadowCasterDrawEntry>& entries)
{
    if (caster.nodeIndex >= header.casterQueue.GetNodeCount())
        return;
    const RenderNode& node = header.casterQueue.GetNodeData()[caster.nodeIndex];
    // The end is cut to the item array: first item 10 and end 14 in an array of 12 give items 10
    // and 11.
    const uint32_t end = std::min<uint32_t>(caster.endItem, static_cast<uint32_t>(header.drawItems.size()));
    for (uint32_t i = caster.firstItem; i < end; ++i)
        entries.push_back({MakeShadowCasterKey(node, header.drawItems[i], viewProjection), caster.nodeIndex, i});
}

class ShadowCasterDrawer
{
public:
    ShadowCasterDrawer(ShadowMapJobHeaderScratch& scratch, const ShadowMapJobHeader& header)
        : m_Scratch(scratch), m_Header(header), m_Device(*scratch.device), m_Context(scratch.passContext),
          m_Queue(const_cast<RenderNodeQueue&>(header.casterQueue)),
          m_Batch(nullptr, m_Queue, scratch.dynamicBatching != 0, true, false, &m_Device), m_LODFade(m_Batch)
    {
    }

    void Run()
    {
        const uint32_t split = static_cast<uint32_t>(m_Scratch.splitIndex);
        dynamic_array<ShadowCasterDrawEntry> entries(kMemTempJobAlloc);
        entries.reserve(m_Header.drawItems.size());
        // The camera's matrix, not the split's: depth serves the order of the draws alone and
        // decides nothing about what is drawn.
        const Matrix4x4f& viewProjection = m_Header.camera.worldToClip;
        for (uint32_t c = 0; c < m_Scratch.sharedCasterCount; ++c)
        {
            // One bit per split: a mask of 5 puts the caster in splits 0 and 2. The visible
            // casters below need no mask, as their list was made for this split.
            if ((m_Scratch.sharedCasterSplitMasks[c] >> split & 1u) != 0)
                AddShadowCasterDrawItems(m_Header, m_Scratch.sharedCasters[c], viewProjection, entries);
        }
        for (uint32_t v = 0; v < m_Scratch.visibleCasterCount; ++v)
        {
            const int32_t index = m_Scratch.visibleCasters[v];
            if (index >= 0 && static_cast<uint32_t>(index) < m_Header.visibleCasterCount)
                AddShadowCasterDrawItems(m_Header, m_Header.visibleCasters[index], viewProjection, entries);
        }
        std::sort(entries.begin(), entries.end(), [](const ShadowCasterDrawEntry& a, const ShadowCasterDrawEntry& b) { return a.key < b.key; });
        if (entries.empty())
            return;

        DeviceMVPMatricesState savedMatrices(m_Device);
        GfxBuiltinParams& builtins = m_Batch.GetBuiltins();
        const int32_t biasIndex = GetShadowBuiltinValues().lightShadowBias;
        const Vector4f bias = builtins.vectors[biasIndex];
        // Trails, lines and particles are drawn without the normal bias, which is the z value
        // DrawCascades sets.
        const Vector4f flatBias(bias.x, bias.y, 0.0f, bias.w);
        const RenderNode* nodes = m_Queue.GetNodeData();
        bool first = true;
        uint64_t previousKey = 0;
        bool previousLineLike = false;
        bool previousCrossFade = false;
        Pass* pass = nullptr;
        int32_t passIndex = 0;
        for (const ShadowCasterDrawEntry& entry : entries)
        {
            const RenderNode& node = nodes[entry.nodeIndex];
            const ShadowCasterDrawItem& item = m_Header.drawItems[entry.itemIndex];
            m_LODFade.Set(node.lodFade, node.lodFadeMode);
            const bool crossFade = node.lodFadeMode == 2 || node.lodFadeMode == 3;
            const bool lineLike = IsLineLikeRenderer(node);
            const uint64_t high = entry.key >> kKeyOddNegativeScaleShift;
            uint32_t reason = 0;
            if (first)
                reason = kBreakOther;
            else if (high == previousKey >> kKeyOddNegativeScaleShift)
            {
                // Line-like and cross-fading draws need other state than their neighbours, but the
                // key has no bits for them, so they are compared apart. Past this the batch
                // renderer decides on geometry and property block; 0 lets the draw join.
                if (lineLike != previousLineLike || crossFade != previousCrossFade)
                    reason = kBreakOther;
                else
                    reason = uint32_t(m_Batch.CanJoinBatch(GetBatchGeometry(node, item.subMeshIndex), node.GetPropertyBlock(item.subMeshIndex),
                                                           GetBatchCallbackFlags(node), node.nodeValue));
            }
            else
                reason = GetShadowCasterBreakReason(previousKey, entry.key);

            if (reason != 0)
            {
                // Pending draws belong to the old state, so they have to go out before the bias,
                // keywords, cull mode or pass below change.
                m_Batch.FlushPending(reason);
                if (first || lineLike != previousLineLike)
                {
                    builtins.vectors[biasIndex] = lineLike ? flatBias : bias;
                    builtins.dirty = true;
                }
                SetCrossFadeBit(m_Context, crossFade);
                SetWorldTransformParamsW(m_Device, (entry.key >> kKeyOddNegativeScaleShift & 1u) != 0);
                const bool twoSided = (entry.key >> kKeyTwoSidedShift) != 0;
                if (first || twoSided != (previousKey >> kKeyTwoSidedShift != 0))
                    m_Device.SetForceCullMode(twoSided ? kCullModeOff : kCullModeNotForced);
                // Looked up again only when the state bits or the line-like kind change; for other
                // breaks the pass and index found before are used again.
                if (first || lineLike != previousLineLike || high != previousKey >> kKeyOddNegativeScaleShift)
                    pass = item.shader ? item.shader->GetShadowCasterPassToUse(item.subShaderIndex, passIndex) : nullptr;
                // Without a pass or material data the entry is neither applied here nor added
                // below, but it still counts as the previous one for the next comparison.
                if (pass && item.materialData)
                    m_Batch.ApplyShaderPass(m_Context, *item.materialData, const_cast<Shader*>(item.shader), *pass, passIndex,
                                            GetBatchCallbackFlags(node), false, false, nullptr);
            }
            first = false;
            previousKey = entry.key;
            previousLineLike = lineLike;
            previousCrossFade = crossFade;
            if (pass && item.materialData)
                m_Batch.Add(entry.nodeIndex, item.subMeshIndex);
        }
        // Draws what is still pending, so it has to come before the cull mode is reset.
        m_Batch.End();
        m_Device.SetForceCullMode(kCullModeNotForced);
    }

private:
    ShadowMapJobHeaderScratch& m_Scratch;
    const ShadowMapJobHeader& m_Header;
    GfxDevice& m_Device;
    ShaderPassContext& m_Context;
    RenderNodeQueue& m_Queue;
    // m_Queue and m_Device must stay declared above this and m_LODFade below: members are
    // initialised in this order, the batch from the first two and the fade setter from the batch.
    BatchRenderer m_Batch;
    LODFadeSetter m_LODFade;
};

const ProfilerMarker& RenderJobTypeMarker(int32_t lightType)
{
    if (lightType == kLightDirectional)
        return gRenderJobDirectionalMarker;
    return lightType == kLightPoint ? gRenderJobPointMarker : gRenderJobSpotMarker;
}
} // namespace

int32_t GetShadowCasterJobCount(GfxDevice& device, uint32_t positions, JobFence& dependsOn)
{
    if (positions == 0)
        return 0;
    // Rounds up: 128 positions want 1 job, 129 want 2.
    const uint32_t wanted = (positions + kCasterPositionsPerJob - 1) / kCasterPositionsPerJob;
    const int32_t deviceJobs = std::max(device.GetAsyncJobCount(positions, dependsOn), 1);
    return static_cast<int32_t>(std::min<uint32_t>(wanted, static_cast<uint32_t>(deviceJobs)));
}

void SplitShadowCasterJobs(uint32_t sharedCount, uint32_t visibleCount, int32_t jobCount, dynamic_array<ShadowCasterJobRange>& out)
{
    // The caller reuses the array from split to split, so old ranges are removed even when none
    // are added.
    out.clear();
    const uint32_t total = sharedCount + visibleCount;
    if (jobCount <= 0 || total == 0)
        return;
    const uint32_t jobs = static_cast<uint32_t>(jobCount);
    const uint32_t each = total / jobs;
    uint32_t position = 0;
    for (uint32_t k = 0; k < jobs; ++k)
    {
        const uint32_t end = k + 1 == jobs ? total : position + each;
        ShadowCasterJobRange range;
        const uint32_t sharedEnd = std::min(end, sharedCount);
        if (position < sharedEnd)
        {
            range.sharedBegin = position;
            range.sharedCount = sharedEnd - position;
        }
        // A range may straddle the border of the two lists. With 100 shared and 50 visible
        // positions in 2 jobs, the first takes shared 0 to 74; the second takes the last 25 shared
        // and, from visibleBegin 0, all 50 visible.
        const uint32_t visibleStart = std::max(position, sharedCount);
        if (visibleStart < end)
        {
            range.visibleBegin = visibleStart - sharedCount;
            range.visibleCount = end - visibleStart;
        }
        out.push_back(range);
        position = end;
    }
}

uint64_t MakeShadowCasterKey(const RenderNode& node, const ShadowCasterDrawItem& item, const Matrix4x4f& viewProjection)
{
    const RendererData& data = node.rendererData;
    uint64_t key = 0;
    // Static batches sort by sub-mesh, which puts neighbours of the combined mesh next to each
    // other; depth is ignored for them.
    if (data.staticBatchSubMeshCount != 0)
        key = data.staticBatchFirstSubMesh;
    else
    {
        const Vector3f& c = node.worldAABB.m_Center;
        const float z = viewProjection.Get(2, 0) * c.x + viewProjection.Get(2, 1) * c.y + viewProjection.Get(2, 2) * c.z + viewProjection.Get(2, 3);
        const float w = viewProjection.Get(3, 0) * c.x + viewProjection.Get(3, 1) * c.y + viewProjection.Get(3, 2) * c.z + viewProjection.Get(3, 3);
        float depth = w != 0.0f ? z / w : 0.0f;
        // Clamped to 0 to 1; a NaN fails both comparisons and becomes 0, so the cast below stays
        // defined. A depth of 0.5 gives 8191.
        depth = depth > 1.0f ? 1.0f : depth > 0.0f ? depth : 0.0f;
        key = static_cast<uint64_t>(static_cast<int32_t>(depth * kCasterDepthSteps));
        key |= uint64_t(uint32_t(item.subMeshIndex) & 0xFFu) << kKeySubMeshShift;
    }
    // Cut to 15 bits, so two meshes can share a value. That costs at most a poorer order, because
    // joining is decided on the real geometry.
    key |= uint64_t(node.meshValue & 0x7FFFu) << kKeyMeshShift;
    key |= uint64_t((node.transformType & kTransformOddNegativeScale) != 0 ? 1u : 0u) << kKeyOddNegativeScaleShift;
    // Material ids are cut to their low 22 bits: an id of -2 would become 0x3FFFFE.
    const uint32_t material = item.materialData ? static_cast<uint32_t>(item.materialData->ownerMaterialID) : 0u;
    key |= (uint64_t(material) & kKeyMaterialMask) << kKeyMaterialShift;
    const uint32_t shadowMode = (data.flags >> kRendererShadowModeShift) & 3u;
    key |= uint64_t(shadowMode == kTwoSidedShadowMode ? 1u : 0u) << kKeyTwoSidedShift;
    return key;
}

uint32_t GetShadowCasterBreakReason(uint64_t previousKey, uint64_t key)
{
    const uint64_t differs = previousKey ^ key;
    if ((differs >> kKeyOddNegativeScaleShift) == 0)
        return 0;
    // The tests are ordered by weight: keys that differ in both two-sidedness and material report
    // 9.
    if ((differs >> kKeyTwoSidedShift) != 0)
        return kBreakTwoSided;
    if (((differs >> kKeyMaterialShift) & kKeyMaterialMask) != 0)
        return kBreakMaterial;
    if ((differs >> kKeyOddNegativeScaleShift & 1u) != 0)
        return kBreakOddNegativeScale;
    return kBreakOther;
}

void RenderShadowMapJob(GfxDeviceAsyncCommand::ArgScratch* scratchArg, GfxDeviceAsyncCommand::Arg* headerArg)
{
    ShadowMapJobHeaderScratch* scratch = static_cast<ShadowMapJobHeaderScratch*>(scratchArg);
    const ShadowMapJobHeader* header = static_cast<const ShadowMapJobHeader*>(headerArg);
    // ReleaseAfterJob clears the scratch's device, so a null one means that there is nothing to
    // draw on.
    if (!scratch || !header || !scratch->device)
        return;
    GfxDevice& device = *scratch->device;
    // Passes and the nodes' draw callbacks reach the device through GetGfxDevice: it must be the job's.
    GfxDeviceJobScope onDevice(device);
    RenderLoopMarkedScope marked(device, gRenderJobMarker);
    // Shadows are drawn filled even in wireframe mode; the old mode is put back at the end, after
    // the drawer is gone.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    {
        RenderLoopMarkedScope typeMarked(device, RenderJobTypeMarker(header->lightType));
        ShadowCasterDrawer drawer(*scratch, *header);
        drawer.Run();
    }
    device.SetWireframe(wireframe);
}
