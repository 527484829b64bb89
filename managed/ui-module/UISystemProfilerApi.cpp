// QuarnEngine.UISystemProfilerApi: profiler samples and markers of the UI.
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
// Forwards the UI's profiler samples and markers to the engine's internal calls, and registers the
// class through which scripts reach the same three calls. Each method keeps its call site in a
// function-local static, so the site is built on the first call and reused afterwards.
void UISystemProfilerApi::BeginSample(SampleType type)
{
    // The enum crosses the call as a plain int32_t, its underlying type.
    static const KavexInternalCallSite<void(int32_t)> site(&gKavexClassSlot<UISystemProfilerApi>, "BeginSample", 1);
    site(static_cast<int32_t>(type));
}

void UISystemProfilerApi::EndSample(SampleType type)
{
    static const KavexInternalCallSite<void(int32_t)> site(&gKavexClassSlot<UISystemProfilerApi>, "EndSample", 1);
    site(static_cast<int32_t>(type));
}

void UISystemProfilerApi::AddMarker(KavexString* name, Object* target)
{
    static const KavexInternalCallSite<void(KavexString*, Object*)> site(&gKavexClassSlot<UISystemProfilerApi>,
                                                                         "AddMarker", 2);
    site(name, target);
}
} // namespace QuarnEngine

using namespace QuarnEngine;
using SampleType = UISystemProfilerApi::SampleType;

// Sealed and abstract together are how the runtime marks a static class: it can be neither
// instantiated nor derived from.
KX_CLASS(kUIModuleImage, "QuarnEngine", "UISystemProfilerApi", UISystemProfilerApi, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed | kKavexClassAbstract);
    kx.StaticInternalCall<void(SampleType)>("BeginSample");
    kx.StaticInternalCall<void(SampleType)>("EndSample");
    kx.StaticInternalCall<void(KavexString*, Object*)>("AddMarker");
KX_END()

KX_CLASS(kUIModuleImage, "QuarnEngine", "SampleType", SampleType, System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Registered as a nested type, so scripts name it through its declaring class.
    kx.NestedIn<UISystemProfilerApi>();
KX_END()
