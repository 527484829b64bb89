/*
 * Keeps the culling groups in one list, has the spheres of all of them culled for a camera pass
 * and reports changed states to script. A group registers itself in its constructor and leaves the
 * list in its destructor. Culling jobs write the current state bytes; once they are done, those
 * are compared with the previous bytes, and the differences are recorded and sent. Since a script
 * may destroy groups from inside an event, the manager notes which group is sending, and removal
 * clears that note so the loop can tell.
 */
#include "Runtime/Camera/Culling/CullingGroupManager.h"
#include <algorithm>
#include <atomic>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Culling/CullingGroupCulling.h"
#include "Runtime/Jobs/Internal/JobQueue.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"

namespace
{
const char kCullingGroupSource[] = "Runtime/Camera/Culling/CullingGroupManager";

CullingGroupManager* gCullingGroupManager = nullptr;
std::atomic<int32_t> gLiveCullingGroups{0};

// Does nothing once the manager exists: GetCullingGroupManager calls it at each access, so a
// caller may come ahead of the static initialisation entry.
void CreateCullingGroupManager(void*)
{
    if (gCullingGroupManager)
        return;
    void* const memory = AllocateMemory(sizeof(CullingGroupManager), alignof(CullingGroupManager), kMemCulling, 0, kCullingGroupSource, __LINE__);
    gCullingGroupManager = new (memory) CullingGroupManager();
}

void DestroyCullingGroupManager(void*)
{
    if (!gCullingGroupManager)
        return;
    gCullingGroupManager->~CullingGroupManager();
    FreeMemory(gCullingGroupManager, kMemCulling);
    gCullingGroupManager = nullptr;
}

// "SendEvents" (group object, events, count); a missing method sends nothing.
void InvokeSendEvents(ScriptingObjectPtr group, const CullingGroupEvent* events, int32_t count)
{
    const CoreScriptingClasses* const core = GetCoreScriptingClasses();
    ScriptingMethodPtr const method = core ? core->CullingGroup_SendEvents : nullptr;
    if (!method)
        return;
    // The script gets the address of the caller's temporary array, which is valid only until the
    // call returns.
    ScriptingInvocation invocation(method);
    invocation.Arguments().AddObject(group);
    invocation.Arguments().AddPointer(events);
    invocation.Arguments().AddInt(count);
    invocation.InvokeChecked();
}
} // namespace

CullingGroup::CullingGroup(ScriptingObjectPtr managed)
{
    if (managed)
        m_ScriptingObject.AcquireWeak(managed);
    GetCullingGroupManager().AddCullingGroup(*this);
}

CullingGroup::~CullingGroup()
{
    // Leaves the list first, so the manager holds no pointer to a group whose arrays are gone. If
    // this group is sending events right now, this also tells the sending loop to stop using it.
    GetCullingGroupManager().RemoveCullingGroup(*this);
    m_States.clear_dealloc();
    m_PreviousStates.clear_dealloc();
    m_DistanceBands.clear_dealloc();
    m_ScriptingObject.ReleaseAndClear();
    m_SphereArray.ReleaseAndClear();
}

void CullingGroup::SetBoundingSpheres(ScriptingArrayPtr spheres, int32_t count)
{
    // The old array is let go and the counts drop to 0 first, so a null or rejected array leaves
    // an empty group, not a stale pointer.
    m_SphereArray.ReleaseAndClear();
    m_BoundingSpheres = nullptr;
    m_SphereCapacity = 0;
    m_SphereCount = 0;
    if (spheres)
    {
        if (Scripting::GetManagedArrayElementSize(spheres) == sizeof(Vector4f))
        {
            m_SphereArray.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(spheres));
            m_BoundingSpheres = Scripting::GetScriptingArrayStart<Vector4f>(spheres);
            m_SphereCapacity = static_cast<int32_t>(std::min<uint32_t>(Scripting::GetScriptingArrayLength(spheres), INT32_MAX));
        }
        else
            SubmitLogEntry(MakeLogEntry("Culling group bounding spheres must be an array of four-float elements.", kLogModeError,
                                        kCullingGroupSource, __LINE__));
    }
    // Both arrays span the whole sphere array, not just the count in use, so
    // SetBoundingSphereCount can raise the count later without resizing them.
    m_States.clear();
    m_States.resize_zeroed(static_cast<size_t>(m_SphereCapacity), true);
    m_PreviousStates.clear();
    m_PreviousStates.resize_zeroed(static_cast<size_t>(m_SphereCapacity), true);
    SetBoundingSphereCount(count);
}

void CullingGroup::SetBoundingSphereCount(int32_t count)
{
    m_SphereCount = std::clamp(count, 0, m_SphereCapacity);
}

void CullingGroup::SetDistanceBands(const float* distances, int32_t count)
{
    // Stored squared because the band test works on squared distances, and four times over for its
    // four-wide loop: 10 and 20 become 100 four times, then 400 four times. A null pointer removes
    // the bands.
    const int32_t kept = distances ? std::clamp(count, 0, kMaxCullingGroupDistanceBands) : 0;
    m_DistanceBands.resize_uninitialized(static_cast<size_t>(kept) * 4, true);
    for (int32_t i = 0; i < kept; ++i)
        std::fill_n(m_DistanceBands.data() + i * 4, 4, distances[i] * distances[i]);
}

