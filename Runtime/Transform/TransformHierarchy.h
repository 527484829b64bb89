#pragma once
// One block of memory per root transform: the local values, parent slots,
// subtree sizes, owners and change bookkeeping of every transform under that
// root, in parallel arrays indexed by slot.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

class Transform;

enum ScaleKind : uint8_t
{
    kNoScale = 0,
    kUniformScale = 1,
    kNonUniformScale = 2,
    kOddNegativeScale = 4,
};

// Position and scale keep a fourth lane of 0 so a slot reads as three 4-lane values.
struct alignas(16) TransformTRS
{
    Vector3f t;
    float tW;
    Quaternionf q;
    Vector3f s;
    float sW;
};

struct TransformHierarchy
{
    JobFence fence;
    uint32_t capacity;
    int32_t firstFree;
    TransformTRS* localTransforms;
    int32_t* parentIndices;
    uint32_t* deepChildCount;
    Transform** transforms;
    int32_t dispatchIndex;
    uint64_t combinedSystemChanged;
    uint64_t selfChangeSystems;
    uint64_t translationSystems;
    uint64_t rotationSystems;
    uint64_t scaleSystems;
    uint64_t* systemChanged;
    uint64_t* systemInterested;
    uint64_t combinedSystemInterest;
    uint32_t* hierarchySystemInterested;
    ScaleKind* scaleKinds;
    int32_t* nextIndices;
    int32_t* prevIndices;
    MemLabelId memLabel;

    static TransformHierarchy* Create(uint32_t capacity, MemLabelId label);
    static void Destroy(TransformHierarchy* block);
};

struct TransformAccess
{
    TransformHierarchy* hierarchy;
    uint32_t index;

    bool operator==(const TransformAccess&) const = default;
};

struct SlotRun
{
    int32_t first;
    int32_t last;
};

void TakeFreeSlots(TransformHierarchy& block, int32_t lastSlot);
SlotRun CopySubtreeToFreeSlots(const TransformHierarchy& source, int32_t sourceSlot, TransformHierarchy& destination);
void CopySubtreeToNewBlock(const TransformHierarchy& source, int32_t sourceSlot, TransformHierarchy& destination);
void LinkRunAfter(TransformHierarchy& block, int32_t afterSlot, int32_t first, int32_t last);
void UnlinkRun(TransformHierarchy& block, int32_t first, int32_t last);
void ReleaseRun(TransformHierarchy& block, int32_t first, int32_t last);
void AddToDeepChildCount(TransformHierarchy& block, int32_t slot, int32_t delta);
// The last slot of the subtree at slot in depth-first order.
int32_t LastDescendantSlot(const TransformHierarchy& block, int32_t slot);
// Back pointers and parent slots of the subtree from first, from each
// transform's parent link.
void RelinkSubtree(TransformHierarchy& block, int32_t first);

ScaleKind ComputeScaleKind(const Vector3f& scale);
void UpdateScaleKind(TransformHierarchy& block, int32_t slot);
void SetLocalTRS(TransformHierarchy& block, int32_t slot, const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale);
ScaleKind GetCombinedScaleKind(const TransformAccess& access);

// The dispatcher's hooks for tests and statistics: how many blocks exist.
uint64_t GetLiveTransformHierarchyCount();
