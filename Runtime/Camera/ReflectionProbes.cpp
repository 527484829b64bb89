/*
 * Keeps the registered reflection probes, queues their refreshes and publishes what culling and
 * shaders read of them. RenderProbe turns a request into steps; while realtime probes are enabled,
 * Update works through them, taking a probe through face capture, mip filtering and a final blend
 * into its texture. Meanwhile the probe borrows a target set from a keyed pool and returns it at
 * the end. UpdateProbeData rebuilds the published arrays under the mutex, and WriteProbeRecord
 * patches a single entry. The functions at the end install and tick the managed reflection system.
 */
#include "Runtime/Camera/ReflectionProbes.h"
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ReflectionProbe.h"
#include "Runtime/Camera/ReflectionProbeAnchorManager.h"
#include "Runtime/Camera/ReflectionProbeCapture.h"
#include "Runtime/Camera/CubemapPasses.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Shaders/TextureDecodeValues.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Misc/GameObjectAddComponent.h"
#include "Runtime/Profiler/ProfilerCategories.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/SpookyHashV2.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
const char kReflectionProbesSource[] = "Runtime/Camera/ReflectionProbes";
constexpr uint32_t kProbeObjectHideFlags = 61;
constexpr int32_t kReflectionCameraType = 16;
constexpr int32_t kProbeEventAdded = 0;
constexpr int32_t kProbeEventRemoved = 1;

ReflectionProbes gReflectionProbes;
// Atomic, so the flag can be set and read on different threads without a lock.
std::atomic<bool> gReflectionSystemInstanceDirty{false};
ProfilerMarker gReflectionProbesUpdateMarker(kProfilerCategoryRender, "ReflectionProbes.Update");
ReflectionProbeEventListener gProbeEventListener = nullptr;

ReflectionProbeCaptureCalls MakeDefaultCaptureCalls()
{
    ReflectionProbeCaptureCalls calls;
    calls.renderFaces = &RenderReflectionProbeFacesWithCamera;
    calls.convolve = &ConvolveCubemap;
    calls.blend = &BlendCubemap;
    return calls;
}

// Replaceable table of the capture stages. A stage whose entry is null is skipped, while the
// bookkeeping around it still runs.
ReflectionProbeCaptureCalls gCaptureCalls = MakeDefaultCaptureCalls();

void LogProbeWarning(const core::string& message, const Object* context, int32_t line)
{
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kReflectionProbesSource, line);
    entry.instanceID = context ? context->GetInstanceID() : -1;
    SubmitLogEntry(entry);
}

// Tells the native listener first and the scripting side second. The scripting half is left out
// without a scripting manager or the managed method, so probes can come and go without scripting.
void RaiseProbeEvent(ReflectionProbe& probe, int32_t event)
{
    if (gProbeEventListener)
        gProbeEventListener(probe, event);
    if (!GetScriptingManager())
        return;
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (!core || !core->ReflectionProbe_CallReflectionProbeEvent)
        return;
    ScriptingInvocation invocation(core->ReflectionProbe_CallReflectionProbeEvent);
    invocation.Arguments().AddObject(Scripting::ScriptingWrapperFor(&probe));
    invocation.Arguments().AddInt(event);
    invocation.objectInstanceIDContextForException = probe.GetInstanceID();
    invocation.Invoke();
}

// A null texture is passed on as a null object, so the scripting side also hears about a cleared
// default.
void RaiseDefaultReflectionEvent(Texture* texture)
{
    if (!GetScriptingManager())
        return;
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (!core || !core->ReflectionProbe_CallSetDefaultReflection)
        return;
    ScriptingInvocation invocation(core->ReflectionProbe_CallSetDefaultReflection);
    invocation.Arguments().AddObject(texture ? Scripting::ScriptingWrapperFor(texture) : nullptr);
    invocation.Invoke();
}

int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetFrameCount() : 0;
}

Texture* ResolveTexture(int32_t instanceID)
{
    return PPtr<Texture>::FromInstanceID(instanceID).Resolve();
}

// Without a texture the format falls back to 0, so callers get decode values for the black cube as
// well.
DecodeValues DecodeValuesAt(const Texture* texture, float intensity)
{
    const int32_t colorSpace = GetActiveColorSpace();
    return GetDecodeValuesWithIntensity(texture ? texture->GetLightmapFormat() : 0, colorSpace == 1, colorSpace, intensity);
}

