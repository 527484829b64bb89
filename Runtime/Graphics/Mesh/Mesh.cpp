// The mesh object: its payload and copy on write, users and listeners, ids,
// collision and device buffer releases, and channel extraction.
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include <cstring>
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/MeshAsyncUpload.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/IDAllocator.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Mesh/Mesh.cpp";
Type gMeshType;

// Indexed by shader channel number, so the order of the names has to follow the channel constants.
const char* const kMeshChannelMessageNames[kShaderChannelCount] = {
    "vertices", "normals", "tangents", "colors", "uv",  "uv2",           "uv3",
    "uv4",      "uv5",     "uv6",      "uv7",    "uv8", "blend weights", "blend indices"};

struct MeshIDGenerator
{
    IDAllocator ids{kMemResource};
};
RuntimeStatic<MeshIDGenerator> gMeshIDGenerator(kMemResource, "Rendering", "MeshIDGenerator", RuntimeStaticCreation::kOnFirstUse);

// Makes a list head empty (circular on itself).
template <class Node>
void InitListHead(Node& head)
{
    head.m_Prev = &head;
    head.m_Next = &head;
}

// Unlinks every node after the head, zeroing their links.
template <class Node>
void UnlinkAll(Node& head)
{
    // The next pointer is read before the links are zeroed. The nodes belong to the users and can
    // outlive the mesh, so none may keep a pointer to its list head. The null test ends the walk
    // on a head that was never made circular.
    for (Node* node = head.m_Next; node && node != &head;)
    {
        Node* next = node->m_Next;
        node->m_Prev = nullptr;
        node->m_Next = nullptr;
        node = next;
    }
    InitListHead(head);
}

// Appends the node, first taking it out of any list it is already in. The old tail is reached
// through head.m_Prev, so that pointer is overwritten last: adding B behind A sets B's links to A
// and the head, then A's next, then the head's previous.
template <class Node>
void LinkAtTail(Node& head, Node& node)
{
    node.RemoveFromList();
    node.m_Prev = head.m_Prev;
    node.m_Next = &head;
    head.m_Prev->m_Next = &node;
    head.m_Prev = &node;
}
} // namespace

const char* GetMeshChannelMessageName(int32_t channel)
{
    return channel >= 0 && channel < kShaderChannelCount ? kMeshChannelMessageNames[channel] : "";
}

uint32_t AllocateMeshID()
{
    return gMeshIDGenerator->ids.AllocateIndex();
}

void ReleaseMeshID(uint32_t id)
{
    // Id 0 stands for no id, as in a mesh that has not been awakened yet.
    if (id != 0)
        gMeshIDGenerator->ids.Free(id);
}

Mesh::Mesh(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_BonesAABB(label), m_BoneNameHashes(label)
{
    InitListHead(m_ObjectUsers);
    InitListHead(m_MeshListeners);
    // The payload's first reference belongs to the mesh and is given back in CleanupBeforeDelete
    // or, failing that, in the destructor.
    m_SharedMeshData = SharedMeshData::Create(label);
    m_SharedMeshData->GetSubMeshes().push_back(SubMesh());
}

// Repeats part of CleanupBeforeDelete for a mesh destroyed without it. After that call the payload
// is null and the id 0, so neither is released twice.
Mesh::~Mesh()
{
    UnlinkAll(m_ObjectUsers);
    UnlinkAll(m_MeshListeners);
    ReleaseCollisionShapes();
    ReleaseMeshAsyncUploadRequest(m_PendingAsyncUpload);
    m_PendingAsyncUpload = nullptr;
    if (m_SharedMeshData)
        m_SharedMeshData->Release();
    ReleaseMeshID(m_MeshID);
}

QUARN_IMPLEMENT_CLASS(Mesh, NamedObject, 43)

void Mesh::LogError(const char* message, int32_t line) const
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kSourceFile, line);
    // Ties the log entry to this mesh object.
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

