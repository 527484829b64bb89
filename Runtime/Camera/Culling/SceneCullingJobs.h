#pragma once
// The culling of a pass's renderer lists on the job system: every list is
// cut into blocks, each block filters its nodes (layer and LOD, frustum or
// occlusion, cull distance, the scene's callback) into its part of the list's
// visible indices, and a per-list completion joins the parts into one run.
// The static scene's occlusion query runs as parallel jobs of its own.
// Schedule from one thread; the parameters, the lists and the output stay
// untouched until the returned fence is complete.
#include <cstdint>
#include "Runtime/Jobs/JobTypes.h"

class JobQueue;
struct CullingOutput;
struct RendererCullingList;
struct SceneCullingParameters;

inline constexpr uint32_t kMinNodesPerCullingBlock = 256;
// Lists up to this count keep their fences on the stack.
inline constexpr int32_t kMaxStackCullingLists = 124;

// The lists of the parameters against output.visible (each sized to its
// list's count); one fence for all of them. Lists without a node array get
// no job. Without a job queue every list is culled here and now.
void CullSceneNodeLists(JobFence& out, const JobFence& dependsOn, const SceneCullingParameters& parameters, CullingOutput& output);
// The same on the given queue; null culls on the calling thread.
void CullSceneNodeListsOnQueue(JobQueue* queue, JobFence& out, const JobFence& dependsOn, const SceneCullingParameters& parameters,
                               CullingOutput& output);
// The blocks a list of that many nodes is cut into.
int32_t GetSceneCullingBlockCount(uint32_t nodeCount, bool occlusionStaticList, int32_t workerCount);

// The static scene's occlusion query into output.visible[0]; nothing
// without occlusion culling. Sets output.useOcclusionCulling, which a failed
// part clears with output.occlusionVisibility.
void CullStaticSceneOcclusion(JobFence& out, const SceneCullingParameters& parameters, CullingOutput& output);
void CullStaticSceneOcclusionOnQueue(JobQueue* queue, JobFence& out, const SceneCullingParameters& parameters, CullingOutput& output);
// Whether the pass's occlusion paths run: asked for, and a provider exists.
bool IsSceneOcclusionCullingActive(const SceneCullingParameters& parameters);

// Lists whose node array is present.
int32_t CountNonEmptyNodeLists(const RendererCullingList* lists, int32_t count);

// One scene baked into occlusion data: the scene's static renderers take the
// indices [firstIndex, firstIndex + count) of the data's static renderer table.
struct OcclusionSceneRecord
{
    int32_t firstIndex;
    int32_t count;
    uint8_t unread[8];
    uint32_t sceneKey[4];
};
static_assert(sizeof(OcclusionSceneRecord) == 32, "occlusion scene records are 32 bytes");

// The first record whose key equals the given one; null when none does.
const OcclusionSceneRecord* FindOcclusionSceneRecord(const OcclusionSceneRecord* records, uint32_t recordCount, const uint32_t key[4]);
// The sum of the records' counts (wrapping, as unsigned).
uint32_t CountOcclusionStaticRenderers(const OcclusionSceneRecord* records, uint32_t recordCount);