Vector4f ToVector(const DecodeValues& values)
{
    return Vector4f(values[0], values[1], values[2], values[3]);
}

// Steps hold raw probe pointers, so a leaving probe's steps must go before the probe does. The
// remaining steps keep their order, which keeps other probes' face steps ahead of their filter
// steps.
void DropProbeSteps(dynamic_array<ReflectionProbeRefreshStep>& steps, const ReflectionProbe& probe)
{
    steps.erase(std::remove_if(steps.begin(), steps.end(), [&](const ReflectionProbeRefreshStep& step) { return step.probe == &probe; }),
                steps.end());
}

// Does nothing for a set that does not own its textures. Resolving first passes over textures that
// are already gone, and zeroing the ID keeps a destroyed texture from being looked up again.
void DestroyTargetSetTextures(ReflectionProbeTargetSet& set)
{
    if (!set.ownsTextures)
        return;
    for (PPtr<RenderTexture>& texture : set.textures)
    {
        if (RenderTexture* resolved = texture.Resolve())
            DestroySingleObject(resolved);
        texture.SetInstanceID(0);
    }
}

Transform* ProbeTransform(const ReflectionProbe& probe)
{
    const GameObject* gameObject = probe.GetGameObjectPtr();
    return gameObject ? gameObject->GetTransformPtr() : nullptr;
}
} // namespace

// Copies the table, so the caller's need not outlive the call; null restores the built-in stages.
void SetReflectionProbeCaptureCalls(const ReflectionProbeCaptureCalls* calls)
{
    gCaptureCalls = calls ? *calls : MakeDefaultCaptureCalls();
}

void SetReflectionProbeEventListener(ReflectionProbeEventListener listener)
{
    gProbeEventListener = listener;
}

// Frees only the set records; their textures are destroyed in Clear and ClearFreeTargetSets.
ReflectionProbes::~ReflectionProbes()
{
    for (ReflectionProbeTargetSet* set : m_Pool)
        delete set;
}

// Empties the manager and puts its settings back to fixed values. Probes are not owned here, so
// they are only detached: their set pointers are nulled before the sets are deleted, or they would
// dangle.
void ReflectionProbes::Clear()
{
    for (ReflectionProbe* probe : m_Probes)
    {
        probe->SetProbeIndex(-1);
        probe->SetTargetSet(nullptr);
    }
    m_Probes.clear();
    m_ImmediateRequests.clear();
    m_TimeSliced.clear();
    for (ReflectionProbeTargetSet* set : m_Pool)
    {
        DestroyTargetSetTextures(*set);
        delete set;
    }
    m_Pool.clear();
    {
        Mutex::AutoLock lock(m_ProbeData.mutex);
        m_ProbeData.bounds.clear();
        m_ProbeData.records.clear();
        m_ProbeData.published.clear();
    }
    m_DefaultReflection.SetInstanceID(0);
    m_DefaultReflectionIntensity = 1.0f;
    m_ProbeCamera = 0;
    // Neither 0 nor 1, so the next Update sees a change whichever way the quality setting stands.
    m_RealtimeProbesEnabled = -1;
    m_ReflectionBounces = 1;
    m_Accepting = true;
}

// The order counts: requests are queued first, then the probe data is rebuilt, and only then do
// the queued steps run, so captures made in this call work from the probes' current placement.
bool ReflectionProbes::BuiltinUpdate()
{
    ProfilerAutoSample sample(gReflectionProbesUpdateMarker);
    // Requests may drop probes from the list: walk a copy.
    dynamic_array<ReflectionProbe*> probes(kMemTempAlloc);
    probes.insert(probes.end(), m_Probes.data(), m_Probes.size());
    for (ReflectionProbe* probe : probes)
    {
        // Not forced: a probe whose refresh is still pending is left alone, so a time-sliced
        // refresh can reach its last step instead of starting over every frame.
        if (probe->GetMode() == kReflectionProbeRealtime && probe->GetRefreshMode() == kReflectionProbeRefreshEveryFrame)
            RenderProbe(*probe, probe->GetTimeSlicingMode(), nullptr, false);
    }
    UpdateProbeData();
    return Update();
}

