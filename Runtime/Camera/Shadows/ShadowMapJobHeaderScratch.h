#pragma once
// One device job of a shadow map split: the stretch of the split's casters
// it draws (part of the header's shared casters with their split masks, then
// part of the split's own visible casters), the pass context it draws with,
// and the sort key and batch breaks of its draws. Internal to shadow drawing
// and its tests.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
struct BatchRendererGroupCullingOutput;
struct JobFence;
struct Matrix4x4f;
struct RenderNode;
struct ShadowCasterDrawItem;
struct ShadowCasterItem;
struct ShadowMapJobHeader;

// One per render job (temp-job label), one reference held by its creator.
struct ShadowMapJobHeaderScratch : public GfxDeviceAsyncCommand::ArgScratch
{
    explicit ShadowMapJobHeaderScratch(MemLabelId label) : ArgScratch(label) {}
    // Forgets the device that ran it.
    void ReleaseAfterJob() override { device = nullptr; }

    // Copied when the split's jobs are handed to the device.
    ShaderPassContext passContext;
    // Read by the device.
    uint8_t deviceFlag = 1;
    // Views into the header's shared casters and their split masks.
    const ShadowCasterItem* sharedCasters = nullptr;
    const uint8_t* sharedCasterSplitMasks = nullptr;
    uint32_t sharedCasterCount = 0;
    // A view into the split's list of visible casters (indices of the header's visible casters).
    const int32_t* visibleCasters = nullptr;
    uint32_t visibleCasterCount = 0;
    uint8_t dynamicBatching = 0;
    int32_t splitIndex = 0;
    // The split's batch renderer group culling, or null.
    BatchRendererGroupCullingOutput* batchRendererGroups = nullptr;
};

// What one job of a split takes of the split's caster positions: the shared
// casters first, then the split's visible casters.
struct ShadowCasterJobRange
{
    uint32_t sharedBegin = 0;
    uint32_t sharedCount = 0;
    uint32_t visibleBegin = 0;
    uint32_t visibleCount = 0;
};

// At most one job per 128 positions begun, never more than the device asks
// for; 0 for no positions.
int32_t GetShadowCasterJobCount(GfxDevice& device, uint32_t positions, JobFence& dependsOn);
// jobCount consecutive ranges of the shared and visible positions: each
// floor(n / jobCount) positions long, the last one taking the rest.
void SplitShadowCasterJobs(uint32_t sharedCount, uint32_t visibleCount, int32_t jobCount, dynamic_array<ShadowCasterJobRange>& out);

// The 64-bit sort key of a caster's draw item: static-batch sub-mesh or
// depth (bits 0-15), sub-mesh (16-23), mesh (24-38), odd negative scale
// (39), material (40-61), two-sided (63).
uint64_t MakeShadowCasterKey(const RenderNode& node, const ShadowCasterDrawItem& item, const Matrix4x4f& viewProjection);
// Why a draw with this key cannot join the previous one: 0 when bits 39-63
// agree; else 9 two-sidedness, 10 material, 5 odd negative scale, 1 otherwise.
uint32_t GetShadowCasterBreakReason(uint64_t previousKey, uint64_t key);

// The device's job function: the scratch's casters of its split, sorted by
// key and drawn through a batch renderer with their shadow-caster passes.
void RenderShadowMapJob(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* header);
