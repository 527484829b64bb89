#pragma once
// The streaming job: one slice of renderers measured against every camera,
// merged with the other slices' last values, fitted into the memory budget
// and turned into the next loads and drops. It runs on a worker once per
// frame, reading a snapshot of the streaming data and writing the results.
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class TextureStreamingData;
class TextureStreamingResults;
struct AABB;

struct StreamingCameraParams
{
    Vector3f position;
    float fieldOfView;
    int32_t pixelHeight;
    float mipBias;
    float aspect;
    // Kept for the camera's owner; the job does not read them.
    uint32_t userWords[2];
};

// From the camera's level-of-detail view: position, vertical field of view,
// target pixel height and aspect; bias 0.
StreamingCameraParams MakeStreamingCameraParams(const Camera& camera);

struct StreamingMemoryFigures
{
    uint64_t nonStreaming = 0;
    uint64_t budget = 0;
    uint64_t loaded = 0;
    uint64_t afterBudget = 0;
    uint64_t desired = 0;
    uint64_t full = 0;
};

struct StreamingMipJobData
{
    int32_t slice = 0;
    dynamic_array<StreamingCameraParams> cameras;
    uint64_t memoryBudget = 0;
    uint64_t nonStreamingMemory = 0;
    uint8_t maxMip = 0;
    uint8_t minMip = 0;
    bool forceReduce = false;
    // One reference each; the job lets go of the data when it ends.
    TextureStreamingData* data = nullptr;
    TextureStreamingResults* results = nullptr;
    // Written by the job.
    StreamingMemoryFigures figures;
};

// A camera as the mip formula uses it.
struct StreamingCameraValues
{
    Vector3f position;
    // (h / 2 / tan(fov / 2))², times the aspect when it is above 1.
    float pixelScale;
    float mipBias;
};
StreamingCameraValues MakeStreamingCameraValues(const StreamingCameraParams& camera);

// Squared distance from the point to the box; 0 inside.
float SquaredDistanceToBounds(const Vector3f& point, const AABB& bounds);
// 0 within 1e-6 of the bounds; else ½·log2(D · texels / (A · P)) + bias
// floored, with A = the density (1 below 1e-6). Clamped to [minMip, maxMip];
// a result that is not finite gives maxMip.
uint8_t ComputeDesiredMip(float squaredDistance, float texelCount, float areaDensity, const StreamingCameraValues& camera, uint8_t minMip,
                          uint8_t maxMip);
// ((127 - priority) << 24) | min(metric, 2^24 - 1): highest priority first, then nearest.
uint32_t ComputeStreamingSortKey(int8_t priority, float metric);

// The steps, in the order the job runs them.
void InitializeStreamingSlice(StreamingMipJobData& job);
void EvaluateStreamingSlice(StreamingMipJobData& job);
void MergeSliceResults(StreamingMipJobData& job);
void ApplyMemoryBudget(StreamingMipJobData& job);
// total: the bytes the desired mips take with the non-streaming memory.
int64_t ReduceToBudget(StreamingMipJobData& job, int64_t total);
int64_t KeepLoadedMipsWithinBudget(StreamingMipJobData& job, int64_t total);
void BuildLoadList(StreamingMipJobData& job);

// The whole job; releases the job's references.
void StreamingMipJob(StreamingMipJobData* job);
// The job-system entry: user data is the StreamingMipJobData.
void StreamingMipJobFunc(void* userData);
