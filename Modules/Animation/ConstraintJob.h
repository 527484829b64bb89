#pragma once
// The constraint evaluation job: for each record of one evaluation group, the
// new local position, rotation and scale of the constrained transform and
// which of them it wrote. It reads only transform hierarchies and its
// records, and writes only its own result slots, so blocks run in parallel.
#include <cstdint>
#include "Modules/Animation/Constraints.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Math/Quaternion.h"

struct alignas(16) ConstraintResult
{
    Vector3f position = Vector3f::zero;
    float positionW = 0.0f;
    Quaternionf rotation = Quaternionf::identity;
    Vector3f scale = Vector3f::one;
    float scaleW = 1.0f;
};

enum ConstraintChannel : int32_t
{
    kConstraintWrotePosition = 1,
    kConstraintWroteRotation = 2,
    kConstraintWroteScale = 4,
};

// One group's job data, owned by the manager.
struct ConstraintJobBatch
{
    BlockRange ranges[kMaxBlockRanges];
    dynamic_array<ConstraintJobData> records{kMemDynamicArray};
    dynamic_array<ConstraintResult> results{kMemDynamicArray};
    dynamic_array<int32_t> writtenChannels{kMemDynamicArray};
};

// The records of block range blockIndex, in index order (a JobForEachFunc).
void ConstraintEvaluationJob(void* batch, uint32_t blockIndex);

// One record into an identity result; returns the written channels.
int32_t EvaluateConstraintRecord(const ConstraintJobData& record, ConstraintResult& result);

// The weighted geometric mean's fast log2 and exp2 (exact at powers of two).
float ConstraintFastLog2(float x);
float ConstraintFastExp2(float y);
