#pragma once
// The meshing kind: manifest array "meshings". Its interface is an allocation
// toolkit for the provider's mesh generation: mesh info arrays, and per
// generation request an allocator that lays out one buffer for a mesh
// (AllocateMesh) or takes the provider's own buffers (SetMesh). The
// script-side requests that create generation requests are not built here:
// the instance holds their storage and settles pending ones on Stop and Shutdown.
#include <cstddef>
#include <cstdint>
#include "Modules/XR/Subsystems/XRSubsystemKind.h"
#include "Modules/XR/Subsystems/XRTrackableId.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Containers/hash_set.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Utilities/dynamic_array.h"

class AtomicStack;

// Plug-in ABI, 72 bytes.
struct XRMeshDescription
{
    void* positions;    // Vector3f
    void* normals;      // Vector3f or null
    void* tangents;     // Vector4f or null
    void* uvs;          // Vector2f or null
    void* colors;       // 4-byte colours or null
    void* indices;      // or null
    uint64_t vertexCount;
    uint64_t indexCount;
    int32_t indexFormat; // 0 16-bit, 1 32-bit, else no index buffer
    int32_t last;        // passed through from AllocateMesh
};
static_assert(sizeof(XRMeshDescription) == 72);
static_assert(offsetof(XRMeshDescription, vertexCount) == 48);
static_assert(offsetof(XRMeshDescription, indexFormat) == 64);

enum XRMeshVertexAttributes : uint32_t
{
    kXRMeshNormals = 1,
    kXRMeshTangents = 2,
    kXRMeshUVs = 4,
    kXRMeshColors = 8,
};

// One generation request's allocator.
class QuarnXRMeshDataAllocator
{
public:
    explicit QuarnXRMeshDataAllocator(MemLabelId label, uint32_t allowedAttributes = 0) : m_Label(label), m_Allowed(allowedAttributes) {}
    QuarnXRMeshDataAllocator(const QuarnXRMeshDataAllocator&) = delete;
    QuarnXRMeshDataAllocator& operator=(const QuarnXRMeshDataAllocator&) = delete;
    virtual ~QuarnXRMeshDataAllocator();

    // The provider's copy of a description laid out in the buffer; null,
    // after an error, for counts whose bytes pass the address space or a
    // buffer that cannot be had (then nothing changed).
    XRMeshDescription* AllocateMesh(uint64_t vertexCount, uint64_t indexCount, int32_t indexFormat, uint32_t attributes, int32_t last);
    // The provider's own buffers; pointers of attributes not allowed are cleared.
    void SetMesh(const XRMeshDescription& description);
    void SetUserData(void* userData) { m_UserData = userData; }

    const XRMeshDescription& GetActive() const { return m_Active; }
    size_t GetCapacity() const { return m_Capacity; }
    const void* GetBuffer() const { return m_Buffer; }
    uint32_t GetUsedAttributes() const { return m_Used; }
    void* GetUserData() const { return m_UserData; }
    bool IsEngineOwned() const { return m_EngineOwned != 0; }

private:
    MemLabelId m_Label;
    void* m_Buffer = nullptr;
    size_t m_Capacity = 0;
    uint32_t m_Allowed;
    uint32_t m_Used = 0;
    XRMeshDescription m_Active{};
    XRMeshDescription m_ProviderCopy{};
    void* m_UserData = nullptr;
    uint8_t m_EngineOwned = 0;
};

// Plug-in ABI, 24 bytes: a mesh id and 8 bytes the provider fills.
struct XRMeshInfo
{
    XRTrackableId id;
    uint8_t providerData[8];
};
static_assert(sizeof(XRMeshInfo) == 24);

using XRMeshInfoArray = dynamic_array<XRMeshInfo>;

// Plug-in ABI, 48 bytes. Nothing here calls these functions; the ones at 32
// and 40 are later additions.
struct QuarnXRMeshProvider
{
    void* userData;
    int32_t (*Function1)(QuarnSubsystemHandle handle, void* userData, void* a);
    int32_t (*Function2)(QuarnSubsystemHandle handle, void* userData, void* a, void* b);
    int32_t (*Function3)(QuarnSubsystemHandle handle, void* userData, void* a, void* b, void* c);
    int32_t (*Function4)(QuarnSubsystemHandle handle, void* userData);
    int32_t (*Function5)(QuarnSubsystemHandle handle, void* userData);
};
static_assert(sizeof(QuarnXRMeshProvider) == 48);

