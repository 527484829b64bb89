/*
 * Gives XR plug-ins two function tables for delivering meshes and keeps, per meshing instance, the
 * provider functions they register. Registration through either table ends in
 * RegisterMeshProvider; the legacy table first wraps the older provider in a record whose
 * forwarding functions restore its own user data. Mesh memory goes through a per-request
 * allocator, which either carves one buffer into vertex and index arrays or adopts pointers the
 * provider already has. Stop and Shutdown cancel the requests in the pending map, while requests
 * handed back wait in a pool until the instance is destroyed.
 */
#include "Modules/XR/Subsystems/Meshing/XRMeshingSubsystem.h"
#include <cstring>
#include "Modules/XR/Subsystems/XRSubsystemKinds.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/PluginInterface/PluginInterfaceGUIDs.h"
#include "Runtime/Threads/AtomicStack.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kMeshingSourceFile = "Modules/XR/Subsystems/Meshing/XRMeshingSubsystem";

int32_t MeshFunction1Default(QuarnSubsystemHandle, void*, void*)
{
    return kXRFailure;
}
int32_t MeshFunction2Default(QuarnSubsystemHandle, void*, void*, void*)
{
    return kXRFailure;
}
int32_t MeshFunction3Default(QuarnSubsystemHandle, void*, void*, void*, void*)
{
    return kXRFailure;
}
int32_t MeshFunctionLaterDefault(QuarnSubsystemHandle, void*)
{
    return kXRFailure;
}
// Every function slot has a stub that answers failure, so a slot the provider leaves null still
// holds a callable pointer.
constexpr QuarnXRMeshProvider kMeshDefaults{nullptr, &MeshFunction1Default, &MeshFunction2Default, &MeshFunction3Default, &MeshFunctionLaterDefault,
                                            &MeshFunctionLaterDefault};

XRMeshInfo* AllocateMeshInfos(XRMeshInfoArray* infos, uint32_t count)
{
    if (!infos)
        return nullptr;
    return XRResizeZeroed(*infos, count, true);
}

XRMeshDescription* AllocateMesh(QuarnXRMeshDataAllocator* allocator, uint64_t vertexCount, uint64_t indexCount, int32_t indexFormat, uint32_t attributes,
                                int32_t last)
{
    return allocator ? allocator->AllocateMesh(vertexCount, indexCount, indexFormat, attributes, last) : nullptr;
}

void SetMesh(QuarnXRMeshDataAllocator* allocator, const XRMeshDescription* description)
{
    if (allocator && description)
        allocator->SetMesh(*description);
}

void SetMeshUserData(QuarnXRMeshDataAllocator* allocator, void* userData)
{
    if (allocator)
        allocator->SetUserData(userData);
}

int32_t RegisterMeshProviderSlot(QuarnSubsystemHandle handle, const QuarnXRMeshProvider* provider)
{
    if (!handle)
        return kXRFailure;
    return static_cast<XRMeshingSubsystem*>(handle)->RegisterMeshProvider(provider);
}

// The older provider's record: its copy, the new provider's user data.
struct LegacyMeshRecord
{
    QuarnXRMeshProviderLegacy old;
};

// The record arrives in the user data position. The older function must get its own userData
// instead, so each forwarder unwraps the record and swaps it in.
int32_t ForwardMesh1(QuarnSubsystemHandle handle, void* record, void* a)
{
    const auto& old = static_cast<LegacyMeshRecord*>(record)->old;
    return old.Function1(handle, old.userData, a);
}
int32_t ForwardMesh2(QuarnSubsystemHandle handle, void* record, void* a, void* b)
{
    const auto& old = static_cast<LegacyMeshRecord*>(record)->old;
    return old.Function2(handle, old.userData, a, b);
}
int32_t ForwardMesh3(QuarnSubsystemHandle handle, void* record, void* a, void* b, void* c)
{
    const auto& old = static_cast<LegacyMeshRecord*>(record)->old;
    return old.Function3(handle, old.userData, a, b, c);
}
int32_t MeshNotSupported(QuarnSubsystemHandle, void*)
{
    return kXRNotSupported;
}

int32_t RegisterLegacyMeshProvider(QuarnSubsystemHandle handle, const QuarnXRMeshProviderLegacy* provider)
{
    // A null handle ends in failure here; a null provider with a valid handle resets the instance
    // to its defaults and also answers failure.
    if (!handle || !provider)
        return RegisterMeshProviderSlot(handle, nullptr);
    auto* instance = static_cast<XRMeshingSubsystem*>(handle);
    auto* record = XRNew<LegacyMeshRecord>(kMeshingSourceFile, __LINE__, LegacyMeshRecord{*provider});
    // The registered provider's user data points at this record, so the instance takes it over and
    // it can outlive this call.
    instance->AddOwnedRecord(record);
    // Functions the older provider lacks are passed as null, not as forwarders, so the failure
    // stub stays in place and no forwarder calls a null pointer. The last two have no older
    // counterpart and answer not supported.
    const QuarnXRMeshProvider current{record,
                                      provider->Function1 ? &ForwardMesh1 : nullptr,
                                      provider->Function2 ? &ForwardMesh2 : nullptr,
                                      provider->Function3 ? &ForwardMesh3 : nullptr,
                                      &MeshNotSupported,
                                      &MeshNotSupported};
    return instance->RegisterMeshProvider(&current);
}