bool ReflectionProbes::IsRegistered(const ReflectionProbe& probe) const
{
    return std::find(m_Probes.begin(), m_Probes.end(), &probe) != m_Probes.end();
}

// Expects a probe that is not registered yet, since the list is not searched for duplicates.
void ReflectionProbes::AddProbe(ReflectionProbe& probe)
{
    m_Probes.push_back(&probe);
    RaiseProbeEvent(probe, kProbeEventAdded);
    probe.SetDirty(true);
    // Queued as one complete refresh whatever the time-slicing mode, so the first capture finishes
    // within a single Update instead of being spread over several.
    if (probe.GetMode() == kReflectionProbeRealtime && probe.GetRefreshMode() == kReflectionProbeRefreshEveryFrame)
        ScheduleRefresh(kReflectionProbeStepCompleteRefresh, probe, kReflectionProbeAllFaces);
}

// The last probe fills the gap, so removal does not keep the list's order: taking the second of
// four probes out leaves the first, fourth and third. Record indices can therefore change at the
// next UpdateProbeData.
void ReflectionProbes::RemoveProbe(ReflectionProbe& probe)
{
    RaiseProbeEvent(probe, kProbeEventRemoved);
    probe.SetProbeIndex(-1);
    auto found = std::find(m_Probes.begin(), m_Probes.end(), &probe);
    if (found != m_Probes.end())
    {
        *found = m_Probes.back();
        m_Probes.pop_back();
    }
    DropProbeSteps(m_ImmediateRequests, probe);
    DropProbeSteps(m_TimeSliced, probe);
    // Only a set still in the pool goes back to it.
    ReflectionProbeTargetSet* set = probe.GetTargetSet();
    if (set && std::find(m_Pool.begin(), m_Pool.end(), set) != m_Pool.end())
        set->isFree = true;
    probe.ReleaseRealtimeTexture();
}

// Returns an instance ID chosen by mode, or 0 for an unknown mode. A realtime probe goes through
// its choices in order: a request target that still resolves, its own texture once a refresh has
// made it valid, then the baked texture.
int32_t ReflectionProbes::GetTexture(const ReflectionProbe& probe) const
{
    switch (probe.GetMode())
    {
        case kReflectionProbeCustom: return probe.GetCustomBakedTextureID();
        case kReflectionProbeRealtime:
        {
            if (Texture* target = ResolveTexture(probe.GetRequestTargetID()))
                return target->GetInstanceID();
            RenderTexture* realtime = probe.GetRealtimeTexture();
            if (realtime && probe.IsRealtimeTextureValid())
                return realtime->GetInstanceID();
            return probe.GetBakedTextureID();
        }
        case kReflectionProbeBaked: return probe.GetBakedTextureID();
        default:
        {
            const core::string message = Format("Unknown probe mode: %d", probe.GetMode());
            SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kReflectionProbesSource, __LINE__));
            return 0;
        }
    }
}

// Queues a refresh and returns its render ID, which is the current frame count. If a refresh is
// pending and force is false, nothing is queued and the earlier ID comes back: a request in frame
// 40 gets 40, and an unforced one in frame 42 still gets 40 while the first is pending.
int32_t ReflectionProbes::RenderProbe(ReflectionProbe& probe, int32_t timeSlicing, Texture* target, bool force)
{
    // The steps below are refused for an unregistered probe.
    if (!IsRegistered(probe))
        LogProbeWarning("Attempting to update a disabled Reflection Probe. Action will be ignored.", &probe, __LINE__);
    if (probe.IsRefreshPending() && !force)
        return probe.GetRenderID();
    probe.SetRefreshPending(false);
    // A set held by an abandoned refresh goes back to the pool, or it would stay taken for good.
    if (ReflectionProbeTargetSet* held = probe.GetTargetSet())
        held->isFree = true;
    probe.SetTargetSet(nullptr);
    probe.SetRequestTarget(target);
    probe.SetDirty(true);
    if (timeSlicing == kReflectionProbeNoTimeSlicing)
    {
        ScheduleRefresh(kReflectionProbeStepCompleteRefresh, probe, kReflectionProbeAllFaces);
    }
    else
    {
        if (timeSlicing == kReflectionProbeIndividualFaces)
        {
            // The masks are 1, 2, 4, 8, 16 and 32, one step per face. With the two filter steps
            // that makes 8 steps, against 3 when the faces are drawn together. Update runs one
            // such step per call, so this is also the least number of Updates the refresh takes.
            for (uint32_t face = 0; face < 6; ++face)
                ScheduleRefresh(kReflectionProbeStepRenderFaces, probe, 1u << face);
        }
        else
        {
            ScheduleRefresh(kReflectionProbeStepRenderFaces, probe, kReflectionProbeAllFaces);
        }
        ScheduleRefresh(kReflectionProbeStepFilterFirstMip, probe, kReflectionProbeAllFaces);
        ScheduleRefresh(kReflectionProbeStepFilterRemainingMips, probe, kReflectionProbeAllFaces);
        // ScheduleRefresh marks only complete refreshes as pending, so time-sliced ones are marked
        // here.
        probe.SetRefreshPending(true);
    }
    const int32_t renderID = CurrentFrame();
    probe.SetRenderID(renderID);
    return renderID;
}

