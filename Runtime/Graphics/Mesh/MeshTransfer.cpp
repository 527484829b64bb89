// The stored form of a mesh (version 10): sub-meshes, blend shapes, skin
// tables, flags, then either the index bytes and vertex data or, at a
// compression level, the packed form; bounds, usage, metrics and the stream
// reference. The tolerant reader also takes the older layouts and byte order.
// Every read ends with a check of the indices against the buffers.
#include <cstring>
#include "Runtime/Graphics/Mesh/CompressedMesh.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/StoredBoneWeights.h"
#include "Runtime/Graphics/Mesh/SubMeshIndices.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Graphics/Mesh/VertexDataLayoutOnlyRead.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kMeshTransferSource = "Runtime/Graphics/Mesh/MeshTransfer.cpp";
constexpr int32_t kMeshStoredVersion = 10;

// Attaches the object's instance ID to the log entry, which ties the message to the mesh being
// read.
void LogMeshTransferError(const char* message, int32_t instanceID, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kMeshTransferSource, line);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

// The stored shape of one bone box. The type and field strings are part of the stored form, so
// renaming one changes what is written.
struct StoredBoneBox
{
    Vector3f m_Min{0, 0, 0};
    Vector3f m_Max{0, 0, 0};

    static const char* GetTypeString() { return "MinMaxAABB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Min, "m_Min");
        transfer.Transfer(m_Max, "m_Max");
    }
};

struct StoredBlendShapeChannel
{
    core::string name{kMemTempAlloc};
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;

    static const char* GetTypeString() { return "MeshBlendShapeChannel"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        // The string can end at any byte, so the position is aligned before the four-byte fields.
        transfer.Align();
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(frameIndex, "frameIndex");
        transfer.Transfer(frameCount, "frameCount");
    }
};

} // namespace

// The specialisation has to sit outside the unnamed namespace, in the scope of the trait, and
// ahead of any use that would instantiate it for this type.
template <>
struct IsTriviallyRelocatable<StoredBlendShapeChannel> : std::true_type
{
};

namespace
{
// Wraps the mesh's blend shapes for one transfer. It does not own data, which must be set before
// Transfer runs.
struct StoredBlendShapes
{
    BlendShapeData* data = nullptr;

    static const char* GetTypeString() { return "BlendShapeData"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data->vertices, "vertices");
        transfer.Align();
        transfer.Transfer(data->shapes, "shapes");
        transfer.Align();
        // Channels pass through this temporary array in both directions: writing fills it before
        // the transfer, and reading empties it into the mesh afterwards.
        dynamic_array<StoredBlendShapeChannel> channels(kMemTempAlloc);
        if constexpr (!TransferFunction::IsReading())
        {
            channels.resize(data->channels.size());
            for (size_t i = 0; i < channels.size(); ++i)
            {
                const MeshBlendShapeChannel& from = data->channels[i];
                channels[i].name = from.name.c_str();
                channels[i].nameHash = from.nameHash;
                channels[i].frameIndex = from.frameIndex;
                channels[i].frameCount = from.frameCount;
            }
        }
        transfer.Transfer(channels, "channels");
        transfer.Align();
        if constexpr (TransferFunction::IsReading())
        {
            // Clearing first makes resize build new elements, so nothing of an earlier channel is
            // left behind.
            data->channels.clear();
            data->channels.resize(channels.size());
            for (size_t i = 0; i < channels.size(); ++i)
            {
                MeshBlendShapeChannel& to = data->channels[i];
                // The temporary string dies with the array at the end of this method, so the name
                // is assigned under a lasting memory label.
                to.name.assign(channels[i].name.c_str(), kMemDynamicArray);
                to.nameHash = channels[i].nameHash;
                to.frameIndex = channels[i].frameIndex;
                to.frameCount = channels[i].frameCount;
            }
        }
        transfer.Transfer(data->fullWeights, "fullWeights");
        transfer.Align();
    }
};

