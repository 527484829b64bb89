#pragma once
// The records the depth and replacement passes share between the calling
// thread and the device jobs that draw: the pass (the asynchronous command's
// argument, read only while jobs run) with its sorted entries, one scratch
// per job, the entries' packed sort key and their orders. Included by the
// passes' own units and tests.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/dynamic_array.h"

class Shader;
struct RenderNode;
struct SharedMaterialData;
struct SharedRendererScene;

// From the least significant bit: the node's static batch identifier (16
// bits), its first static sub-mesh (8), the material's instance id >> 1 (8),
// the distance's top 10 bits (sign, exponent, one mantissa bit), the static
// batch identifier again (14 bits; all ones outside a static batch), the
// sub-shader (8). Ascending: by sub-shader, static batch, near to far in
// coarse steps, then material and static sub-mesh.
uint64_t MakeDepthOrReplacementSortKey(const RenderNode& node, int32_t materialInstanceID, float distance, int32_t subShader);

struct DepthPassEntry
{
    uint64_t key;
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    // The replacement shader when one is given, else the material's.
    Shader* shader;
    int32_t materialSlot;
};

struct ReplacementPassEntry
{
    uint64_t key;
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader;
    int32_t materialSlot;
    int32_t sortingKey;
    uint32_t sortingWord;
    uint16_t canvasSubOrder;
};

// The material data of a node's slot (null for a slot past its materials or without data).
const SharedMaterialData* GetPassSlotMaterial(const RenderNode& node, int32_t slot);

// Key, then material slot.
bool DepthPassEntryLess(const DepthPassEntry& a, const DepthPassEntry& b);
// Sorting key (unsigned), then key, then canvas sub-order descending.
bool ReplacementPassEntryLess(const ReplacementPassEntry& a, const ReplacementPassEntry& b);

// What both passes hold: one reference on the scene, the sort's fence and
// the current camera's view.
class DepthOrReplacementPass : public GfxDeviceAsyncCommand::Arg
{
public:
    SharedRendererScene* scene;
    JobFence sortFence;
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    uint8_t dynamicBatching = 0;

protected:
    DepthOrReplacementPass(MemLabelId label, SharedRendererScene& renderScene);
    ~DepthOrReplacementPass() override;
};

class DepthPass : public DepthOrReplacementPass
{
public:
    DepthPass(MemLabelId label, SharedRendererScene& renderScene) : DepthOrReplacementPass(label, renderScene), entries(label) {}

    dynamic_array<DepthPassEntry> entries;
    int32_t shadowProjection = 0;
    uint8_t instancing = 1;
};

class ReplacementPass : public DepthOrReplacementPass
{
public:
    ReplacementPass(MemLabelId label, SharedRendererScene& renderScene) : DepthOrReplacementPass(label, renderScene), entries(label) {}

    dynamic_array<ReplacementPassEntry> entries;
};

class DepthOrReplacementPassScratch : public GfxDeviceAsyncCommand::ArgScratch
{
public:
    DepthOrReplacementPassScratch(MemLabelId label, const ShaderPassContext& callerContext) : ArgScratch(label), passContext(callerContext) {}
    // Only the device is forgotten: the scratch holds nothing else.
    void ReleaseAfterJob() override { device = nullptr; }

    ShaderPassContext passContext;
    uint8_t reserved = 0;
    int32_t firstEntry = 0;
    int32_t entryCount = 0;
};

// jobs = min(what the device asks for, entryCount / 256 + 1), at least one.
int32_t GetDepthOrReplacementJobCount(int32_t deviceJobs, uint32_t entryCount);

void DepthPassJob(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* pass);
void ReplacementPassJob(GfxDeviceAsyncCommand::ArgScratch* scratch, GfxDeviceAsyncCommand::Arg* pass);