Vector3f CullingGroup::GetReferencePoint() const
{
    if (Transform* const transform = m_ReferenceTransform.Resolve())
        return transform->GetPosition();
    return m_ReferencePoint;
}

void CullingGroup::SendVisibleChanges()
{
    SendChanges(true);
}

void CullingGroup::SendOtherChanges()
{
    SendChanges(false);
}

// A sphere going from 0x01 to 0x81 is sent in the visible pass. One going from 0x80 to 0x00 is
// skipped there with its previous byte unchanged, so the second pass still finds the difference.
void CullingGroup::SendChanges(bool visibleOnly)
{
    dynamic_array<CullingGroupEvent> events(kMemTempAlloc);
    for (int32_t i = 0; i < m_SphereCount; ++i)
    {
        const uint8_t current = m_States[i];
        const uint8_t previous = m_PreviousStates[i];
        if (current == previous || (visibleOnly && (current & kCullingGroupVisibleBit) == 0))
            continue;
        events.push_back(CullingGroupEvent{i, previous, current});
        // Recorded before the script runs, so the second pass does not report this change again.
        m_PreviousStates[i] = current;
    }
    // The call may destroy this group: nothing of it is touched afterwards.
    InvokeSendEvents(m_ScriptingObject.Resolve(), events.data(), static_cast<int32_t>(events.size()));
}

void CullingGroupManager::AddCullingGroup(CullingGroup& group)
{
    // An index of -1 marks a group outside the list; the test prevents a second entry for the same
    // group.
    if (group.m_ManagerIndex >= 0)
        return;
    group.m_ManagerIndex = static_cast<int32_t>(m_Groups.size());
    m_Groups.push_back(&group);
}

void CullingGroupManager::RemoveCullingGroup(CullingGroup& group)
{
    const int32_t index = group.m_ManagerIndex;
    if (index < 0 || static_cast<size_t>(index) >= m_Groups.size() || m_Groups[index] != &group)
        return;
    CullingGroup* const last = m_Groups.back();
    // Removing A from A, B, C leaves C, B, with C at index 0. When the group is itself the last,
    // these writes hit its own slot and index, which is why -1 is stored only after them.
    m_Groups[index] = last;
    last->m_ManagerIndex = index;
    m_Groups.pop_back();
    group.m_ManagerIndex = -1;
    if (m_SendingGroup == &group)
        m_SendingGroup = nullptr;
}

void CullingGroupManager::CullAndSendEvents(const SceneCullingParameters& parameters, int32_t cameraInstanceID, CullingOutput& output,
                                            const JobFence& dependsOn)
{
    CullAndSendEventsOnQueue(GetJobQueue(), parameters, cameraInstanceID, output, dependsOn);
}

void CullingGroupManager::CullAndSendEventsOnQueue(JobQueue* queue, const SceneCullingParameters& parameters, int32_t cameraInstanceID,
                                                   CullingOutput& output, const JobFence& dependsOn)
{
    JobFence fence;
    ScheduleCullingGroupCulling(queue, fence, m_Groups, parameters, cameraInstanceID, output, dependsOn);
    // The jobs may still be writing state bytes until this wait ends, and the loop below reads
    // them.
    if (queue && fence.NamesGroup())
        queue->WaitForGroup(fence.group, fence.tag, kJobWaitRunJobs);

    // Scripts may create and destroy groups from their events: the list is
    // read afresh at every step, and a slot whose group went is visited again
    // for the group that moved into it.
    size_t i = 0;
    while (i < m_Groups.size())
    {
        CullingGroup* const group = m_Groups[i];
        if (group->m_TargetCameraID != cameraInstanceID)
        {
            ++i;
            continue;
        }
        // RemoveCullingGroup nulls m_SendingGroup if this group goes away, so the pointer
        // comparisons below detect that without reading the destroyed group.
        m_SendingGroup = group;
        group->SendVisibleChanges();
        if (m_SendingGroup == group)
            group->SendOtherChanges();
        const bool destroyed = m_SendingGroup != group;
        m_SendingGroup = nullptr;
        if (!destroyed)
            ++i;
    }
}

CullingGroupManager& GetCullingGroupManager()
{
    CreateCullingGroupManager(nullptr);
    return *gCullingGroupManager;
}

CullingGroup* CreateCullingGroup(ScriptingObjectPtr managed)
{
    void* const memory = AllocateMemory(sizeof(CullingGroup), alignof(CullingGroup), kMemCulling, 0, kCullingGroupSource, __LINE__);
    if (!memory)
        return nullptr;
    gLiveCullingGroups.fetch_add(1, std::memory_order_relaxed);
    return new (memory) CullingGroup(managed);
}

void DestroyCullingGroup(CullingGroup* group)
{
    if (!group)
        return;
    group->~CullingGroup();
    FreeMemory(group, kMemCulling);
    gLiveCullingGroups.fetch_sub(1, std::memory_order_relaxed);
}

int32_t GetLiveCullingGroupCount()
{
    return gLiveCullingGroups.load(std::memory_order_relaxed);
}

static StaticInitCleanupEntry gCullingGroupManagerStaticInit(&CreateCullingGroupManager, &DestroyCullingGroupManager, -1);
