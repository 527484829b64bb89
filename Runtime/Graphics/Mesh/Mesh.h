#pragma once
// The triangle-mesh asset (class 43). Its bulk data lives in a shared,
// reference-counted payload (SharedMeshData) that render nodes and jobs hold
// while the main thread goes on: every edit first makes the payload the
// mesh's own. Users linked into the mesh hear "OnDidModifyMesh",
// "OnDidModifyMeshBounds" and "OnDidModifyMeshDelete" in the order they
// attached; listeners are called directly.
#include <atomic>
#include <cstdint>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Containers/IntrusiveListLinks.h"
#include "Runtime/File/StreamedResource.h"
#include "Runtime/Graphics/Mesh/MeshTypes.h"
#include "Runtime/GfxDevice/VertexChannelsInfo.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class MessageIdentifier;
class SharedMeshData;
class VertexData;
class VertexFormat;
struct AsyncUploadHandle;
struct ChannelFormatTable;
struct ColorRGBA;
struct ColorRGBAf;
struct MeshAsyncUploadRequest;
struct Vector4f;
struct ChannelOrder;
struct GfxBuffer;
struct Matrix4x4f;
struct MeshDrawInfo;

// The node a user of a mesh embeds to hear its messages.
struct MeshUserNode : IntrusiveListLinks<MeshUserNode>
{
    Object* m_Object = nullptr;

    explicit MeshUserNode(Object* object = nullptr) : m_Object(object) {}
    ~MeshUserNode() { RemoveFromList(); }
};

// Called directly, in this order of operations.
class MeshListener
{
public:
    virtual void OnMeshDeleted(class Mesh& mesh) = 0;
    virtual void OnMeshBoundsChanged(class Mesh& mesh) = 0;

protected:
    ~MeshListener() = default;
};

struct MeshListenerNode : IntrusiveListLinks<MeshListenerNode>
{
    MeshListener* m_Listener = nullptr;

    explicit MeshListenerNode(MeshListener* listener = nullptr) : m_Listener(listener) {}
    ~MeshListenerNode() { RemoveFromList(); }
};

// The two kit meshes the physics module made from the mesh as it is (none
// without the module), shared by the mesh colliders that take the mesh
// unchanged, and whether the mesh changed since. They go back through the
// module.
class CollisionMeshCache
{
public:
    // Both null, not dirty (nothing is released).
    void Reset();
    // Releases both through the physics module and forgets them.
    void Release();
    // Only a cache that holds a kit mesh becomes dirty.
    void MarkDirty();
    bool IsDirty() const { return m_Dirty; }
    bool HasAny() const { return m_Convex || m_Triangles; }
    void* GetConvexMesh() const { return m_Convex; }
    void* GetTriangleMesh() const { return m_Triangles; }
    // Made once through the physics module (default options, the vertices as they are); null without it.
    void* GetOrCreateTriangleMesh(Mesh& mesh);
    void* GetOrCreateConvexMesh(Mesh& mesh);
    // Makes the triangle mesh when the mesh's usage flags have 0x10, the convex one with 8, each only when absent.
    void Prebake(Mesh& mesh);
    // Takes the kit meshes the physics module reads from the mesh's baked
    // bytes; empty or refused bytes leave their kind as it is.
    void AdoptBakedBytes(const dynamic_array<uint8_t>& convex, const dynamic_array<uint8_t>& triangles);

private:
    void* m_Convex = nullptr;
    void* m_Triangles = nullptr;
    bool m_Dirty = false;
};

// Bits of Mesh::GetDirtyFlags.
constexpr uint8_t kMeshVerticesDirty = 1;
constexpr uint8_t kMeshIndicesDirty = 2;

// The vertices each bone influences, in vertex order: bone b's are
// vertices[starts[b]] up to vertices[starts[b + 1]].
struct BoneVertexLists
{
    dynamic_array<uint32_t> starts{kMemTempAlloc};
    dynamic_array<uint32_t> vertices{kMemTempAlloc};

    uint32_t GetBoneCount() const { return starts.empty() ? 0 : uint32_t(starts.size() - 1); }
};