void Mesh::CleanupBeforeDelete()
{
    // Users hear of the deletion first, while the payload and device buffers still exist and can
    // be read from the handler.
    NotifyObjectUsers(kOnDidModifyMeshDelete);
    UnlinkAll(m_ObjectUsers);
    for (MeshListenerNode* node = m_MeshListeners.m_Next; node != &m_MeshListeners;)
    {
        // Read before the callback, because a listener may unlink its own node while handling the
        // deletion.
        MeshListenerNode* next = node->m_Next;
        if (node->m_Listener)
            node->m_Listener->OnMeshDeleted(*this);
        node = next;
    }
    UnlinkAll(m_MeshListeners);
    ReleaseCollisionShapes();
    // An upload still in flight ends first, so that its buffers are released
    // here; without a device it can never end and is only dropped.
    if (IsGfxDeviceCreated())
        CompleteAsyncUpload();
    ReleaseMeshAsyncUploadRequest(m_PendingAsyncUpload);
    m_PendingAsyncUpload = nullptr;
    ReleaseGpuBuffers();
    if (m_SharedMeshData)
        m_SharedMeshData->Release();
    m_SharedMeshData = nullptr;
    ReleaseMeshID(m_MeshID);
    // Zeroed so that the destructor does not free the same id again, when another mesh may already
    // carry it.
    m_MeshID = 0;
}

void Mesh::AwakeFromLoad(int32_t)
{
    // Streamed meshes take their buffers from the asynchronous upload; tools
    // without a graphics device keep every mesh as it was read.
    if (!m_StreamData.path.empty())
        CompleteAsyncUpload();
    else if (IsGfxDeviceCreated())
        UploadMeshData(!m_IsReadable);
    // A mesh awakened a second time keeps the id it has.
    if (m_MeshID == 0)
        m_MeshID = AllocateMeshID();
}

uint64_t Mesh::GetRuntimeMemorySize() const
{
    uint64_t bytes = NamedObject::GetRuntimeMemorySize();
    if (m_SharedMeshData)
        bytes += m_SharedMeshData->GetIndexBuffer().size();
    for (const GfxBuffer* buffer : m_GpuVertexBuffers)
        if (buffer)
            bytes += buffer->desc.size;
    return bytes;
}

SharedMeshData* Mesh::AcquireSharedMeshData() const
{
    m_SharedMeshData->Retain();
    return m_SharedMeshData;
}

void Mesh::UnshareMeshData()
{
    // A count of 1 means the mesh is the only holder and may write in place. Otherwise the other
    // holders keep the old payload unchanged, and pointers taken from it earlier do not see later
    // edits of the mesh.
    if (m_SharedMeshData->GetRefCount() == 1)
        return;
    SharedMeshData* copy = SharedMeshData::CreateCopy(GetMemoryLabel(), *m_SharedMeshData);
    // Released only after the copy is made, since this reference keeps the source alive for it.
    m_SharedMeshData->Release();
    m_SharedMeshData = copy;
}

const VertexData& Mesh::GetVertexData() const
{
    return m_SharedMeshData->GetVertexData();
}

uint32_t Mesh::GetVertexCount() const
{
    return m_SharedMeshData->GetVertexCount();
}

uint32_t Mesh::GetAvailableChannels() const
{
    return m_SharedMeshData->GetVertexData().GetChannelMask();
}

bool Mesh::HasChannel(int32_t channel) const
{
    return m_SharedMeshData->GetVertexData().HasChannel(channel);
}

int32_t Mesh::GetIndexFormat() const
{
    return m_SharedMeshData->GetIndexFormat();
}

int32_t Mesh::GetSubMeshCount() const
{
    return int32_t(m_SharedMeshData->GetSubMeshes().size());
}

// The index is not checked here; callers keep it within GetSubMeshCount, as GetSubMeshIndexData
// does before calling.
const SubMesh& Mesh::GetSubMesh(int32_t index) const
{
    return m_SharedMeshData->GetSubMeshes()[size_t(index)];
}