// Copies min(count, array length) elements of a plain array into a channel
// that has the expected float layout.
template <class Element>
void CopyArrayIntoChannel(VertexData& data, int32_t channel, const dynamic_array<Element>& values, uint8_t format, uint32_t minimumDimension)
{
    // The pointer is null when the channel is missing or laid out differently, and then nothing is
    // copied. This keeps the memcpy below from writing an element of the wrong size.
    const StridedChannel target = GetChannelStrideIterator(data, channel, format, minimumDimension);
    if (!target.pointer)
        return;
    const size_t count = std::min<size_t>(data.GetVertexCount(), values.size());
    // The source is packed while the target steps by the stream's stride: at stride 32, vertex 2
    // is written 64 bytes after the first.
    for (size_t v = 0; v < count; ++v)
        std::memcpy(target.pointer + v * target.stride, &values[v], sizeof(Element));
}
} // namespace

// Stored indices are outside data: every sub-mesh range must lie in the
// index buffer and every index (plus base vertex) and blend-shape index below
// the vertex count, or the mesh would read out of bounds when drawn.
static bool MeshStoredIndicesAreSound(const SharedMeshData& payload, const BlendShapeData& shapes)
{
    // Sums are made in 64 bits so that stored values cannot wrap into range. A start of 4294967290
    // with six two-byte indices would come out as 6 in 32 bits and pass.
    const uint64_t vertexCount = payload.GetVertexCount();
    const uint64_t bufferSize = payload.GetIndexBuffer().size();
    const uint32_t indexSize = payload.GetIndexSize();
    for (const SubMesh& piece : payload.GetSubMeshes())
    {
        if (uint64_t(piece.firstByte) + uint64_t(piece.indexCount) * indexSize > bufferSize)
            return false;
        // The range check has to come first, because walking the indices reads the buffer.
        const SubMeshIndices indices(payload, piece);
        bool fit = true;
        // Index 5 with base vertex 100 needs at least 106 vertices. A sub-mesh without indices
        // passes even when the mesh has no vertices.
        indices.ForEach([&](uint32_t index) { fit &= uint64_t(index) + piece.baseVertex < vertexCount; });
        if (!fit)
            return false;
    }
    for (const BlendShapeVertex& vertex : shapes.vertices)
        if (vertex.index >= vertexCount)
            return false;
    // Each shape names a run in the shared list of blend-shape vertices, and that run must end
    // inside the list.
    for (const MeshBlendShape& shape : shapes.shapes)
        if (uint64_t(shape.firstVertex) + shape.vertexCount > shapes.vertices.size())
            return false;
    return true;
}

