// System.Diagnostics.StackTrace over the runtime's per-thread method stack:
// the frames know their method and its class, never a file or a line.
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using System::Diagnostics::StackTrace;

namespace
{
// The runtime keeps no deeper stack than this.
constexpr int32_t kMaxCapturedFrames = 128;

void Capture(StackTrace* trace, int32_t skip)
{
    const KavexMethod* frames[kMaxCapturedFrames];
    const int32_t count = KavexGetCurrentFrames(frames, kMaxCapturedFrames, skip);
    auto* array = static_cast<KavexArrayOf<void*>*>(KavexArrayNew(gKavexClassSlot<void*>, uintptr_t(count)));
    if (!array)
        CorlibRaise("InvalidOperationException", "Out of memory capturing a stack trace");
    for (int32_t i = 0; i < count; ++i)
        (*array)[uintptr_t(i)] = const_cast<KavexMethod*>(frames[i]);
    KavexGCWriteBarrier(&trace->m_Frames, array);
}

struct StackTraceMembers : StackTrace
{
    // Called through an invoke: its own frame is the innermost one.
    void ctor() { Capture(this, 1); }
    void ctorSkip(int32_t skipFrames, bool) { Capture(this, 1 + (skipFrames > 0 ? skipFrames : 0)); }
    int32_t get_FrameCount() { return m_Frames ? int32_t(m_Frames->Length()) : 0; }
};
} // namespace

StackTrace* CorlibCaptureStackTrace(int32_t skip)
{
    auto* trace = static_cast<StackTrace*>(KavexObjectNew(gKavexClassSlot<StackTrace>));
    if (!trace)
        CorlibRaise("InvalidOperationException", "Out of memory capturing a stack trace");
    Capture(trace, skip);
    return trace;
}

KX_CLASS(kCorlibImage, "System.Diagnostics", "StackTrace", StackTrace, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Frames", &Self::m_Frames, kKavexFieldPrivate);
    kx.Method<&StackTraceMembers::ctor>(".ctor");
    kx.Method<&StackTraceMembers::ctorSkip>(".ctor");
    kx.Method<&StackTraceMembers::get_FrameCount>("get_FrameCount", kKavexMethodPublic);
KX_END()