// The device buffers a renderer binds: the index buffer and the leading
// vertex buffers of the mesh (and of a second mesh with extra streams).
struct MeshBuffers
{
    GfxBuffer* indexBuffer = nullptr;
    int32_t vertexBufferCount = 0;
    GfxBuffer* vertexBuffers[8] = {};
};

// What one sub-mesh draw covers in the uploaded index buffer.
struct MeshDrawRange
{
    int32_t topology = 0;
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint64_t reserved = 0;
};

// Device buffer targets a mesh stream may add.
constexpr uint32_t kMeshBufferTargetSkinning = 0x10;
constexpr uint32_t kMeshBufferTargetBlendShapes = 0x4;

// Flags of Mesh::SetSubMeshIndices.
constexpr uint32_t kSubMeshIndicesSource16Bit = 0x1;
constexpr uint32_t kSubMeshIndicesCollisionDirty = 0x4;
// Only the sub-mesh's span is resized: no data is read (null is allowed).
constexpr uint32_t kSubMeshIndicesSpanOnly = 0x8;
// Sub-mesh record 0 takes the mesh's whole vertex range and bounds.
constexpr uint32_t kSubMeshIndicesWholeMesh = 0x10;
constexpr uint32_t kSubMeshIndicesNoBounds = 0x20;
constexpr uint32_t kSubMeshIndicesNoCheck = 0x40;

// What Mesh::AppendSubMeshTriangles reports.
enum class MeshTrianglesResult
{
    kSuccess,
    kSubMeshOutOfBounds,
    kTopologyWithoutTriangles,
};

struct MeshRenderNodeData;

class Mesh : public NamedObject
{
public:
    Mesh(MemLabelId label, ObjectCreationMode mode);
    ~Mesh() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void CleanupBeforeDelete() override;
    // A streamed mesh collects its asynchronous upload; any other uploads.
    void AwakeFromLoad(int32_t mode) override;
    // On the loading thread: a streamed mesh takes its layout from the
    // upload request and starts reading its vertex bytes.
    void AfterDataRead() override;

    // Version 10. Compressed levels store the packed form (never in an
    // in-memory copy); reading checks every index against the vertices.
    DECLARE_OBJECT_TRANSFER();
    uint64_t GetRuntimeMemorySize() const override;

    // The draw of one sub-mesh of shared mesh data (the index clamped to the
    // sub-meshes there are); false when the data has no device buffers or no
    // sub-meshes.
    static bool PrepareSubMeshDraw(const SharedMeshData& data, GfxDevice& device, int32_t subMesh, uint32_t channelMask, MeshDrawInfo& out);
    // The draw of one sub-mesh of a mesh node: its range (quads as triangles
    // unless tessellating, strips as triangles while tessellating), the
    // node's buffers plus the default stream when the shader asks for
    // channels neither mesh has, and the merged declaration. False without
    // sub-meshes or vertices.
    static bool PrepareSubMeshDraw(const MeshRenderNodeData& data, GfxDevice& device, uint32_t channelMask, int32_t subMesh,
                                   MeshDrawInfo& out);

    // The payload: never null while the mesh lives (until CleanupBeforeDelete).
    SharedMeshData* GetSharedMeshData() const { return m_SharedMeshData; }
    // One more reference for the caller, who releases it.
    SharedMeshData* AcquireSharedMeshData() const;
    // Copies the payload when someone else holds it too.
    void UnshareMeshData();

