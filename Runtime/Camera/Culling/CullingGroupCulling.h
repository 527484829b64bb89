#pragma once
// The culling of every culling group's spheres for one camera pass: per
// group a kind of work (visibility for the target camera, distance bands
// when the group has them), the spheres of all groups cut into segments
// that fill at most 16 blocks in order, and one parallel-for over the
// blocks writing the state bytes.
#include <cstdint>
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class CullingGroup;
class IOcclusionCulling;
class JobQueue;
struct Vector4f;

// Bit 0: test visibility; bit 1: compute distance bands.
enum CullingGroupWork : int32_t
{
    kCullingGroupNoWork = 0,
    kCullingGroupVisibility = 1,
    kCullingGroupDistances = 2,
    kCullingGroupVisibilityAndDistances = 3,
};

// Spheres per culling block, at least.
inline constexpr uint64_t kMinSpheresPerCullingBlock = 256;

CullingGroupWork GetCullingGroupWork(bool targetsCullingCamera, bool hasDistanceBands);

// One group's share of a pass.
struct CullingGroupJobGroup
{
    const Vector4f* spheres;
    uint32_t firstSegment;
    uint32_t segmentCount;
    Vector3f referencePoint;
    const float* thresholds; // four copies of each squared threshold
    int32_t work;
    int32_t bandCount;
    // Set when a sphere at or beyond the last band is reported invisible.
    uint8_t hideBeyondLastBand;
    uint8_t* states;
};

// What the block jobs of a pass read (temp-job label); freed by its clean-up.
struct CullingGroupJobData
{
    SceneCullingParameters parameters;
    IOcclusionCulling* occlusion = nullptr;
    void* occlusionQuery = nullptr;
    // The pass's occlusion flag, read when the blocks run (a failed static
    // occlusion query clears it).
    const uint8_t* occlusionFlag = nullptr;
    dynamic_array<CullingGroupJobGroup, 16> groups{kMemTempJobAlloc};
    // Segments: ranges of a group's spheres (source id = group index), packed
    // into the blocks in group order.
    BlockPacker segments{1};
};

// The job data of a pass over the groups, or null when there is no sphere
// (nothing to do). workerCount decides the block count:
// min(2 x workers + 2, ceil(spheres / 256), 16), 1 without workers.
CullingGroupJobData* PrepareCullingGroupJob(CullingGroup* const* groups, uint32_t groupCount, const SceneCullingParameters& parameters,
                                            int32_t cameraInstanceID, CullingOutput& output, int workerCount);
// One block's segments.
void CullCullingGroupBlock(void* jobData, uint32_t block);
void FreeCullingGroupJob(void* jobData);

// Schedules the pass on the queue into out, after dependsOn; null runs it
// here. Nothing is scheduled without a sphere.
void ScheduleCullingGroupCulling(JobQueue* queue, JobFence& out, const dynamic_array<CullingGroup*>& groups,
                                 const SceneCullingParameters& parameters, int32_t cameraInstanceID, CullingOutput& output,
                                 const JobFence& dependsOn);

// Band state bytes of spheres [begin, end): the number of thresholds t with
// |centre - reference|^2 - radius^2 > t, four spheres at a time.
void ComputeCullingGroupDistanceBands(const Vector4f* spheres, uint32_t begin, uint32_t end, const Vector3f& reference,
                                      const float* thresholds, int32_t bandCount, uint8_t* states);