// Puts complete refreshes into the immediate queue and other kinds into the time-sliced one.
// Requests are refused while Update is running steps, when m_Accepting is false; otherwise a
// capture could keep queuing immediate work and Update's loop might not end.
void ReflectionProbes::ScheduleRefresh(int32_t kind, ReflectionProbe& probe, uint32_t faceMask)
{
    if (!IsRegistered(probe))
        return;
    if (!m_Accepting)
    {
        LogProbeWarning(Format("Reflection Probe '%s' cannot schedule a refresh at this point. Recursive rendering has been detected.",
                               probe.GetName()),
                        &probe, __LINE__);
        return;
    }
    const ReflectionProbeRefreshStep step{&probe, faceMask, kind};
    if (kind != kReflectionProbeStepCompleteRefresh)
    {
        m_TimeSliced.push_back(step);
        return;
    }
    // Another complete refresh of the same probe would repeat the same work, so the queued one
    // serves both requests.
    for (const ReflectionProbeRefreshStep& queued : m_ImmediateRequests)
    {
        if (queued.probe == &probe && queued.kind == kReflectionProbeStepCompleteRefresh)
            return;
    }
    m_ImmediateRequests.push_back(step);
    probe.SetRefreshPending(true);
}

// Returns true only when a remaining-mips step ran, so a complete refresh on its own yields false.
// Missing quality settings count as enabled. When realtime probes are switched off nothing runs
// and both queues stay as they are.
bool ReflectionProbes::Update()
{
    const QualitySettings* quality = GetQualitySettings();
    const int32_t enabled = !quality || quality->GetCurrent().realtimeReflectionProbes ? 1 : 0;
    if (enabled != m_RealtimeProbesEnabled)
        m_RealtimeProbesEnabled = enabled;
    if (!enabled)
        return false;

    m_Accepting = false;
    bool finished = false;
    // Realtime GI always reports its systems ready here, so on-awake probes never wait.
    while (!m_ImmediateRequests.empty())
    {
        // Copied before the erase, which shifts the next entry into the front slot that a
        // reference would name.
        const ReflectionProbeRefreshStep step = m_ImmediateRequests.front();
        m_ImmediateRequests.erase(m_ImmediateRequests.begin());
        ExecuteStep(step);
        finished |= step.kind == kReflectionProbeStepFilterRemainingMips;
        if (IsGfxDeviceCreated())
            GetGfxDevice().FinishRendering();
    }
    // One step per call is what spreads a time-sliced refresh over frames. The queue is shared, so
    // steps of several probes run in the order they were requested.
    if (!m_TimeSliced.empty())
    {
        const ReflectionProbeRefreshStep step = m_TimeSliced.front();
        m_TimeSliced.erase(m_TimeSliced.begin());
        ExecuteStep(step);
        finished |= step.kind == kReflectionProbeStepFilterRemainingMips;
    }
    m_Accepting = true;
    return finished;
}

