#pragma once
// The job that fills one buffer fill's instancing constant buffers from
// render nodes and their instance records. Its data is shared by the drawing
// side and the job; whichever releases last frees it.
#include <atomic>
#include <cstdint>
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/GfxDevice/InstancingPackingMatrices.h"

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

// For count instances, the first record of instance k at records[k * recordStep]
// naming its node: writes the node's world matrix to objectToWorld and its
// affine inverse (all zeros for a singular one) to worldToObject. Each
// target ends as writing its instances in order leaves it (a stride under
// 64 bytes overlaps instances); the two targets must not overlap each other.
// With blocks, also instance k's property block for its record's sub-mesh
// to blocks[k]: one pass over the nodes serves the matrices and the lookup.
void PackInstanceWorldMatrices(const RenderNode* nodes, const InstanceRecord* records, size_t recordStep, uint32_t count,
                               InstanceMatrixTarget objectToWorld, InstanceMatrixTarget worldToObject,
                               const ShaderPropertySheet** blocks = nullptr);