// Both tables name these slots alike, so one template fills them; only RegisterMeshProvider
// differs in type and is set by each caller.
template <class Table>
void FillSharedMeshingSlots(Table& table)
{
    table.AllocateMeshInfos = &AllocateMeshInfos;
    table.AllocateMesh = &AllocateMesh;
    table.SetMesh = &SetMesh;
    table.SetMeshUserData = &SetMeshUserData;
    table.RegisterLifecycleProvider = &RegisterLifecycleProvider;
}

void FillMeshingInterface(void* memory)
{
    IQuarnXRMeshing& table = *static_cast<IQuarnXRMeshing*>(memory);
    FillSharedMeshingSlots(table);
    table.RegisterMeshProvider = &RegisterMeshProviderSlot;
}

void FillMeshingLegacyInterface(void* memory)
{
    IQuarnXRMeshingLegacy& table = *static_cast<IQuarnXRMeshingLegacy*>(memory);
    FillSharedMeshingSlots(table);
    table.RegisterMeshProvider = &RegisterLegacyMeshProvider;
}

// Bytes of each per-vertex array, in layout order after the positions.
struct MeshAttributeLayout
{
    uint32_t bit;
    uint32_t size;
    // The member pointer lets AllocateMesh and SetMesh handle all optional arrays in one loop; a
    // new attribute needs a row here, a bit and a description field.
    void* XRMeshDescription::*pointer;
};
constexpr MeshAttributeLayout kMeshAttributes[] = {
    {kXRMeshNormals, 12, &XRMeshDescription::normals},
    {kXRMeshTangents, 16, &XRMeshDescription::tangents},
    {kXRMeshUVs, 8, &XRMeshDescription::uvs},
    {kXRMeshColors, 4, &XRMeshDescription::colors},
};
constexpr uint32_t kMeshPositionSize = 12;

uint32_t IndexSize(int32_t indexFormat)
{
    // Any other format yields 0, which makes the index bytes 0 whatever the index count and leaves
    // the indices pointer null.
    return indexFormat == 0 ? 2 : indexFormat == 1 ? 4 : 0;
}
} // namespace

QuarnXRMeshDataAllocator::~QuarnXRMeshDataAllocator()
{
    // Only the allocator's own buffer is freed; pointers taken through SetMesh remain the
    // provider's to release.
    if (m_Buffer)
        FreeMemory(m_Buffer, m_Label);
}

XRMeshDescription* QuarnXRMeshDataAllocator::AllocateMesh(uint64_t vertexCount, uint64_t indexCount, int32_t indexFormat, uint32_t attributes,
                                                          int32_t last)
{
    // Attributes the request does not allow are dropped silently, so the provider must check the
    // returned pointers for null before writing.
    const uint32_t used = attributes & m_Allowed;
    uint64_t vertexSize = kMeshPositionSize;
    for (const MeshAttributeLayout& attribute : kMeshAttributes)
        vertexSize += (used & attribute.bit) ? attribute.size : 0;
    // With normals and UVs a vertex takes 12 + 12 + 8 = 32 bytes, so 100 vertices and 300 16-bit
    // indices need 3200 + 600 = 3800 bytes.
    uint64_t vertexBytes = 0, indexBytes = 0, needed = 0;
    if (__builtin_mul_overflow(vertexSize, vertexCount, &vertexBytes) || __builtin_mul_overflow(uint64_t{IndexSize(indexFormat)}, indexCount, &indexBytes) ||
        __builtin_add_overflow(vertexBytes, indexBytes, &needed) || needed > SIZE_MAX)
    {
        const core::string message = Format("An XR mesh of %llu vertices and %llu indices is too large to be allocated",
                                            static_cast<unsigned long long>(vertexCount), static_cast<unsigned long long>(indexCount));
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kMeshingSourceFile, __LINE__));
        return nullptr;
    }
    // The buffer only grows, and a smaller mesh reuses it. With zero counts and no buffer yet,
    // nothing is allocated and the description returned has a null positions pointer.
    if (m_Capacity < needed)
    {
        // A buffer the memory cannot give is reported as every allocation's is.
        void* buffer = AllocateMemory(static_cast<size_t>(needed), 16, m_Label, 0, kMeshingSourceFile, __LINE__);
        if (!buffer)
            return nullptr;
        // The old buffer goes only once the new one exists, so a failed allocation leaves the
        // previous mesh intact. Its contents are not copied, and pointers from an earlier
        // description die here.
        if (m_Buffer)
            FreeMemory(m_Buffer, m_Label);
        m_Buffer = buffer;
        m_Capacity = static_cast<size_t>(needed);
    }
    m_Active = XRMeshDescription{};
    m_Active.vertexCount = vertexCount;
    m_Active.indexCount = indexCount;
    m_Active.indexFormat = indexFormat;
    m_Active.last = last;
    m_Used = used;
    // Arrays lie one after another, not interleaved. In the 100-vertex example normals start at
    // byte 1200, UVs at 2400 and indices at 3200. Each vertex element size is a multiple of 4,
    // which keeps 32-bit indices aligned.
    char* at = static_cast<char*>(m_Buffer);
    m_Active.positions = at;
    at += kMeshPositionSize * vertexCount;
    for (const MeshAttributeLayout& attribute : kMeshAttributes)
    {
        if (!(used & attribute.bit))
            continue;
        m_Active.*attribute.pointer = at;
        at += attribute.size * vertexCount;
    }
    if (IndexSize(indexFormat) != 0)
        m_Active.indices = at;
    m_EngineOwned = 1;
    // The provider gets a separate copy, so changing its fields does not alter m_Active; the
    // arrays behind the pointers are shared. The next AllocateMesh or SetMesh overwrites this
    // copy.
    m_ProviderCopy = m_Active;
    return &m_ProviderCopy;
}

