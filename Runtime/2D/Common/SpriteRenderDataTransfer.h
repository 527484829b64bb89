/*
 * Moves a SpriteRenderData through whichever transfer class instantiates it, with one field order
 * for reading and writing. Transfer handles the references and settings and calls TransferGeometry
 * for the mesh, except when references are being remapped. Reading first detaches the geometry
 * from other holders; tolerant readers then fix byte order and convert older mesh and skin forms,
 * and RepairLoadedSpriteGeometry runs over the result. The order of fields and Align calls is part
 * of the stored layout.
 */
#pragma once
// The stored form of SpriteRenderData (version 3) and the older forms the
// tolerant reader still understands: version 1 kept the mesh as "vertices"
// and "indices" arrays, version 2 and older could carry "m_SourceSkin".
// Included by the units whose Transfer stores a SpriteRenderData.
#include <cstring>
#include <utility>
#include "Runtime/2D/Common/SpriteDataAccess.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/StoredBoneWeights.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"

template <class TransferFunction>
void SecondarySpriteTexture::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(texture, "texture");
    transfer.Transfer(name, "name");
    // The name's length varies, so padding brings whatever follows back to an aligned position.
    transfer.Align();
}

// One vertex of the version-1 mesh arrays; "uv" was stored only by version 1
// of the vertex itself.
struct StoredSpriteVertex
{
    Vector3f pos{0.0f, 0.0f, 0.0f};
    Vector2f uv{0.0f, 0.0f};

    static const char* GetTypeString() { return "SpriteVertex"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(pos, "pos", kMathValueFlag);
        // Other transfers compile this branch out, so a writer stores the position alone.
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            if (transfer.IsVersionAtMost(1))
                transfer.Transfer(uv, "uv", kMathValueFlag);
        }
    }
};

template <class TransferFunction>
void SpriteRenderData::TransferGeometry(TransferFunction& transfer)
{
    constexpr bool kReading = TransferFunction::IsReading();
    constexpr bool kTolerant = IsTolerantReadTransfer<TransferFunction>::value;
    // Reading overwrites the arrays in place, so a payload that others still hold must be copied
    // first.
    if constexpr (kReading)
        UnshareData();
    SharedMeshData& geometry = *m_Geometry;
    transfer.Transfer(geometry.GetSubMeshes(), "m_SubMeshes", kHideInEditorMask);
    // Stays true for transfers that don't report missing fields. A tolerant reader that finds no
    // "m_SubMeshes" goes on to the version 1 arrays below.
    bool subMeshesStored = true;
    if constexpr (kTolerant)
        subMeshesStored = transfer.DidReadLastField();
    transfer.Transfer(geometry.GetIndexBuffer(), "m_IndexBuffer", kHideInEditorMask);
    transfer.Transfer(geometry.GetVertexData(), "m_VertexData", kHideInEditorMask);
    transfer.Transfer(geometry.GetBindPoses(), "m_Bindpose", kHideInEditorMask);
    transfer.Align();
    if constexpr (kTolerant)
    {
        // The raw index bytes and the vertex block are read as stored.
        if (transfer.SwapsEndianness())
        {
            // Swaps the two bytes of each index: stored 01 02 becomes 02 01. The bound i + 1
            // leaves an odd last byte alone.
            dynamic_array<uint8_t>& bytes = geometry.GetIndexBuffer();
            for (size_t i = 0; i + 1 < bytes.size(); i += 2)
                std::swap(bytes[i], bytes[i + 1]);
            geometry.GetVertexData().SwapEndian();
        }
        if (!subMeshesStored && transfer.IsVersionAtMost(1))
        {
            dynamic_array<StoredSpriteVertex> vertices(kMemTempAlloc);
            dynamic_array<uint16_t> indices(kMemTempAlloc);
            transfer.Transfer(vertices, "vertices");
            transfer.Transfer(indices, "indices");
            if (!vertices.empty() && !indices.empty())
            {
                // Each count is set before its data is copied, because the copies write straight
                // into the buffers that the call has sized.
                SetSpriteIndexCount(geometry, uint32_t(indices.size()));
                memcpy(geometry.GetIndexBuffer().data(), indices.data(), indices.size() * sizeof(uint16_t));
                SetSpriteVertexCount(geometry, uint32_t(vertices.size()));
                const StridedChannel positions = geometry.GetVertexData().GetChannelPointer(kShaderChannelPosition);
                const StridedChannel uvs = geometry.GetVertexData().GetChannelPointer(kShaderChannelTexCoord0);
                for (size_t v = 0; v < vertices.size(); ++v)
                {
                    memcpy(positions.pointer + v * positions.stride, &vertices[v].pos, sizeof(Vector3f));
                    memcpy(uvs.pointer + v * uvs.stride, &vertices[v].uv, sizeof(Vector2f));
                }
                SetSpriteSingleSubMesh(geometry);
            }
        }
        if (transfer.IsVersionAtMost(2))
        {
            dynamic_array<StoredBoneWeights> skin(kMemTempAlloc);
            transfer.Transfer(skin, "m_SourceSkin");
            // Comes after the version 1 conversion because the check needs the restored vertex
            // count. Weights that don't match the vertices one to one are dropped.
            if (!skin.empty() && skin.size() == geometry.GetVertexCount())
            {
                dynamic_array<BoneWeights4> weights(kMemTempAlloc);
                weights.resize_uninitialized(skin.size());
                for (size_t v = 0; v < skin.size(); ++v)
                    weights[v] = skin[v].weights;
                SetSpriteChannelData(geometry, kShaderChannelBlendWeights, weights.data(), weights.size());
            }
        }
    }
    // Runs for tolerant and exact readers alike, after the conversions above have brought the
    // geometry into its current form.
    if constexpr (kReading)
        RepairLoadedSpriteGeometry(geometry);
}

template <class TransferFunction>
void SpriteRenderData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(texture, "texture");
    transfer.Transfer(alphaTexture, "alphaTexture");
    transfer.Transfer(secondaryTextures, "secondaryTextures");
    transfer.Align();
    // The geometry holds no references.
    if constexpr (!TransferFunction::IsRemapping())
        TransferGeometry(transfer);
    transfer.Transfer(textureRect, "textureRect");
    transfer.Transfer(textureRectOffset, "textureRectOffset", kMathValueFlag);
    transfer.Transfer(atlasRectOffset, "atlasRectOffset", kMathValueFlag);
    transfer.Transfer(settingsRaw, "settingsRaw");
    transfer.Transfer(uvTransform, "uvTransform", kMathValueFlag);
    transfer.Transfer(downscaleMultiplier, "downscaleMultiplier");
}
