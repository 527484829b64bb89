/*
 * Walks the mapping and its records field by field through a transfer object. The mapping hands
 * over whole arrays, while each record type has a template naming its own fields. These are
 * template definitions, so the unit that instantiates them must see them.
 */
#pragma once
// The stored form of the realtime GI scene mapping, under the stored field
// and type names. Included by the one unit that transfers the lightmap
// settings.
#include "Runtime/Graphics/LightmapSceneMapping.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"

namespace LightmapSceneMappingTransferDetail
{
// A renderer's instance id as the stored "PPtr<Object>" field.
struct RendererReference
{
    static const char* GetTypeString() { return "PPtr<Object>"; }
    // A reference, so a transfer that reads writes straight into the record's own field.
    int32_t& instanceID;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferInstanceIDAsReference(transfer, instanceID);
    }
};
} // namespace LightmapSceneMappingTransferDetail

template <class TransferFunction>
void LightmapSceneRenderer::Transfer(TransferFunction& transfer)
{
    // Wraps the plain int32 id so that it goes through as an object reference instead of a number.
    LightmapSceneMappingTransferDetail::RendererReference reference{renderer};
    transfer.Transfer(reference, "renderer");
    transfer.Transfer(dynamicLightmapSTInSystem, "dynamicLightmapSTInSystem");
    transfer.Transfer(systemId, "systemId");
    transfer.Transfer(instanceHash, "instanceHash");
}

template <class TransferFunction>
void LightmapSceneSystem::Transfer(TransferFunction& transfer)
{
    // The strings are the stored names; renaming a C++ member must leave its string alone.
    transfer.Transfer(rendererIndex, "rendererIndex");
    transfer.Transfer(rendererSize, "rendererSize");
    transfer.Transfer(atlasIndex, "atlasIndex");
    transfer.Transfer(atlasOffsetX, "atlasOffsetX");
    transfer.Transfer(atlasOffsetY, "atlasOffsetY");
    transfer.Transfer(inputSystemHash, "inputSystemHash");
    transfer.Transfer(radiositySystemHash, "radiositySystemHash");
}

template <class TransferFunction>
void LightmapSceneAtlas::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(atlasSize, "atlasSize");
    transfer.Transfer(atlasHash, "atlasHash");
    transfer.Transfer(firstSystemId, "firstSystemId");
}

template <class TransferFunction>
void LightmapSceneTerrainChunks::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstSystemId, "firstSystemId");
    transfer.Transfer(numChunksInX, "numChunksInX");
    transfer.Transfer(numChunksInY, "numChunksInY");
}

template <class TransferFunction>
void LightmapSceneMapping::Transfer(TransferFunction& transfer)
{
    // m_SceneRanges is left out, so reading does not touch it. m_RendererLookup is derived from
    // m_Renderers and describes the earlier renderers until it is rebuilt.
    transfer.Transfer(m_Renderers, "m_Renderers");
    transfer.Transfer(m_Systems, "m_Systems");
    transfer.Transfer(m_Probesets, "m_Probesets");
    transfer.Transfer(m_SystemAtlases, "m_SystemAtlases");
    transfer.Transfer(m_TerrainChunks, "m_TerrainChunks");
}