void ReflectionProbes::ExecuteStep(const ReflectionProbeRefreshStep& step)
{
    ReflectionProbe& probe = *step.probe;
    switch (step.kind)
    {
        case kReflectionProbeStepRenderFaces: RenderFaces(probe, step.faceMask); break;
        case kReflectionProbeStepFilterFirstMip: FilterMips(probe, false); break;
        case kReflectionProbeStepFilterRemainingMips:
            // Only the last step of a time-sliced refresh finishes the probe, because finishing
            // gives back the target set that the earlier steps filled.
            FilterMips(probe, true);
            FinishProbe(probe);
            break;
        case kReflectionProbeStepCompleteRefresh:
            // Each bounce is a whole pass that ends by publishing the probe's texture, so with 3
            // bounces the second and third captures can show what the pass before them produced. A
            // bounce count of 0 or less still gives one pass.
            for (int32_t bounce = 0; bounce < std::max(m_ReflectionBounces, 1); ++bounce)
            {
                RenderFaces(probe, kReflectionProbeAllFaces);
                FilterMips(probe, false);
                FilterMips(probe, true);
                FinishProbe(probe);
            }
            break;
        default: break;
    }
}

// Draws the masked faces into the first texture of the probe's target set. A step that finds no
// set acquires one, and it stays on the probe until FinishProbe, so faces drawn by separate steps
// land in the same texture.
void ReflectionProbes::RenderFaces(ReflectionProbe& probe, uint32_t faceMask)
{
    // With one bounce probes must not see each other's reflections.
    const bool oneBounce = m_ReflectionBounces == 1;
    if (oneBounce)
        PointProbesAtBlackCube();
    ReflectionProbeTargetSet* set = probe.GetTargetSet() ? probe.GetTargetSet() : AcquireTargetSet(probe);
    RenderTexture* target = set->textures[0].Resolve();
    Camera* camera = GetProbeCamera();
    if (target && camera && gCaptureCalls.renderFaces)
        gCaptureCalls.renderFaces(probe, *camera, *target, faceMask);
    // The full rebuild puts back the texture IDs that were replaced by the black cube for the
    // capture.
    if (oneBounce)
        UpdateProbeData();
}

// Both halves work on the same two textures of the set, so the first mip has to be filtered before
// the remaining ones, with no FinishProbe in between to give the set away.
void ReflectionProbes::FilterMips(ReflectionProbe& probe, bool remaining)
{
    ReflectionProbeTargetSet* set = probe.GetTargetSet() ? probe.GetTargetSet() : AcquireTargetSet(probe);
    if (!gCaptureCalls.convolve)
        return;
    RenderTexture* first = set->textures[0].Resolve();
    RenderTexture* second = set->textures[1].Resolve();
    if (remaining)
        gCaptureCalls.convolve(first, second, 1, kReflectionProbeAllFaces, 2, -1, true);
    else
        gCaptureCalls.convolve(first, second, 1, kReflectionProbeAllFaces, 1, 1, false);
}

// Moves the filtered cube into the texture the probe shows, then closes the refresh. The valid
// flag is set before WriteProbeRecord because GetTexture passes over a realtime texture that is
// not valid; without a request target, the record would otherwise get the baked texture.
void ReflectionProbes::FinishProbe(ReflectionProbe& probe)
{
    ReflectionProbeTargetSet* set = probe.GetTargetSet() ? probe.GetTargetSet() : AcquireTargetSet(probe);
    RenderTexture* source = set->textures[0].Resolve();
    Texture* requested = ResolveTexture(probe.GetRequestTargetID());
    RenderTexture* destination = nullptr;
    if (requested)
    {
        // Only a render texture can be drawn into; any other target keeps the probe's own texture.
        destination = requested->IsRenderTexture() ? static_cast<RenderTexture*>(requested) : nullptr;
        if (destination)
        {
            // The request target takes over, so the probe's own texture is destroyed. The pointer
            // is cleared straight after, or GetTexture could reach a destroyed object.
            if (RenderTexture* own = probe.GetRealtimeTexture())
                DestroySingleObject(own);
            probe.SetRealtimeTexture(nullptr);
        }
    }
    if (!destination)
    {
        destination = probe.GetRealtimeTexture();
        if (!destination)
        {
            destination = CreateReflectionProbeTexture(probe, requested);
            probe.SetRealtimeTexture(destination);
        }
    }
    // Both inputs are the same cube, so the blend serves as a copy into the destination.
    if (destination && gCaptureCalls.blend)
        gCaptureCalls.blend(source, source, destination, 1.0f);
    if (destination)
        destination->IncrementImageUpdateCount();
    probe.SetRealtimeTextureValid(true);
    probe.SetRefreshPending(false);
    probe.SetLastRefreshFrame(CurrentFrame());
    WriteProbeRecord(probe);
    probe.SetDirty(false);
    // Freed and detached together: a probe that kept its pointer could draw into a set that
    // another probe has taken since.
    set->isFree = true;
    probe.SetTargetSet(nullptr);
}