    const VertexData& GetVertexData() const;
    uint32_t GetVertexCount() const;
    uint32_t GetAvailableChannels() const;
    bool HasChannel(int32_t channel) const;
    int32_t GetIndexFormat() const;
    int32_t GetSubMeshCount() const;
    const SubMesh& GetSubMesh(int32_t index) const;
    // Sub-mesh i's first index in the index buffer; null when i is out of
    // range or its first byte lies outside the buffer.
    const uint8_t* GetSubMeshIndexData(int32_t index) const;
    bool GetIsReadable() const { return m_IsReadable; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    uint8_t GetDirtyFlags() const { return m_DirtyFlags; }
    const AABB& GetBounds() const { return m_LocalAABB; }
    void SetBounds(const AABB& bounds) { m_LocalAABB = bounds; }
    uint32_t GetMeshID() const { return m_MeshID; }
    int32_t GetOwnerInstanceID() const { return m_OwnerInstanceID; }
    void SetOwnerInstanceID(int32_t id) { m_OwnerInstanceID = id; }
    BlendShapeData& GetBlendShapeData() { return m_Shapes; }
    const BlendShapeData& GetBlendShapeData() const { return m_Shapes; }
    const dynamic_array<MinMaxAABB>& GetBonesAABB() const { return m_BonesAABB; }
    CollisionMeshCache& GetCollisionMeshCache() { return m_CollisionMeshes; }
    // The vertex format of the layout last uploaded, or null.
    VertexFormat* GetVertexFormat() const { return m_VertexFormat; }

    // Structural edits; each makes the payload the mesh's own first.
    // Resizes to count vertices holding exactly the mask's channels (added
    // ones in the formats given, else the defaults) in the stream layout the
    // mask calls for; common channels keep their contents.
    void ResizeVertices(uint32_t count, uint32_t channelMask);
    void ResizeVertices(uint32_t count, uint32_t channelMask, const ChannelFormatTable& formats, uint32_t formatMask);
    void ResizeVertices(uint32_t count, uint32_t channelMask, const ChannelFormatTable& formats, uint32_t formatMask,
                        const ChannelOrder& layout);
    void AddChannels(uint32_t channelMask);
    void AddChannels(uint32_t channelMask, const ChannelFormatTable& formats);
    void RemoveChannels(uint32_t channelMask);
    // Position, normal, tangent in stream 0, colour and texture coordinates
    // in the next, skin channels after them, when skin or blend-shape data
    // calls for it; else the current arrangement.
    ChannelOrder ChooseStreamLayout(uint32_t channelMask) const;
    // One empty sub-mesh, no blend shapes, no indices; the vertex layout kept
    // at 0 vertices or dropped.
    void Clear(bool keepVertexLayout);
    void SetSubMeshCount(int32_t count, bool recalculateBounds = true);
    // Another format drops every index and leaves one empty sub-mesh.
    void SetIndexFormat(int32_t format);
    void ResizeIndices(uint32_t count);
    void SwapIndexByteOrder();

    // Copies of one channel in a plain layout (converted from the mesh's
    // format); out holds vertex count elements.
    void ExtractVertices(Vector3f* out) const;
    void ExtractColors32(uint8_t* out) const;
    void ExtractColors(float* out) const;
    void ExtractUVs(int32_t uvIndex, int32_t dimension, float* out) const;
    // Any channel as dimension floats per vertex.
    void ExtractChannelFloats(int32_t channel, int32_t dimension, float* out) const;

    // Dirty bits, collision shapes and bone boxes after a change; then
    // "OnDidModifyMesh" to the users.
    void MarkModified(uint32_t channelMask, bool indicesChanged);
    void NotifyObjectUsers(const MessageIdentifier& message);
    // Links at the tail: users hear messages in the order they attached.
    void AddObjectUser(MeshUserNode& node);
    void AddMeshListener(MeshListenerNode& node);

    // Channels 12 and 13 as count records of 32 bytes (the caller guarantees
    // count is the vertex count).
    void SetBoneWeightsUnchecked(const BoneWeights4* weights, uint32_t count);
    void ClearSkinCache();
    // 1.0 for a set other than 0 and 1, with an error.
    float GetMeshMetric(int32_t uvSetIndex) const;
    void SetMeshMetric(int32_t uvSetIndex, float value);
    void ReleaseGpuBuffers();

    // Device buffers. Uploads whatever is dirty: one buffer per used stream,
    // one index buffer with the triangle-list forms of strip and quad
    // sub-meshes behind the sub-meshes' own indices.
    void CreateGpuBuffers();
    // Uploads first when readable (or keeping vertices) and dirty; false when
    // the two meshes together have more than 8 vertex buffers.
    bool GetMeshBuffers(MeshBuffers& out, const Mesh* additionalStreams = nullptr);
    // Quads draw from their triangle list unless tessellation is active;
    // strips draw from theirs only when it is.
    MeshDrawRange GetSubMeshDrawRange(int32_t index, bool tessellationActive) const;
    // Converts to the device's formats, uploads, and drops the CPU copies of
    // a mesh scripts may no longer read (none kept for skinning).
    void UploadMeshData(bool markNoLongerReadable);
    void ConvertToDeviceFormats();
    void FreeIndicesIfNotKept();
    GfxBuffer* GetGpuIndexBuffer() const { return m_GpuIndexBuffer; }
    GfxBuffer* GetGpuVertexBuffer(int32_t stream) const { return m_GpuVertexBuffers[stream]; }
    bool GetKeepVertices() const { return m_KeepVertices; }
    void SetKeepVertices(bool keep) { m_KeepVertices = keep; }
    bool GetKeepIndices() const { return m_KeepIndices; }
    void SetKeepIndices(bool keep) { m_KeepIndices = keep; }
    uint8_t GetMeshCompression() const { return m_MeshCompression; }
    void SetMeshCompression(uint8_t level) { m_MeshCompression = level; }
    int32_t GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    void SetMeshUsageFlags(int32_t flags) { m_MeshUsageFlags = flags; }
    const StreamingInfo& GetStreamData() const { return m_StreamData; }
    dynamic_array<uint32_t>& GetBoneNameHashes() { return m_BoneNameHashes; }
    uint32_t GetRootBoneNameHash() const { return m_RootBoneNameHash; }
    void SetRootBoneNameHash(uint32_t hash) { m_RootBoneNameHash = hash; }

    // Geometry computations.
    void ComputeBounds();
    void RecalculateBounds();
    void ComputeSubMeshBounds(int32_t index);
    void RecalculateSubMeshBounds(int32_t index);
    void RecalculateSubMeshVertexRange(int32_t index);
    bool IndicesFitVertexCount(uint32_t vertexCount) const;
    uint64_t GetPrimitiveCount() const;
    MeshTrianglesResult AppendSubMeshTriangles(dynamic_array<uint32_t>& out, int32_t index, bool applyBaseVertex) const;
    void GetAllTriangles(dynamic_array<uint32_t>& out) const;
    void RecalculateNormals();
    int32_t GetMaxBoneIndex();
    int32_t GetBonesPerVertex() const;
    // Lists for at least boneCount bones (more when an index is larger).
    void CollectBoneVertices(BoneVertexLists& lists, uint32_t boneCount);
    void ComputeBonesAABB(const BoneVertexLists& lists);
    void UpdateBonesAABB();

    // What scripts reach (the checks and messages scripts see).
    // Resizes the vertices to the count and copies the positions, unless a
    // sub-mesh references a vertex at or past the count; the bounds follow
    // when the count changed.
    bool SetVertices(const Vector3f* positions, uint32_t count);
    // Replaces a non-position channel with vertex count elements of the
    // format and dimension.
    void SetChannel(int32_t channel, uint8_t format, int32_t dimension, const void* data);
    // The channel's format, dimension and first element (stream stride apart).
    uint8_t GetChannelFormat(int32_t channel) const;
    int32_t GetChannelDimension(int32_t channel) const;
    // The sub-mesh's indices, its base vertex added when asked; false (and
    // logged) for a sub-mesh out of range.
    bool GetIndices(int32_t subMesh, bool addBaseVertex, dynamic_array<uint32_t>& out) const;
    // True when the indices were replaced; widens the buffer to 32 bits when
    // an index needs it.
    bool SetIndices(const int32_t* indices, uint32_t count, int32_t subMesh, int32_t topology, bool calculateBounds, int32_t baseVertex);
    bool Uses32BitIndices() const { return GetIndexFormat() == kMeshIndexFormat32; }
    // Each takes vertex count elements; a null or empty array removes the
    // channel, another length logs the channel's error and changes nothing.
    void SetNormals(const Vector3f* normals, uint32_t count);
    void SetTangents(const Vector4f* tangents, uint32_t count);
    void SetColors32(const ColorRGBA* colors, uint32_t count);
    void SetColors(const ColorRGBAf* colors, uint32_t count);
    // Set 0-7 as dimension (1-4) floats per vertex; anything else is ignored.
    void SetUVs(int32_t uvIndex, const float* values, int32_t dimension, uint32_t count);
    // Count 0 removes the skin channels; false (and logged) for another length.
    bool SetBoneWeights(const BoneWeights4* weights, uint32_t count);
    // The sub-mesh's triangles (quads and strips as lists); false and logged
    // for a sub-mesh out of range or one of lines or points.
    bool GetTriangles(int32_t subMesh, bool applyBaseVertex, dynamic_array<uint32_t>& out) const;
    // Indices of 16 or 32 bits by the flags (kSubMeshIndices...); checked
    // against the sub-meshes and vertices unless the flags say otherwise.
    bool SetSubMeshIndices(const void* indices, uint32_t count, int32_t subMesh, int32_t topology, uint32_t flags, int32_t baseVertex);

    // Streamed vertex data (a path in GetStreamData).
    void SetStreamData(const StreamingInfo& info) { m_StreamData = info; }
    void FillAsyncUploadCommand(MeshAsyncUploadRequest& request);
    // Waits for the pending upload and takes its buffers; a failed one is
    // logged and leaves the mesh without buffers and dirty.
    void CompleteAsyncUpload();
    bool HasPendingAsyncUpload() const { return m_PendingAsyncUpload != nullptr; }
    // The pending upload's handle; none when nothing is pending.
    AsyncUploadHandle GetAsyncUploadHandle() const;

private:
    // Sub-mesh index made the mesh's own for writing; null out of range.
    SubMesh* EditSubMesh(int32_t index);
    // Resizes the sub-mesh's span to count indices and stores them (unless
    // span only); 32 bits are taken when an index needs them and widen is set.
    void WriteSubMeshIndexData(int32_t subMesh, const void* indices, uint32_t count, uint32_t flags, bool widen);
    // The index bytes to upload when strip or quad sub-meshes need their
    // triangle-list forms behind the sub-meshes' own indices; false (and
    // nothing built) when none does.
    bool BuildIndexDrawForms(dynamic_array<uint8_t>& converted);
    void ResizeVertexData(uint32_t count, uint32_t addMask, uint32_t removeMask, const ChannelOrder& order, const ChannelFormatTable& formats);
    void ResizeVariableBoneWeights(uint32_t oldCount, uint32_t newCount);
    void LogError(const char* message, int32_t line) const;
    // Data of version 5 and older kept one plain array per channel.
    void ReadOldVertexArrays(SafeBinaryRead& transfer);
    void NotifyBoundsChanged();
    void ReleaseCollisionShapes();

    SharedMeshData* m_SharedMeshData = nullptr;
    VertexFormat* m_VertexFormat = nullptr;
    GfxBuffer* m_GpuIndexBuffer = nullptr;
    GfxBuffer* m_GpuVertexBuffers[4] = {};
    uint8_t m_MeshCompression = 0;
    bool m_IsReadable = true;
    bool m_KeepVertices = false;
    bool m_KeepIndices = false;
    uint8_t m_DirtyFlags = kMeshVerticesDirty | kMeshIndicesDirty;
    AABB m_LocalAABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    BlendShapeData m_Shapes;
    dynamic_array<MinMaxAABB> m_BonesAABB;
    dynamic_array<uint32_t> m_BoneNameHashes;
    uint32_t m_RootBoneNameHash = 0;
    // -1 not computed, -2 a negative index found; read by skinning jobs.
    std::atomic<int32_t> m_CachedMaxBoneIndex{-1};
    CollisionMeshCache m_CollisionMeshes;
    int32_t m_MeshUsageFlags = 0;
    uint32_t m_MeshID = 0;
    MeshUserNode m_ObjectUsers;
    MeshListenerNode m_MeshListeners;
    int32_t m_OwnerInstanceID = 0;
    MeshAsyncUploadRequest* m_PendingAsyncUpload = nullptr;
    StreamingInfo m_StreamData;
    float m_MeshMetrics[2] = {1.0f, 1.0f};
};

// The channel's name in messages ("vertices", "normals", "uv2" ...); "" outside.
const char* GetMeshChannelMessageName(int32_t channel);

// The ids meshes carry into render nodes: small, dense, released ones first.
uint32_t AllocateMeshID();
void ReleaseMeshID(uint32_t id);
