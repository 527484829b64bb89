// A material's stored form: its shader, keywords, settings and saved
// properties as the serialized file holds them.
#include "Runtime/Shaders/Material.h"
#include <algorithm>
#include <cstring>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/InstancingBatcher.h"
#include "Runtime/Shaders/RenderPipelineDefaultMaterials.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/PassApply.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Utilities/Crc32.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
struct StoredTagEntry
{
    // The type strings "pair" and "map" and the field names first and second describe a
    // text-to-text map to the serializer. They are part of the stored layout, so renaming them
    // changes the format.
    static const char* GetTypeString() { return "pair"; }
    core::string first{kMemMaterial};
    core::string second{kMemMaterial};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
} // namespace

// Marks entries as movable by raw bytes, which must stay true of any field added. The trait is a
// global template, so the unnamed namespace is closed for this specialisation and reopened before
// StoredTagMap first puts the type in an array.
template <>
struct IsTriviallyRelocatable<StoredTagEntry> : std::true_type
{
};

namespace
{
struct StoredTagMap
{
    static const char* GetTypeString() { return "map"; }
    dynamic_array<StoredTagEntry> entries{kMemTempAlloc};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(entries);
    }
};
} // namespace

// One template serves every direction, so the order of the calls below is the stored layout. The
// constexpr branches pick what only a writer, a reader or a reference remapper does.
template <class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(6);
    NamedObject::Transfer(transfer);
    if constexpr (TransferFunction::IsWriting())
    {
        // Data written before the properties were ever built still names
        // every property of the shader.
        if (!m_SharedData || !m_SharedData->IsBuilt())
        {
            // Only entries that are missing get added, so a saved value wins over the shader's
            // default. This changes the material itself, not a copy made for the write.
            if (const Shader* shader = GetShader(); shader && shader->GetDefaultProperties())
                m_SavedProperties.AddMissingFromSheet(*shader->GetDefaultProperties());
        }
    }
    // Remapping concerns object references only. The shader and the textures inside the saved
    // properties hold them; tags, keywords and flags do not, so the pass ends here.
    if constexpr (TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
        return;
    }
    transfer.Transfer(m_Shader, "m_Shader");
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // Data of version 3 or older has no keyword field. It is skipped and m_ShaderKeywords
        // keeps the value it had; from version 4 on it is read.
        if (!transfer.IsVersionAtMost(3))
            transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    }
    else
    {
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
    }
    transfer.Align();
    transfer.Transfer(m_LightmapFlags, "m_LightmapFlags");
    transfer.Transfer(m_EnableInstancingVariants, "m_EnableInstancingVariants");
    transfer.Transfer(m_DoubleSidedGI, "m_DoubleSidedGI");
    transfer.Align();
    transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");

    // Tags and pass names travel through these temporaries in both directions: filled from the
    // shared data before the transfer when not reading, and turned back into ids after it when
    // reading. Without shared data both are stored empty.
    StoredTagMap tags;
    dynamic_array<core::string> disabledPasses(kMemTempAlloc);
    if constexpr (!TransferFunction::IsReading())
    {
        if (m_SharedData)
        {
            for (const ShaderTagPair& pair : m_SharedData->stringTags)
            {
                StoredTagEntry& entry = tags.entries.emplace_back();
                // Tag ids are converted to their texts here and looked up again on read, so the
                // stored data does not depend on how ids were numbered.
                entry.first = ShaderTags::TagIdToName(pair.name);
                entry.second = ShaderTags::TagIdToName(pair.value);
            }
            for (ShaderTagID id : m_SharedData->disabledPassIDs)
                disabledPasses.push_back(ShaderTags::TagIdToName(id));
        }
    }
    transfer.Transfer(tags, "stringTagMap");
    transfer.Transfer(disabledPasses, "disabledShaderPasses");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        // Reads may run on the loading thread, before anything else sees the material.
        UnshareSharedDataFromAnyThread();
        // Both lists are cleared first, so reading over a material that already has tags replaces
        // them instead of merging.
        m_SharedData->stringTags.clear();
        for (const StoredTagEntry& entry : tags.entries)
            m_SharedData->SetTag(ShaderTags::TagNameToId(entry.first), ShaderTags::TagNameToId(entry.second));
        m_SharedData->disabledPassIDs.clear();
        for (const core::string& name : disabledPasses)
            m_SharedData->disabledPassIDs.push_back(ShaderTags::TagNameToId(name));
    }
    transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    // The saved values have just been replaced, so properties built from the earlier ones no
    // longer count as built. This relies on the unsharing in the reading block above, which must
    // come first.
    if constexpr (TransferFunction::IsReading())
        m_SharedData->SetFlag(kMaterialPropertiesBuilt, false);
}

IMPLEMENT_OBJECT_TRANSFER(Material)
