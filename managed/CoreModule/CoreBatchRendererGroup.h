#pragma once
// QuarnEngine.Rendering.BatchRendererGroup: the engine hands a group's
// culling request to the group's script delegate. The request's planes,
// batch visibilities and visible indices are views of the engine's own
// buffers, so what the delegate writes lands there.
#include <cstdint>
#include "managed/CoreModule/CoreJobsTypes.h"
#include "managed/CoreModule/CoreRenderPipeline.h"

namespace QuarnEngine
{
namespace Rendering
{
// The instances of one batch the culling looks at and how many it kept.
struct BatchVisibility
{
    int32_t offset;
    int32_t instancesCount;
    int32_t visibleCount;
};

// A view of `m_Length` elements of an engine buffer.
template <class T>
struct BatchCullingView
{
    T* m_Buffer;
    int32_t m_Length;
};

// The request as the engine lays it out.
struct BatchCullingRequest
{
    Plane* cullingPlanes;
    int32_t cullingPlaneCount;
    BatchVisibility* batchVisibility;
    int32_t batchVisibilityCount;
    int32_t* visibleIndices;
    int32_t visibleIndexCount;
    LODParameters lodParameters;
};

// What the engine reads back: the fence of the culling jobs the delegate scheduled.
struct BatchRendererCullingOutput
{
    Quarn::Jobs::JobHandle cullingJobsFence;
};

// The request as the delegate sees it.
struct BatchCullingContext
{
    BatchCullingView<Plane> cullingPlanes;
    BatchCullingView<BatchVisibility> batchVisibility;
    BatchCullingView<int32_t> visibleIndices;
    LODParameters lodParameters;
};

// (group, context) -> job handle.
struct OnPerformCulling : System::MulticastDelegate {};

struct BatchRendererGroup : KavexObject
{
    OnPerformCulling* m_PerformCulling;

    void ctor(OnPerformCulling* cullingCallback);
    // Called by the engine: the group's delegate over the request, its
    // handle stored in the output; batched jobs are scheduled afterwards,
    // also when the delegate raises.
    static void InvokeOnPerformCulling(BatchRendererGroup* group, BatchCullingRequest& context,
                                       BatchRendererCullingOutput& cullingOutput);
};
} // namespace Rendering
} // namespace QuarnEngine
