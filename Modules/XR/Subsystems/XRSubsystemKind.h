#pragma once
// The machinery every XR subsystem kind is built from: its descriptor class,
// the JSON object that reads the kind's array out of a manifest, the running
// instance and the interface table registered under the kind's GUID. A kind
// is a traits struct:
//
//     struct XRPlaneKind
//     {
//         static constexpr const char* kArrayName = "planes";
//         static constexpr const char* kDescriptorClass = "XRPlaneSubsystemDescriptor"; // the reader's type name
//         static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRPlaneSubsystem";
//         static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRPlaneSubsystemDescriptor";
//         static constexpr uint32_t kLegacyVRRoles = 0;
//         struct Fields { void Read(JSONRead&) {} };   // the kind's own manifest keys
//         static void RegisterInterface();             // the kind's table(s)
//     };
//
// A kind with state of its own derives its instance class from
// XRKindSubsystem<Kind> and names it as the descriptor's second argument:
// XRKindDescriptor<XRPlaneKind, XRPlaneSubsystem>.
#include <cstdint>
#include "Modules/XR/XRMemory.h"
#include "Modules/XR/XRSubsystem.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/PluginInterface/PluginInterface.h"

// Reads the array under `arrayName` of the manifest text into the object's
// descriptors: absent or null gives none, another JSON type "Unexpected node type." and none.
class XRKindJsonObjectBase : public XRJsonObject
{
public:
    using XRJsonObject::XRJsonObject;
    void Read(const char* manifestText, const char* descriptorClass);

protected:
    // count fresh descriptors of the kind, replacing none (called at most once).
    virtual void CreateDescriptors(uint32_t count) = 0;
};

template <class Descriptor>
class XRKindJsonObject : public XRKindJsonObjectBase
{
public:
    using XRKindJsonObjectBase::XRKindJsonObjectBase;
    ~XRKindJsonObject() override
    {
        for (uint32_t i = 0; i < m_Count; ++i)
            m_Descriptors[i].~Descriptor();
        FreeMemory(m_Descriptors, kMemVR);
    }
    uint32_t GetDescriptorCount() const override { return m_Count; }
    XRSubsystemDescriptor* GetDescriptor(uint32_t index) override { return &m_Descriptors[index]; }

protected:
    void CreateDescriptors(uint32_t count) override
    {
        if (count == 0 || m_Descriptors)
            return;
        m_Descriptors = static_cast<Descriptor*>(AllocateMemory(sizeof(Descriptor) * count, alignof(Descriptor), kMemVR, 0, __FILE__, __LINE__));
        for (uint32_t i = 0; i < count; ++i)
            new (&m_Descriptors[i]) Descriptor();
        m_Count = count;
    }

private:
    Descriptor* m_Descriptors = nullptr;
    uint32_t m_Count = 0;
};

template <class Kind>
class XRKindSubsystem : public XRSubsystem
{
public:
    int32_t Initialize() override { return BaseInitialize(); }
    int32_t Start() override
    {
        if (IsRunning())
            return kXRSuccess;
        return BaseStart();
    }
    void Stop() override
    {
        if (IsRunning())
            BaseStop();
    }
    void Shutdown() override { BaseShutdown(); }
    const char* GetManagedClass() const override { return Kind::kManagedClass; }
};

// Instance: the kind's running class, an XRSubsystem constructible without arguments.
template <class Kind, class Instance = XRKindSubsystem<Kind>>
class XRKindDescriptor : public XRSubsystemDescriptor
{
public:
    using Fields = typename Kind::Fields;

    XRSubsystem* CreateInstance() const override { return XRNew<Instance>(__FILE__, __LINE__); }
    XRJsonObject* CreateJsonObject(const char* manifestText) const override
    {
        auto* object = XRNew<XRKindJsonObject<XRKindDescriptor>>(__FILE__, __LINE__, Kind::kArrayName);
        object->Read(manifestText, Kind::kDescriptorClass);
        return object;
    }
    const char* GetManagedClass() const override { return Kind::kManagedDescriptorClass; }
    void RegisterProviderInterface() const override { Kind::RegisterInterface(); }
    const char* GetJsonArrayName() const override { return Kind::kArrayName; }
    uint32_t GetLegacyVRRoles() const override { return Kind::kLegacyVRRoles; }

    const Fields& GetFields() const { return m_Fields; }

protected:
    void ReadKindFields(JSONRead& reader) override { m_Fields.Read(reader); }

private:
    Fields m_Fields;
};

// Registers a table of `size` bytes under the GUID unless one is registered
// there: filled by fill, allocated under "VR" and kept for the process.
void RegisterXRKindInterface(const PluginInterfaceGUID& guid, size_t size, void (*fill)(void* table));