// One body serves writing, reading and remapping, with the branches chosen at compile time. The
// order of the transfer calls is the stored order, so writer and reader must visit the fields
// alike.
template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.SetVersion(kMeshStoredVersion);
    // Reading fills the payload in place, so it must not be shared with another holder by then.
    UnshareMeshData();
    // A remapping pass goes no further than the base class's fields.
    if constexpr (TransferFunction::IsRemapping())
        return;
    constexpr bool kReading = TransferFunction::IsReading();
    // Version checks and the old-array reader are used only under this flag. They stay behind if
    // constexpr so that the other transfer types never compile those calls.
    constexpr bool kTolerant = IsTolerantReadTransfer<TransferFunction>::value;
    // Reading makes cached skin data stale. Writing needs the bone boxes brought up to date before
    // they are copied out below.
    if constexpr (kReading)
        ClearSkinCache();
    else
        UpdateBonesAABB();

    SharedMeshData& payload = *m_SharedMeshData;
    transfer.Transfer(payload.GetSubMeshes(), "m_SubMeshes", kHideInEditorMask);
    transfer.Align();
    StoredBlendShapes shapes{&m_Shapes};
    transfer.Transfer(shapes, "m_Shapes", kHideInEditorMask);
    transfer.Transfer(payload.GetBindPoses(), "m_BindPose", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kHideInEditorMask);
    dynamic_array<StoredBoneBox> boxes(kMemTempAlloc);
    if constexpr (!kReading)
    {
        // Every element is assigned in the loop that follows, so the uninitialized resize leaves
        // no unset box.
        boxes.resize_uninitialized(m_BonesAABB.size());
        for (size_t i = 0; i < boxes.size(); ++i)
            boxes[i] = {m_BonesAABB[i].m_Min, m_BonesAABB[i].m_Max};
    }
    transfer.Transfer(boxes, "m_BonesAABB", kHideInEditorMask);
    transfer.Align();
    if constexpr (kReading)
    {
        m_BonesAABB.resize_uninitialized(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i)
            m_BonesAABB[i] = MinMaxAABB(boxes[i].m_Min, boxes[i].m_Max);
    }
    transfer.Transfer(payload.GetVariableBoneCountWeights(), "m_VariableBoneCountWeights", kHideInEditorMask);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kHideInEditorMask);
    transfer.Transfer(m_IsReadable, "m_IsReadable", kHideInEditorMask);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kHideInEditorMask);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kHideInEditorMask);
    transfer.Align();

    // A duplicate carries plain bytes even at a compression level. Writer and reader work this out
    // from the level just transferred and the option flag, so both must run with the same flag to
    // agree on which form holds the data.
    const bool compressed = m_MeshCompression != 0 && (transfer.GetOptions() & kDuplicatingObject) == 0;
    int32_t indexFormat = payload.GetIndexFormat();
    transfer.Transfer(indexFormat, "m_IndexFormat", kHideInEditorMask);
    // Any value other than the 32-bit one is taken as 16-bit. The format is set before the index
    // bytes are checked or swapped, as both depend on the index size.
    if constexpr (kReading)
        payload.SetIndexFormat(indexFormat == kMeshIndexFormat32 ? kMeshIndexFormat32 : kMeshIndexFormat16);

    CompressedMesh packed;
    if constexpr (!kReading)
    {
        if (compressed)
        {
            // The plain fields are still written, but empty, so that the sequence of fields is the
            // same with and without compression.
            dynamic_array<uint8_t> noIndices(kMemTempAlloc);
            VertexData noVertices;
            transfer.Transfer(noIndices, "m_IndexBuffer", kHideInEditorMask);
            transfer.Align();
            transfer.Transfer(noVertices, "m_VertexData", kHideInEditorMask);
            transfer.Align();
            packed.Compress(*this, GetMeshCompressionBits(m_MeshCompression));
        }
        else
        {
            transfer.Transfer(payload.GetIndexBuffer(), "m_IndexBuffer", kHideInEditorMask);
            transfer.Align();
            transfer.Transfer(payload.GetVertexData(), "m_VertexData", kHideInEditorMask);
            transfer.Align();
        }
        // Written in either case. Without compression it is a CompressedMesh that was never
        // filled.
        transfer.Transfer(packed, "m_CompressedMesh", kHideInEditorMask);
    }
    else
    {
        // At a compression level the plain fields are read into these throwaways, so the payload
        // stays as it was until Decompress fills it.
        dynamic_array<uint8_t> discardedIndices(kMemTempAlloc);
        VertexData discardedVertices;
        transfer.Transfer(compressed ? discardedIndices : payload.GetIndexBuffer(), "m_IndexBuffer", kHideInEditorMask);
        transfer.Align();
        dynamic_array<StoredBoneWeights> oldSkin(kMemTempAlloc);
        if constexpr (kTolerant)
        {
            // The old skin array lies between the indices and the vertices. It is held aside here,
            // because its weights can only be placed once the vertices exist.
            if (transfer.IsVersionAtMost(8))
                transfer.Transfer(oldSkin, "m_Skin", kHideInEditorMask);
        }
        // Up to version 5 an uncompressed mesh kept each attribute in an array of its own instead
        // of one vertex block.
        bool oldArrays = false;
        if constexpr (kTolerant)
            oldArrays = !compressed && transfer.IsVersionAtMost(5);
        if (oldArrays)
        {
            if constexpr (kTolerant)
                ReadOldVertexArrays(transfer);
        }
        else
        {
            // While this scope lives, vertex data may be read as a layout without bytes, as a
            // streamed mesh stores it. Whether that was justified is checked near the end, when
            // the stream reference is known.
            const VertexDataLayoutOnlyReadScope layoutOnly;
            transfer.Transfer(compressed ? discardedVertices : payload.GetVertexData(), "m_VertexData", kHideInEditorMask);
            transfer.Align();
        }
        transfer.Transfer(packed, "m_CompressedMesh", kHideInEditorMask);
        bool packedStored = true;
        // Has to follow the packed field directly, since it reports on the last field read. If the
        // field was absent, packed is still empty and must not be decompressed over the mesh.
        if constexpr (kTolerant)
            packedStored = transfer.DidReadLastField();
        if constexpr (kTolerant)
        {
            if (transfer.SwapsEndianness() && !compressed)
            {
                // The indices are stored as a plain byte array, which the reader cannot swap by
                // itself. The swap uses the index size set from m_IndexFormat above.
                SwapIndexByteOrder();
                m_SharedMeshData->GetVertexData().SwapEndian();
            }
        }
        if (compressed && packedStored)
            packed.Decompress(*this);
        if (!compressed && !oldSkin.empty())
        {
            const uint32_t count = GetVertexCount();
            // Weights are matched to vertices by position, so a different count cannot be
            // assigned. The mesh then loads without them and the mismatch is logged.
            if (oldSkin.size() == count)
            {
                dynamic_array<BoneWeights4> weights(kMemTempAlloc);
                weights.resize_uninitialized(count);
                for (uint32_t v = 0; v < count; ++v)
                    weights[v] = oldSkin[v].weights;
                // This adds the skin channels, which rearranges the vertex data, so it comes after
                // the vertices have been read.
                SetBoneWeightsUnchecked(weights.data(), count);
            }
            else
            {
                LogMeshTransferError("Serialized bone weights have unexpected size", GetInstanceID(), __LINE__);
            }
        }
    }

    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kHideInEditorMask);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kHideInEditorMask);
    // Baked collision data is never written; read data becomes the collision
    // cache's kit meshes through the physics module (each checked first).
    dynamic_array<uint8_t> bakedConvex(kMemTempAlloc);
    // On writing, both arrays are still empty here, so the fields are stored without content.
    dynamic_array<uint8_t> bakedTriangles(kMemTempAlloc);
    transfer.Transfer(bakedConvex, "m_BakedConvexCollisionMesh", kHideInEditorMask);
    transfer.Align();
    transfer.Transfer(bakedTriangles, "m_BakedTriangleCollisionMesh", kHideInEditorMask);
    transfer.Align();
    // Runs only on reading, when both arrays hold what was stored.
    if constexpr (kReading)
        m_CollisionMeshes.AdoptBakedBytes(bakedConvex, bakedTriangles);
    transfer.Transfer(m_MeshMetrics[0], "m_MeshMetrics[0]");
    transfer.Transfer(m_MeshMetrics[1], "m_MeshMetrics[1]");
    transfer.Align();
    transfer.TransferStreamingInfo(m_StreamData, "m_StreamData");

    if constexpr (kReading)
    {
        // Only a streamed mesh keeps the layout of vertices without their
        // bytes, and only of as many bytes as it streams.
        const VertexData& vertices = m_SharedMeshData->GetVertexData();
        // Without a path no bytes will arrive later, so the size counts as 0 and any layout that
        // lacks its bytes is rejected.
        const uint64_t streamed = m_StreamData.path.empty() ? 0 : m_StreamData.size;
        // A layout that needs 3200 bytes is kept when the stream offers 3200 and dropped when it
        // offers 3000. Vertices that brought their own bytes are not measured against the stream.
        if (!vertices.GetDataPointer() && vertices.GetDataSize() > streamed)
        {
            const core::string message = Format("Vertex data holds %llu bytes where its layout of %u vertices needs %llu; its vertices are dropped.",
                                                static_cast<unsigned long long>(streamed), vertices.GetVertexCount(),
                                                static_cast<unsigned long long>(vertices.GetDataSize()));
            LogMeshTransferError(message.c_str(), GetInstanceID(), __LINE__);
            m_SharedMeshData->GetVertexData() = VertexData();
        }
        // Comes after the vertex check on purpose: dropping the vertices sets their count to 0, so
        // any sub-mesh that still has indices fails here and the mesh is cleared.
        if (!MeshStoredIndicesAreSound(*m_SharedMeshData, m_Shapes))
        {
            const core::string message =
                Format("Mesh '%s' has indices outside its index buffer or vertices; the mesh is cleared.", GetName());
            LogMeshTransferError(message.c_str(), GetInstanceID(), __LINE__);
            // Clearing leaves one empty sub-mesh and no indices, vertices or blend shapes, so
            // nothing is left that points out of range.
            Clear(false);
        }
    }
}