// The older provider, 32 bytes: the first three functions.
struct QuarnXRMeshProviderLegacy
{
    void* userData;
    int32_t (*Function1)(QuarnSubsystemHandle handle, void* userData, void* a);
    int32_t (*Function2)(QuarnSubsystemHandle handle, void* userData, void* a, void* b);
    int32_t (*Function3)(QuarnSubsystemHandle handle, void* userData, void* a, void* b, void* c);
};
static_assert(sizeof(QuarnXRMeshProviderLegacy) == 32);

// Plug-in ABI: the current table (the provider registration in slot 4,
// RegisterLifecycleProvider last) and the older one of the same shape.
template <class Provider>
struct IQuarnXRMeshingTable
{
    XRMeshInfo* (*AllocateMeshInfos)(XRMeshInfoArray* infos, uint32_t count);
    XRMeshDescription* (*AllocateMesh)(QuarnXRMeshDataAllocator* allocator, uint64_t vertexCount, uint64_t indexCount, int32_t indexFormat,
                                       uint32_t attributes, int32_t last);
    void (*SetMesh)(QuarnXRMeshDataAllocator* allocator, const XRMeshDescription* description);
    void (*SetMeshUserData)(QuarnXRMeshDataAllocator* allocator, void* userData);
    int32_t (*RegisterMeshProvider)(QuarnSubsystemHandle handle, const Provider* provider);
    int32_t (*RegisterLifecycleProvider)(const char* pluginName, const char* id, const QuarnLifecycleProvider* provider);
};
using IQuarnXRMeshing = IQuarnXRMeshingTable<QuarnXRMeshProvider>;
using IQuarnXRMeshingLegacy = IQuarnXRMeshingTable<QuarnXRMeshProviderLegacy>;
static_assert(sizeof(IQuarnXRMeshing) == 48);
static_assert(offsetof(IQuarnXRMeshing, RegisterMeshProvider) == 32);

struct XRMeshingKind
{
    static constexpr const char* kArrayName = "meshings";
    static constexpr const char* kDescriptorClass = "XRMeshSubsystemDescriptor";
    static constexpr const char* kManagedClass = "QuarnEngine.Experimental.XR.XRMeshSubsystem";
    static constexpr const char* kManagedDescriptorClass = "QuarnEngine.Experimental.XR.XRMeshSubsystemDescriptor";
    static constexpr uint32_t kLegacyVRRoles = 0;
    struct Fields
    {
        void Read(JSONRead& /*reader*/) {}
    };
    static void RegisterInterface();
};

class XRMeshingSubsystem final : public XRKindSubsystem<XRMeshingKind>
{
public:
    // A mesh generation request; the node links it into the pool.
    struct Request
    {
        AtomicNode node;
        uint32_t status;
        void* output;
        JobFence fence; // of the background job
        QuarnXRMeshDataAllocator allocator;

        explicit Request(uint32_t allowedAttributes) : node{}, status(0), output(nullptr), allocator(kMemVR, allowedAttributes) {}
    };
    static constexpr uint32_t kRequestCancelled = 3;

    XRMeshingSubsystem();
    // Frees the pooled requests and the maps.
    ~XRMeshingSubsystem() override;

    // Marks the pending requests cancelled, then the base Stop.
    void Stop() override;
    // Waits for the pending requests' jobs, marks them cancelled, runs the
    // queued main-thread completions, then the base Shutdown.
    void Shutdown() override;

    // 1 for a null handle; a null provider restores the defaults and answers
    // 1; else the defaults, then the user data and each given function, 0.
    int32_t RegisterMeshProvider(const QuarnXRMeshProvider* provider);

    const QuarnXRMeshProvider& GetProvider() const { return m_Provider; }
    // The request storage the script-side generation fills.
    core::hash_map<XRTrackableId, Request*, XRTrackableIdHash>& GetPendingRequests() { return m_Pending; }
    // A request (allocated under "VR") back to the pool, which frees it with the instance.
    void ReturnToPool(Request* request);

private:
    void CancelPendingRequests();

    QuarnXRMeshProvider m_Provider;
    core::hash_set<XRTrackableId, XRTrackableIdHash> m_MeshIds;
    core::hash_map<XRTrackableId, Request*, XRTrackableIdHash> m_Pending;
    AtomicStack* m_Pool;
};

using MeshSubsystemDescriptor = XRKindDescriptor<XRMeshingKind, XRMeshingSubsystem>;