// Hands out a free pooled set with a matching key or builds a new one, and ties it to the probe.
// The key covers the device, probe type, face size, HDR use and colour space, so a change in any
// of these leads to a different set. Equal 128-bit hashes are taken as equal settings.
ReflectionProbeTargetSet* ReflectionProbes::AcquireTargetSet(ReflectionProbe& probe)
{
    const Texture* target = ResolveTexture(probe.GetRequestTargetID());
    const bool hdr = IsReflectionProbeHDRInUse(probe);
    const int32_t colorSpace = GetActiveColorSpace();
    struct
    {
        uint64_t deviceKey;
        int32_t type;
        // A request target's width wins over the probe's resolution: a 256-wide target gives 256
        // here even if the probe itself asks for 128.
        int32_t faceSize;
        uint8_t hdr;
        int32_t colorSpace;
        uint8_t linearLDR;
    } fields{IsGfxDeviceCreated() ? GetGfxDevice().GetDeviceCacheKey() : 0, probe.GetProbeType(),
             target ? target->GetDataWidth() : probe.GetResolution(), static_cast<uint8_t>(hdr), colorSpace,
             static_cast<uint8_t>(colorSpace == 1 && !hdr)};
    // Hashed field by field: the record's padding bytes are not part of the key.
    uint8_t bytes[22];
    uint8_t* cursor = bytes;
    // The appended sizes 8 + 4 + 4 + 1 + 4 + 1 fill the 22-byte buffer exactly. A new key field
    // needs the buffer enlarged by its size, or append would write past the end.
    auto append = [&cursor](const void* value, size_t size) {
        std::memcpy(cursor, value, size);
        cursor += size;
    };
    append(&fields.deviceKey, 8);
    append(&fields.type, 4);
    append(&fields.faceSize, 4);
    append(&fields.hdr, 1);
    append(&fields.colorSpace, 4);
    append(&fields.linearLDR, 1);
    uint64_t key[2] = {0, 0};
    SpookyHash::Hash128(bytes, sizeof(bytes), &key[0], &key[1]);

    ReflectionProbeTargetSet* found = nullptr;
    for (ReflectionProbeTargetSet* set : m_Pool)
    {
        if (set->isFree && set->key[0] == key[0] && set->key[1] == key[1])
        {
            found = set;
            break;
        }
    }
    if (!found)
    {
        found = new ReflectionProbeTargetSet();
        found->key[0] = key[0];
        found->key[1] = key[1];
        found->ownsTextures = true;
        for (PPtr<RenderTexture>& texture : found->textures)
        {
            RenderTexture* created = CreateReflectionProbeTexture(probe, target);
            // A failed creation is stored as ID 0; RenderFaces then finds no target and skips the
            // capture.
            texture.SetInstanceID(created ? created->GetInstanceID() : 0);
        }
        m_Pool.push_back(found);
    }
    found->isFree = false;
    probe.SetTargetSet(found);
    return found;
}

// Compacts the pool in place: busy, free, busy becomes busy, busy. Busy sets have to stay because
// a probe still points at them. The write position never runs ahead of the read position, so no
// unread entry is overwritten.
void ReflectionProbes::ClearFreeTargetSets()
{
    auto kept = m_Pool.begin();
    for (ReflectionProbeTargetSet* set : m_Pool)
    {
        if (!set->isFree)
        {
            *kept++ = set;
            continue;
        }
        DestroyTargetSetTextures(*set);
        delete set;
    }
    m_Pool.erase(kept, m_Pool.end());
}

// The rebuild comes before the event, so a handler already finds the new default data in place. A
// null texture clears the default, and the black cube takes its place.
void ReflectionProbes::SetDefaultReflection(Texture* texture, float intensity)
{
    m_DefaultReflection.SetInstanceID(texture ? texture->GetInstanceID() : 0);
    m_DefaultReflectionIntensity = intensity;
    UpdateProbeData();
    RaiseDefaultReflectionEvent(texture);
}

