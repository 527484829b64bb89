#pragma once
// The job that fills one buffer fill's instancing constant buffers from
// render nodes and their instance records. Its data is shared by the drawing
// side and the job; whichever releases last frees it.
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/InstancingBatcher.h"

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
};

InstancingPackJobData* CreateInstancingPackJobData();
void ReleaseInstancingPackJobData(InstancingPackJobData* data);
// The job body: packs, then releases the job's reference.
void PackInstanceProperties(void* jobData);