// Whether `count` elements of `elementSize` bytes can be counted in bytes at
// all. The counts providers give are taken as they come (real devices send
// clouds of millions of points and meshes of tens of MiB): a buffer is refused
// only when its bytes pass the address space or the memory is not there.
inline bool XRProviderBufferFits(uint64_t count, uint64_t elementSize)
{
    return elementSize == 0 || count <= SIZE_MAX / elementSize;
}

// The error for a provider buffer that cannot be had, with the request's size.
void ReportXRProviderBufferRefused(uint64_t count, uint64_t elementSize);

// Room for count elements in the array, its elements as they were; false
// (after the error) when the buffer cannot be had, the array unchanged.
template <class T>
bool XRReserveProviderBuffer(dynamic_array<T>& array, uint64_t count)
{
    if (XRProviderBufferFits(count, sizeof(T)) && array.try_reserve(count))
        return true;
    ReportXRProviderBufferRefused(count, sizeof(T));
    return false;
}

// The plug-in slots' resize: the array becomes count zeroed elements (its
// capacity exactly count when it was short); its first element. A buffer
// that cannot be had leaves the array as it was and gives null.
template <class T>
T* XRResizeZeroed(dynamic_array<T>& array, uint64_t count, bool exact)
{
    if (!XRReserveProviderBuffer(array, count))
        return nullptr;
    array.clear();
    array.resize_zeroed(count, exact);
    return array.data();
}

// A kind's per-frame job record, under "TempJobAlloc", and its release.
template <class T, class... Args>
T* XRNewJobRecord(Args&&... args)
{
    void* memory = AllocateMemory(sizeof(T), alignof(T), kMemTempJobAlloc, 0, __FILE__, __LINE__);
    return new (memory) T(std::forward<Args>(args)...);
}

template <class T>
void XRDeleteJobRecord(T* record)
{
    if (!record)
        return;
    record->~T();
    FreeMemory(record, kMemTempJobAlloc);
}

// The one job a kind runs per frame: scheduled in XR frame callback list 1,
// waited for and applied in list 2. At most one record is pending; a record
// still pending when the next is scheduled is waited for and dropped.
template <class Job>
class XRFrameJob
{
public:
    XRFrameJob() = default;
    XRFrameJob(const XRFrameJob&) = delete;
    XRFrameJob& operator=(const XRFrameJob&) = delete;
    ~XRFrameJob() { Cancel(); }

    void Schedule(Job* job, void (*run)(void* job))
    {
        Cancel();
        m_Pending = job;
        ScheduleJob(m_Fence, run, job);
    }
    // The finished record, now the caller's (XRDeleteJobRecord); null when none is pending.
    Job* Take()
    {
        if (!m_Pending)
            return nullptr;
        if (m_Fence.NamesGroup())
            SyncFence(m_Fence);
        Job* job = m_Pending;
        m_Pending = nullptr;
        return job;
    }
    // Waits for a pending record and frees it.
    void Cancel() { XRDeleteJobRecord(Take()); }
    bool IsPending() const { return m_Pending != nullptr; }

private:
    JobFence m_Fence;
    Job* m_Pending = nullptr;
};

// What a kind with one job per frame schedules in list 1 and completes in list 2.
class XRFrameJobOwner
{
public:
    virtual void ScheduleUpdate() = 0;
    virtual void CompleteUpdate() = 0;

protected:
    ~XRFrameJobOwner() = default;
};

// Adds (or removes) the owner's ScheduleUpdate to list 1 and CompleteUpdate to
// list 2. The lists hold functions of this library only, so an entry added
// from one module is found when another removes it.
void SetXRFrameJobCallbacks(bool add, XRFrameJobOwner& owner);

// A kind whose instance runs one job per frame: Start adds the owner's
// callbacks; Stop removes both, waits for and drops a pending job, then runs
// the base Stop. Derived's destructor calls CancelJob (the job reads
// Derived's provider copy).
template <class Kind, class Job>
class XRFrameJobSubsystem : public XRKindSubsystem<Kind>, public XRFrameJobOwner
{
public:
    int32_t Start() override
    {
        if (this->IsRunning())
            return kXRSuccess;
        const int32_t result = this->BaseStart();
        if (result == kXRSuccess)
            SetXRFrameJobCallbacks(true, *this);
        return result;
    }
    void Stop() override
    {
        if (!this->IsRunning())
            return;
        SetXRFrameJobCallbacks(false, *this);
        m_Job.Cancel();
        this->BaseStop();
    }
    bool HasPendingJob() const { return m_Job.IsPending(); }

protected:
    void CancelJob() { m_Job.Cancel(); }

    XRFrameJob<Job> m_Job;
};