const uint8_t* Mesh::GetSubMeshIndexData(int32_t index) const
{
    if (index < 0 || index >= GetSubMeshCount())
        return nullptr;
    const dynamic_array<uint8_t>& indices = m_SharedMeshData->GetIndexBuffer();
    const uint32_t first = GetSubMesh(index).firstByte;
    // An empty index buffer gives null even for a valid sub-mesh, as 0 < 0 fails.
    return first < indices.size() ? indices.data() + first : nullptr;
}

void Mesh::AddObjectUser(MeshUserNode& node)
{
    LinkAtTail(m_ObjectUsers, node);
}

void Mesh::AddMeshListener(MeshListenerNode& node)
{
    LinkAtTail(m_MeshListeners, node);
}

void Mesh::NotifyObjectUsers(const MessageIdentifier& message)
{
    MessageData data;
    // The message is recognised by address, so callers pass the global identifier itself and not a
    // copy. Only the deletion message carries the mesh pointer; the others go out with empty data.
    if (&message == &kOnDidModifyMeshDelete)
        data = MessageData::FromPointer(&gMeshType, this);
    const MessageHandler& handler = GetMessageHandler();
    const int32_t messageID = message.GetMessageID();
    for (MeshUserNode* node = m_ObjectUsers.m_Next; node && node != &m_ObjectUsers;)
    {
        // A user may leave the list while it handles the message.
        MeshUserNode* next = node->m_Next;
        Object* user = node->m_Object;
        // Types without a callback for this message are passed over, so any object may be linked
        // as a user.
        if (user && handler.HasMessageCallback(user->GetRuntimeTypeIndex(), messageID))
            handler.HandleMessage(user->GetRuntimeTypeIndex(), user, messageID, data);
        node = next;
    }
}

void Mesh::NotifyBoundsChanged()
{
    // Linked users are told before the direct listeners, the same order as on deletion.
    NotifyObjectUsers(kOnDidModifyMeshBounds);
    for (MeshListenerNode* node = m_MeshListeners.m_Next; node && node != &m_MeshListeners;)
    {
        MeshListenerNode* next = node->m_Next;
        if (node->m_Listener)
            node->m_Listener->OnMeshBoundsChanged(*this);
        node = next;
    }
}

void Mesh::MarkModified(uint32_t channelMask, bool indicesChanged)
{
    if (channelMask)
        m_DirtyFlags |= kMeshVerticesDirty;
    if (indicesChanged)
        m_DirtyFlags |= kMeshIndicesDirty;
    // Collision shapes and bone boxes depend on positions and triangles alone. A change of only
    // the colours marks the vertices dirty but keeps both.
    if (indicesChanged || (channelMask & (1u << kShaderChannelPosition)))
    {
        m_CollisionMeshes.MarkDirty();
        m_BonesAABB.clear_dealloc();
    }
    // Sent last, so that a user who reacts at once finds the dirty bits set and the outdated bone
    // boxes gone. It is sent even for an empty mask with unchanged indices.
    NotifyObjectUsers(kOnDidModifyMesh);
}

void Mesh::ReleaseCollisionShapes()
{
    m_CollisionMeshes.Release();
}

void Mesh::ReleaseGpuBuffers()
{
    // Without a device (never made, or already gone, which freed its
    // buffers) there is nothing to give back: the pointers are dropped.
    GfxDevice* const device = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    auto release = [device](GfxBuffer*& buffer) {
        if (buffer && device)
            device->DeleteBuffer(buffer);
        buffer = nullptr;
    };
    release(m_GpuIndexBuffer);
    for (GfxBuffer*& buffer : m_GpuVertexBuffers)
        release(buffer);
    // Both bits are set whatever was released, because the next upload has to make all the buffers
    // again.
    m_DirtyFlags |= kMeshVerticesDirty | kMeshIndicesDirty;
}

