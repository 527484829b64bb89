#pragma once
// A mesh's bulk payload, shared by reference with render nodes, upload
// commands and jobs: vertex data, indices, sub-meshes, bind poses and skin
// weights. The owning mesh copies it before any edit while others hold it,
// so a holder never sees it change; the last release frees it.
#include <cstdint>
#include "Runtime/Graphics/Mesh/MeshTypes.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

struct GfxBuffer;

class SharedMeshData : public ThreadSharedObject
{
public:
    // An empty payload (no sub-meshes, 16-bit indices) with one reference.
    static SharedMeshData* Create(MemLabelId label);
    // A copy of every array with one reference.
    static SharedMeshData* CreateCopy(MemLabelId label, const SharedMeshData& source);

    explicit SharedMeshData(MemLabelId label);
    SharedMeshData(MemLabelId label, const SharedMeshData& source);

    VertexData& GetVertexData() { return m_VertexData; }
    const VertexData& GetVertexData() const { return m_VertexData; }
    const VertexChannelsInfo& GetChannels() const { return m_VertexData.GetChannels(); }
    uint32_t GetVertexCount() const { return m_VertexData.GetVertexCount(); }
    dynamic_array<uint8_t>& GetIndexBuffer() { return m_IndexBuffer; }
    const dynamic_array<uint8_t>& GetIndexBuffer() const { return m_IndexBuffer; }
    dynamic_array<SubMesh>& GetSubMeshes() { return m_SubMeshes; }
    const dynamic_array<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }
    dynamic_array<Matrix4x4f>& GetBindPoses() { return m_BindPoses; }
    const dynamic_array<Matrix4x4f>& GetBindPoses() const { return m_BindPoses; }
    // The lazily filled caches of the skin weights: one, two and four influences per vertex.
    dynamic_array<int32_t>& GetBoneWeights1() { return m_BoneWeights1; }
    dynamic_array<BoneWeights2>& GetBoneWeights2() { return m_BoneWeights2; }
    dynamic_array<BoneWeights4>& GetBoneWeights4() { return m_BoneWeights4; }
    const dynamic_array<int32_t>& GetBoneWeights1() const { return m_BoneWeights1; }
    const dynamic_array<BoneWeights2>& GetBoneWeights2() const { return m_BoneWeights2; }
    const dynamic_array<BoneWeights4>& GetBoneWeights4() const { return m_BoneWeights4; }
    VariableBoneCountWeights& GetVariableBoneCountWeights() { return m_VariableBoneCountWeights; }
    const VariableBoneCountWeights& GetVariableBoneCountWeights() const { return m_VariableBoneCountWeights; }
    int32_t GetIndexFormat() const { return m_IndexFormat; }
    void SetIndexFormat(int32_t format) { m_IndexFormat = format; }
    uint32_t GetIndexSize() const { return m_IndexFormat == kMeshIndexFormat32 ? 4 : 2; }
    // A blend-index channel or variable bone-count weights.
    bool HasBoneWeights() const;
    // The skin weights with 1, 2 or 4 influences per vertex (int32_t,
    // BoneWeights2 or BoneWeights4 records), or the variable words for 255:
    // straight from the vertex data when its stream already has that form,
    // else from the cache, filled on first request. Null without weights.
    const void* GetBoneWeights(int32_t bonesPerVertex, uint64_t* byteSize = nullptr);
    // Frees the one- and two-influence caches.
    void ClearBoneWeightCaches();

    // The device copies the sub-mesh draw of render nodes reads (null while
    // the mesh has none).
    GfxBuffer* m_GPUIndexBuffer = nullptr;
    GfxBuffer* m_GPUVertexBuffer = nullptr;

private:
    ~SharedMeshData() override;
    const void* FillBoneWeightsFromVariable(int32_t bonesPerVertex);

    VertexData m_VertexData;
    dynamic_array<uint8_t> m_IndexBuffer;
    dynamic_array<SubMesh> m_SubMeshes;
    dynamic_array<Matrix4x4f> m_BindPoses;
    dynamic_array<int32_t> m_BoneWeights1;
    dynamic_array<BoneWeights2> m_BoneWeights2;
    dynamic_array<BoneWeights4> m_BoneWeights4;
    VariableBoneCountWeights m_VariableBoneCountWeights;
    int32_t m_IndexFormat = kMeshIndexFormat16;
};
