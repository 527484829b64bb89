#pragma once
// The forward path over one list of render objects (the opaque list, the
// transparent list, or what a deferred path could not draw): the pass
// entries each object's sub-shader expands into, with one light-block offset
// per object, and the entry point the driver calls. The sort of the pass
// entries is in ForwardPassEntrySort.h.
#include <cstdint>
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Utilities/dynamic_array.h"

class Pass;
struct CullResults;
struct RenderNode;
struct SharedMaterialData;

enum ForwardPassEntryFlags : uint32_t
{
    kForwardPassIndexMask = 0xFFu,
    kForwardPassLightModeShift = 8,
    kForwardPassLightModeMask = 0xFF00u,
    // The first applicable pass of its object.
    kForwardPassFirstOfObject = 1u << 24,
    // The object has two or more applicable passes.
    kForwardPassObjectHasSeveral = 1u << 25,
    kForwardPassGrab = 1u << 26,
};

struct ForwardPassEntry
{
    const Pass* pass;
    uint32_t objectIndex;
    uint32_t flags;
};
static_assert(sizeof(ForwardPassEntry) == 16, "the sort moves entries as 16-byte records");

// Whether the forward path draws a pass of the object: soft-vegetation
// passes only with soft vegetation on; vertex-lit objects light modes 0 and
// 1 (2 when lightmapped); others 0, 4 and 5 (5 only with per-pixel lights);
// never a light mode the material disables.
bool IsForwardPassApplicable(bool softVegetation, uint32_t passFlags, int32_t lightMode, bool lightmapped, bool vertexLit,
                             bool hasPixelLights, const SharedMaterialData& material);

// Appends object objectIndex's light block to blocks and returns its number
// of per-pixel lights; lightFlags are the object's ForwardLightFlags without
// its probe mode (lightmapped, vertex lit, no additional pass, directional only).
using ForwardLightBlockWriter = int32_t (*)(void* userData, uint32_t objectIndex, uint8_t lightFlags, dynamic_array<uint8_t>& blocks);

struct ForwardPassEntryBuildSettings
{
    // Rendering path 0: every object takes its vertex-lit sub-shader.
    bool forceVertexLit = false;
    bool softVegetation = true;
    // Null: every object gets an empty block and no per-pixel lights.
    ForwardLightBlockWriter writeLightBlock = nullptr;
    void* userData = nullptr;
    // Objects naming a node from here on get their offset and nothing else.
    uint32_t nodeCount = 0xFFFFFFFFu;
};

// Per object, in list order: its light-block offset (also for an object
// without a usable sub-shader, so offsets stay aligned with objects), the
// sub-shader chosen (written back into objects and, when given, into
// alsoWriteTo) and one entry per applicable pass. True when an entry is a
// grab pass. The outputs are emptied first and keep their storage.
bool BuildForwardPassEntries(dynamic_array<RenderObjectData>& objects, RenderObjectData* alsoWriteTo, const RenderNode* nodes,
                             const ForwardPassEntryBuildSettings& settings, dynamic_array<uint32_t>& lightBlockOffsets,
                             dynamic_array<uint8_t>& lightBlocks, dynamic_array<ForwardPassEntry>& passEntries);

// Draws the list: opaque or transparent behaviour, dynamic batching
// forbidden or not, the camera target cleared first, the flags of the
// camera set-up after shadow maps. Each object's sub-shader passes become
// pass entries, sorted (state-grouped for opaque lists, back to front for
// transparent ones) and drawn through the batch renderer by the device's
// asynchronous jobs. The queue's callback nodes (kind 2, behind the renderer
// nodes, in queue order, their render queue in their node value) run between
// the render queues: drawCallback(nodes, index, 0, -1) once each.
void DoForwardShaderRenderLoop(RenderLoopContext& context, dynamic_array<RenderObjectData>& list, CullResults& results, bool opaque,
                               bool noDynamicBatching, bool clearCamera, uint32_t cameraSetupFlags);
