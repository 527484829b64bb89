// The script side of batch-renderer-group culling.
#include "managed/CoreModule/CoreBatchRendererGroup.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;
using namespace QuarnEngine::Rendering;

namespace
{
using PlaneView = BatchCullingView<Plane>;
using BatchVisibilityView = BatchCullingView<BatchVisibility>;
using VisibleIndexView = BatchCullingView<int32_t>;

// Releases the batched jobs when the call ends, however it ends.
struct ScheduleBatchedJobsOnExit
{
    ~ScheduleBatchedJobsOnExit()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Quarn::Jobs::JobHandle>, "ScheduleBatchedJobs", 0);
        site();
    }
};

struct OnPerformCullingMembers : OnPerformCulling
{
    Quarn::Jobs::JobHandle Invoke(BatchRendererGroup* group, BatchCullingContext context)
    {
        void* arguments[] = {group, &context};
        KavexObject* boxed = CorlibDelegateInvoke(this, arguments);
        return boxed ? *static_cast<const Quarn::Jobs::JobHandle*>(KavexObjectUnbox(boxed)) : Quarn::Jobs::JobHandle{};
    }
};
} // namespace

void BatchRendererGroup::ctor(OnPerformCulling* cullingCallback)
{
    m_PerformCulling = cullingCallback;
}

void BatchRendererGroup::InvokeOnPerformCulling(BatchRendererGroup* group, BatchCullingRequest& context,
                                                BatchRendererCullingOutput& cullingOutput)
{
    ScheduleBatchedJobsOnExit scheduleJobs;
    if (!group || !group->m_PerformCulling)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    const BatchCullingContext request{PlaneView{context.cullingPlanes, context.cullingPlaneCount},
                                      BatchVisibilityView{context.batchVisibility, context.batchVisibilityCount},
                                      VisibleIndexView{context.visibleIndices, context.visibleIndexCount},
                                      context.lodParameters};
    cullingOutput.cullingJobsFence =
        static_cast<OnPerformCullingMembers*>(group->m_PerformCulling)->Invoke(group, request);
}

#define QUARN_BATCH_CULLING_VIEW(Element, name)                                                                      \
    KX_CLASS(kCoreModuleImage, "QuarnEngine.Rendering", name, BatchCullingView<Element>, System::ValueType)          \
        kx.Flags(kKavexClassPublic | kKavexClassSealed);                                                             \
        kx.Field("m_Buffer", &Self::m_Buffer, kKavexFieldPrivate);                                                   \
        kx.Field("m_Length", &Self::m_Length, kKavexFieldPrivate);                                                   \
    KX_END()
QUARN_BATCH_CULLING_VIEW(Plane, "CullingPlaneView")
QUARN_BATCH_CULLING_VIEW(BatchVisibility, "BatchVisibilityView")
QUARN_BATCH_CULLING_VIEW(int32_t, "VisibleIndexView")
#undef QUARN_BATCH_CULLING_VIEW

KX_CLASS(kCoreModuleImage, "QuarnEngine.Rendering", "BatchVisibility", BatchVisibility, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("offset", &Self::offset);
    kx.Field("instancesCount", &Self::instancesCount);
    kx.Field("visibleCount", &Self::visibleCount);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Rendering", "BatchCullingContext", BatchCullingContext, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("cullingPlanes", &Self::cullingPlanes);
    kx.Field("batchVisibility", &Self::batchVisibility);
    kx.Field("visibleIndices", &Self::visibleIndices);
    kx.Field("lodParameters", &Self::lodParameters);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Rendering", "BatchCullingRequest", BatchCullingRequest, System::ValueType)
    kx.Flags(kKavexClassSealed);
    kx.Field("cullingPlanes", &Self::cullingPlanes, kKavexFieldPrivate);
    kx.Field("cullingPlaneCount", &Self::cullingPlaneCount, kKavexFieldPrivate);
    kx.Field("batchVisibility", &Self::batchVisibility, kKavexFieldPrivate);
    kx.Field("batchVisibilityCount", &Self::batchVisibilityCount, kKavexFieldPrivate);
    kx.Field("visibleIndices", &Self::visibleIndices, kKavexFieldPrivate);
    kx.Field("visibleIndexCount", &Self::visibleIndexCount, kKavexFieldPrivate);
    kx.Field("lodParameters", &Self::lodParameters, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Rendering", "BatchRendererCullingOutput", BatchRendererCullingOutput, System::ValueType)
    kx.Flags(kKavexClassSealed);
    kx.Field("cullingJobsFence", &Self::cullingJobsFence);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Rendering", "OnPerformCulling", OnPerformCulling, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<BatchRendererGroup>();
    kx.Method<&OnPerformCullingMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Rendering", "BatchRendererGroup", BatchRendererGroup, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_PerformCulling", &Self::m_PerformCulling, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.StaticMethod<&Self::InvokeOnPerformCulling>("InvokeOnPerformCulling");
KX_END()