void QuarnXRMeshDataAllocator::SetMesh(const XRMeshDescription& description)
{
    m_ProviderCopy = description;
    m_Active = description;
    m_EngineOwned = 0;
    m_Used = 0;
    // Only the active description is filtered. If normals and UVs are allowed and the provider
    // supplies normals and colours, m_Used becomes 1 and the active colours pointer is cleared.
    // Positions and indices pass unfiltered.
    for (const MeshAttributeLayout& attribute : kMeshAttributes)
    {
        if (description.*attribute.pointer && (m_Allowed & attribute.bit))
            m_Used |= attribute.bit;
        else
            m_Active.*attribute.pointer = nullptr;
    }
}

XRMeshingSubsystem::XRMeshingSubsystem()
    : m_Provider(kMeshDefaults), m_MeshIds(kMemHashMap), m_Pending(kMemHashMap), m_Pool(XRNew<AtomicStack>(kMeshingSourceFile, __LINE__))
{
}

XRMeshingSubsystem::~XRMeshingSubsystem()
{
    // ReturnToPool stored the request's address in the node, which is how the whole request is
    // recovered from it here.
    while (AtomicNode* node = m_Pool->Pop())
        XRDelete(static_cast<Request*>(node->m_Data[0]));
    XRDelete(m_Pool);
}

void XRMeshingSubsystem::ReturnToPool(Request* request)
{
    request->node.m_Data[0] = request;
    m_Pool->Push(&request->node);
}

void XRMeshingSubsystem::CancelPendingRequests()
{
    // Entries stay in the map; only their status and output change.
    for (auto& entry : m_Pending)
    {
        entry.second->status = kRequestCancelled;
        entry.second->output = nullptr;
    }
}

void XRMeshingSubsystem::Stop()
{
    if (!IsRunning())
        return;
    // Jobs already running are not waited for here; Shutdown does that.
    CancelPendingRequests();
    BaseStop();
}

void XRMeshingSubsystem::Shutdown()
{
    BackgroundJobQueue* queue = GetBackgroundJobQueue();
    if (queue)
    {
        // Waiting comes first so that no pending job is still running when its request is changed.
        // Cancelling before the queued main-thread jobs run means they find the status cancelled
        // and the output null.
        for (auto& entry : m_Pending)
        {
            while (!queue->IsFenceDone(entry.second->fence))
                ThreadYield();
        }
    }
    CancelPendingRequests();
    if (queue)
        queue->ExecuteMainThreadJobs();
    BaseShutdown();
}

int32_t XRMeshingSubsystem::RegisterMeshProvider(const QuarnXRMeshProvider* provider)
{
    // Starting from the defaults keeps functions of a previously registered provider from
    // lingering beside the new ones. The fields are copied, so the caller's struct need not
    // outlive the call.
    m_Provider = kMeshDefaults;
    if (!provider)
        return kXRFailure;
    m_Provider.userData = provider->userData;
    if (provider->Function1)
        m_Provider.Function1 = provider->Function1;
    if (provider->Function2)
        m_Provider.Function2 = provider->Function2;
    if (provider->Function3)
        m_Provider.Function3 = provider->Function3;
    if (provider->Function4)
        m_Provider.Function4 = provider->Function4;
    if (provider->Function5)
        m_Provider.Function5 = provider->Function5;
    return kXRSuccess;
}

void XRMeshingKind::RegisterInterface()
{
    // Two GUIDs give access to the same kind, so a plug-in's choice of table decides which
    // provider struct its registration is read as.
    RegisterXRKindInterface(kXRMeshingSubsystemGUID, sizeof(IQuarnXRMeshing), &FillMeshingInterface);
    RegisterXRKindInterface(kXRMeshingSubsystemLegacyGUID, sizeof(IQuarnXRMeshingLegacy), &FillMeshingLegacyInterface);
}

XRSubsystemDescriptor* CreateXRMeshingPrototype()
{
    return XRNew<MeshSubsystemDescriptor>(__FILE__, __LINE__);
}