// Rebuilds the vertex block from the separate arrays of old versions: it reads them all, derives
// the channel set from those that hold anything, sizes the block, then copies each array into its
// channel.
void Mesh::ReadOldVertexArrays(SafeBinaryRead& transfer)
{
    dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
    dynamic_array<Vector2f> uv(kMemTempAlloc), uv1(kMemTempAlloc);
    dynamic_array<Vector4f> tangents(kMemTempAlloc);
    dynamic_array<ColorRGBA> colors(kMemTempAlloc);
    transfer.Transfer(vertices, "m_Vertices", kHideInEditorMask);
    transfer.Transfer(uv, "m_UV", kHideInEditorMask);
    transfer.Transfer(uv1, "m_UV1", kHideInEditorMask);
    transfer.Transfer(tangents, "m_Tangents", kHideInEditorMask);
    transfer.Transfer(normals, "m_Normals", kHideInEditorMask);
    transfer.Transfer(colors, "m_Colors", kHideInEditorMask);
    // An empty array means the attribute was not stored. Positions, normals and uv alone give a
    // mask with just those three bits.
    uint32_t mask = 0;
    mask |= vertices.empty() ? 0 : 1u << kShaderChannelPosition;
    mask |= normals.empty() ? 0 : 1u << kShaderChannelNormal;
    mask |= tangents.empty() ? 0 : 1u << kShaderChannelTangent;
    mask |= colors.empty() ? 0 : 1u << kShaderChannelColor;
    mask |= uv.empty() ? 0 : 1u << kShaderChannelTexCoord0;
    mask |= uv1.empty() ? 0 : 1u << kShaderChannelTexCoord1;
    // Positions decide the vertex count. Another array of a different length is cut by the copy:
    // eight normals for ten vertices fill the first eight.
    const uint32_t count = uint32_t(vertices.size());
    // The resize runs only on a difference, and it takes default formats because the mask carries
    // no format requests.
    if (count != GetVertexCount() || mask != GetVertexData().GetChannelMask())
        ResizeVertices(count, mask);
    VertexData& data = m_SharedMeshData->GetVertexData();
    // Format and dimension have to describe the element type, since the copy moves whole elements:
    // three floats for Vector3f, four normalized bytes for ColorRGBA. A channel that was left out
    // of the mask is skipped.
    CopyArrayIntoChannel(data, kShaderChannelPosition, vertices, kChannelFormatFloat32, 3);
    CopyArrayIntoChannel(data, kShaderChannelNormal, normals, kChannelFormatFloat32, 3);
    CopyArrayIntoChannel(data, kShaderChannelTangent, tangents, kChannelFormatFloat32, 4);
    CopyArrayIntoChannel(data, kShaderChannelTexCoord0, uv, kChannelFormatFloat32, 2);
    CopyArrayIntoChannel(data, kShaderChannelTexCoord1, uv1, kChannelFormatFloat32, 2);
    CopyArrayIntoChannel(data, kShaderChannelColor, colors, kChannelFormatUNorm8, 4);
}

IMPLEMENT_OBJECT_TRANSFER(Mesh)