// usedFallback tells the caller that the black cube stands in for a default texture that is unset
// or no longer resolves.
Texture* ReflectionProbes::GetDefaultReflectionTexture(bool& usedFallback) const
{
    Texture* texture = m_DefaultReflection.Resolve();
    usedFallback = texture == nullptr;
    return texture ? texture : static_cast<Texture*>(GetBuiltinBlackCubeTexture());
}

// Infinite extents keep the default reflection from being confined to a box. Both entries are
// equal and the factor is 0, so blending the pair gives the default texture.
void ReflectionProbes::ComputeDefaultReflectionData()
{
    const Texture* texture = m_DefaultReflection.Resolve();
    ReflectionProbeBlendEntry entry;
    const float infinity = std::numeric_limits<float>::infinity();
    entry.extents = Vector3f(infinity, infinity, infinity);
    entry.textureID = texture ? static_cast<int32_t>(texture->GetTextureID()) : static_cast<int32_t>(GetBuiltinBlackCubeTextureID());
    entry.hdrDecode = ToVector(DecodeValuesAt(texture, m_DefaultReflectionIntensity));
    m_DefaultReflectionData.entries[0] = entry;
    m_DefaultReflectionData.entries[1] = entry;
    m_DefaultReflectionData.blendFactor = 0.0f;
}

namespace
{
// Takes no lock itself: both callers hold the probe data's mutex, since out lies in the published
// array.
void FillPublishedProbeData(const ReflectionProbes& manager, const ReflectionProbe& probe, ReflectionProbePublishedData& out)
{
    const Texture* texture = ResolveTexture(manager.GetTexture(probe));
    // Reset first, so a patched entry keeps nothing from its earlier state and a probe without a
    // transform gets the identity matrix.
    out = ReflectionProbePublishedData();
    out.textureID = texture ? static_cast<int32_t>(texture->GetTextureID()) : static_cast<int32_t>(GetBuiltinBlackCubeTextureID());
    out.hdrDecode = ToVector(DecodeValuesAt(texture, probe.GetIntensityMultiplier()));
    out.boxOffset = probe.GetBoxOffset();
    out.blendDistance = probe.GetBlendDistance();
    Transform* transform = ProbeTransform(probe);
    if (transform)
        out.localToWorld = transform->GetLocalToWorldMatrix();
    out.importance = probe.GetImportance();
    out.textureInstanceID = texture ? texture->GetInstanceID() : 0;
    out.boxProjection = probe.GetBoxProjection() ? 1 : 0;
    const ReflectionProbeAnchorManager* anchors = GetReflectionProbeAnchorManager();
    out.isAnchor = transform && anchors && anchors->HasAnchor(*transform) ? 1 : 0;
    out.probeInstanceID = probe.GetInstanceID();
    const GameObject* gameObject = probe.GetGameObjectPtr();
    out.scene = gameObject ? gameObject->GetScene() : 0;
    out.cullingMask = probe.GetCullingMask();
}
} // namespace

// Fills the three arrays in step, so one index names the same probe in each. The index counts
// published probes only: probes of types 0, 1 and 0 get 0, -1 and 1. It can therefore differ from
// the place in m_Probes.
void ReflectionProbes::UpdateProbeData()
{
    // Held over the whole rebuild, so a job that takes the mutex sees the old arrays or the new
    // ones, not a mixture.
    Mutex::AutoLock lock(m_ProbeData.mutex);
    m_ProbeData.bounds.reserve(m_Probes.size());
    m_ProbeData.records.reserve(m_Probes.size());
    m_ProbeData.published.reserve(m_Probes.size());
    m_ProbeData.bounds.clear();
    m_ProbeData.records.clear();
    m_ProbeData.published.clear();
    ComputeDefaultReflectionData();
    for (ReflectionProbe* probe : m_Probes)
    {
        if (probe->GetProbeType() != 0)
        {
            probe->SetProbeIndex(-1);
            continue;
        }
        probe->SetProbeIndex(static_cast<int32_t>(m_ProbeData.records.size()));
        // Probe boxes do not turn with their transform: the frame is the world's.
        ReflectionProbeRecord& record = m_ProbeData.records.emplace_back();
        Transform* transform = ProbeTransform(*probe);
        record.position = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
        m_ProbeData.bounds.push_back(AABB(probe->GetWorldCenter(), probe->GetExtents()));
        FillPublishedProbeData(*this, *probe, m_ProbeData.published.emplace_back());
    }
}