// Drops what is derived from the skin weights: the bone boxes, the payload's weight caches and the
// largest bone index. It has to follow a change of the weights, or skinning would go on with old
// values.
void Mesh::ClearSkinCache()
{
    m_BonesAABB.clear_dealloc();
    m_SharedMeshData->ClearBoneWeightCaches();
    m_CachedMaxBoneIndex.store(-1, std::memory_order_seq_cst);
}

float Mesh::GetMeshMetric(int32_t uvSetIndex) const
{
    if (uvSetIndex == 0 || uvSetIndex == 1)
        return m_MeshMetrics[uvSetIndex];
    LogError(Format("Invalid uvSetIndex %d for GetMeshMetric on %s", uvSetIndex, GetName()).c_str(), __LINE__);
    // The same value a metric has before it is set.
    return 1.0f;
}

void Mesh::SetMeshMetric(int32_t uvSetIndex, float value)
{
    // Other sets are ignored without a message, unlike in the getter.
    if (uvSetIndex == 0 || uvSetIndex == 1)
        m_MeshMetrics[uvSetIndex] = value;
}

void Mesh::ExtractChannelFloats(int32_t channel, int32_t dimension, float* out) const
{
    const VertexData& data = GetVertexData();
    const uint32_t count = data.GetVertexCount();
    if (count == 0)
        return;
    // A missing channel, or vertex data without bytes in memory, reads as zeros: 100 vertices at
    // dimension 3 clear 1200 bytes. With no vertices the output is not touched at all.
    if (!data.HasChannel(channel) || !data.GetDataPointer())
    {
        std::memset(out, 0, size_t(count) * size_t(dimension) * sizeof(float));
        return;
    }
    // Only describes the target layout, a single float channel; the converted values go straight
    // to the caller's array.
    VertexData plain;
    plain.InitSingleChannel(count, channel, {kChannelFormatFloat32, uint8_t(dimension)});
    ConvertVertexChannels(count, 1u << channel, data, data.GetDataPointer(), plain, reinterpret_cast<uint8_t*>(out));
}

void Mesh::ExtractVertices(Vector3f* out) const
{
    ExtractChannelFloats(kShaderChannelPosition, 3, reinterpret_cast<float*>(out));
}

void Mesh::ExtractColors(float* out) const
{
    ExtractChannelFloats(kShaderChannelColor, 4, out);
}

void Mesh::ExtractUVs(int32_t uvIndex, int32_t dimension, float* out) const
{
    // The set index is added unchecked, so callers keep it in 0-7; a larger one would select a
    // channel that holds no texture coordinates.
    ExtractChannelFloats(kShaderChannelTexCoord0 + uvIndex, dimension, out);
}

void Mesh::ExtractColors32(uint8_t* out) const
{
    const VertexData& data = GetVertexData();
    const uint32_t count = data.GetVertexCount();
    // Colours already stored as four normalized bytes need no conversion and are copied directly;
    // other formats fall through to the converter below.
    const StridedChannel colors = GetChannelStrideIterator(data, kShaderChannelColor, kChannelFormatUNorm8, 4);
    if (colors.pointer && data.GetChannel(kShaderChannelColor).GetDimension() == 4)
    {
        // The source advances by the stream's stride and the output by 4: at stride 24, vertex 10
        // is read at byte 240 and written at byte 40.
        for (uint32_t v = 0; v < count; ++v)
            std::memcpy(out + size_t(v) * 4, colors.pointer + size_t(v) * colors.stride, 4);
        return;
    }
    if (!data.HasChannel(kShaderChannelColor) || !data.GetDataPointer())
    {
        // Absent colours come out as zero in all four components, alpha included.
        std::memset(out, 0, size_t(count) * 4);
        return;
    }
    VertexData plain;
    plain.InitSingleChannel(count, kShaderChannelColor, {kChannelFormatUNorm8, 4});
    ConvertVertexChannels(count, 1u << kShaderChannelColor, data, data.GetDataPointer(), plain, out);
}
