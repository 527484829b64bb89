#pragma once
// The job that fills one buffer fill's instancing constant buffers from
// render nodes and their instance records. Its data is shared by the drawing
// side and the job; whichever releases last frees it.
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/InstancingBatcher.h"

struct InstancedDrawArgs;

struct InstancingPackJobData
{
    std::atomic<int32_t> references{2};
    dynamic_array<InstancedProperty> props{kMemTempJobAlloc};
    uint32_t contiguousGroups = 0;
    dynamic_array<uint8_t*> buffers{kMemTempJobAlloc};
    uint32_t firstInstance = 0;
    uint32_t instanceCount = 0;
    const RenderNode* nodes = nullptr;
    const InstanceRecord* records = nullptr;
    InstanceRecordLayout layout;
    const ShaderPropertySheet* material = nullptr;
    // Explicit draws: the draw's arguments (block, samples, matrix list).
    const InstancedDrawArgs* args = nullptr;
};

InstancingPackJobData* CreateInstancingPackJobData();
void ReleaseInstancingPackJobData(InstancingPackJobData* data);
// The job bodies: pack, then release the job's reference. Render-node
// instances, and explicit draws from property-block arrays and matrices.
void PackInstanceProperties(void* jobData);
void PackArrayInstanceProperties(void* jobData);

// False, with the warning, for a property whose declared type the packers
// cannot write.
bool IsInstancedPropertyPackable(const InstancedProperty& p);
// count floats as the element type (half, int saturated, or float).
void WriteInstancedElements(uint8_t* destination, uint8_t type, const float* values, uint32_t count);