// Refreshes the published entry only; bounds and position wait for the next UpdateProbeData. A
// probe with index -1, such as one of nonzero type, has no entry and is skipped.
void ReflectionProbes::WriteProbeRecord(const ReflectionProbe& probe)
{
    Mutex::AutoLock lock(m_ProbeData.mutex);
    const int32_t index = probe.GetProbeIndex();
    if (index < 0 || static_cast<size_t>(index) >= m_ProbeData.published.size())
        return;
    FillPublishedProbeData(*this, probe, m_ProbeData.published[index]);
}

// Replaces the texture IDs and leaves the other fields alone. The change lasts until the entries
// are written again, which RenderFaces brings about after its capture.
void ReflectionProbes::PointProbesAtBlackCube()
{
    Mutex::AutoLock lock(m_ProbeData.mutex);
    const int32_t blackCube = static_cast<int32_t>(GetBuiltinBlackCubeTextureID());
    for (ReflectionProbePublishedData& data : m_ProbeData.published)
        data.textureID = blackCube;
}

// Creates the capture camera on first use and remembers it by instance ID instead of pointer: once
// the camera is destroyed the ID no longer resolves and a new one is made. On failure it returns
// null, and RenderFaces skips the capture.
Camera* ReflectionProbes::GetProbeCamera()
{
    if (Camera* camera = PPtr<Camera>::FromInstanceID(m_ProbeCamera).Resolve())
        return camera;
    GameObject* gameObject = CreateGameObjectWithHideFlags("Reflection Probes Camera", true, kProbeObjectHideFlags, "Camera", nullptr);
    Camera* camera = gameObject ? static_cast<Camera*>(gameObject->QueryComponentByType(Camera::GetClassType())) : nullptr;
    if (!camera)
        return nullptr;
    // Disabled, so it does not render along with the scene's cameras; captures drive it directly.
    camera->SetEnabled(false);
    camera->SetCameraType(kReflectionCameraType);
    m_ProbeCamera = camera->GetInstanceID();
    return camera;
}

ReflectionProbes& GetReflectionProbes()
{
    return gReflectionProbes;
}

// The release store pairs with the acquire load in IsReflectionSystemInstanceDirty, so a thread
// that reads true from it also sees what this thread wrote beforehand.
void SetReflectionSystemInstanceDirty()
{
    gReflectionSystemInstanceDirty.store(true, std::memory_order_release);
}

bool IsReflectionSystemInstanceDirty()
{
    return gReflectionSystemInstanceDirty.load(std::memory_order_acquire);
}

void ClearReflectionSystemInstanceDirty()
{
    gReflectionSystemInstanceDirty.store(false, std::memory_order_release);
}

// Looks for both managed methods up front, so no system object is created that could not then be
// handed to the settings.
bool InstallBuiltinRuntimeReflectionSystem()
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (!core || !core->BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New ||
        !core->ScriptableRuntimeReflectionSystemSettings_set_Internal_ScriptableRuntimeReflectionSystemSettings_system)
        return false;
    ScriptingObjectPtr builtin = CoreScriptingInvokers::BuiltinRuntimeReflectionSystem_Internal_BuiltinRuntimeReflectionSystem_New();
    if (!builtin)
        return false;
    CoreScriptingInvokers::ScriptableRuntimeReflectionSystemSettings_set_Internal_ScriptableRuntimeReflectionSystemSettings_system(builtin);
    return true;
}

// The managed call receives the addresses of the wrapper and of result. Since result starts as
// false, an answer that is not written counts as false, like a missing method or wrapper.
bool TickRuntimeReflectionSystem()
{
    const CoreScriptingClasses* core = GetCoreScriptingClasses();
    if (!core || !core->ScriptableRuntimeReflectionSystemSettings_get_Internal_ScriptableRuntimeReflectionSystemSettings_instance)
        return false;
    ScriptingObjectPtr wrapper =
        CoreScriptingInvokers::ScriptableRuntimeReflectionSystemSettings_get_Internal_ScriptableRuntimeReflectionSystemSettings_instance();
    if (!wrapper)
        return false;
    bool result = false;
    CoreScriptingInvokers::ScriptableRuntimeReflectionSystemWrapper_Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(
        &wrapper, &result);
    return result;
}
