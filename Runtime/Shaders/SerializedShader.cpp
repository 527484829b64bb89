/*
 * Describes the stored layout of a parsed shader, from the whole shader through subshaders, passes
 * and programs down to single variants and their parameters. Each record has one Transfer template
 * that serves writing, reading, remapping and type tree building alike, and a record passes its
 * nested records on to their own Transfer. The field names, the order of the calls and the Align
 * calls together form the layout, so a change to them changes the format. Layouts of older
 * versions are handled in branches compiled for the tolerant reader alone. Property names and tags
 * are stored as text and turned back into their run-time form on reading.
 */
#include "Runtime/Shaders/SerializedShader.h"
#include <cstring>
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"

namespace
{
// The stored form names a property by its text; a name absent from older
// data keeps the one it has.
template <class TransferFunction>
void TransferPropertyName(TransferFunction& transfer, FastPropertyName& name)
{
    core::string text(name.GetName(), kMemString);
    transfer.Transfer(text, "name");
    // For transfers that do not read, the text is just a temporary copy and the name stays
    // untouched.
    if constexpr (TransferFunction::IsReading())
        name.Init(text.c_str());
}
} // namespace

template <class TransferFunction>
void SerializedShaderFloatValue::Transfer(TransferFunction& transfer)
{
    // The value is stored ahead of the name, here and in the vector record below.
    transfer.Transfer(val, "val");
    TransferPropertyName(transfer, name);
}

template <class TransferFunction>
void SerializedShaderVectorValue::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(w, "w");
    TransferPropertyName(transfer, name);
}

// Kept apart from Transfer so that the same seven fields can also be read straight from an
// enclosing record, as SerializedShaderState does for its version 1.
template <class TransferFunction>
void SerializedShaderRTBlendState::TransferValues(TransferFunction& transfer)
{
    transfer.Transfer(srcBlend, "srcBlend");
    transfer.Transfer(destBlend, "destBlend");
    transfer.Transfer(srcBlendAlpha, "srcBlendAlpha");
    transfer.Transfer(destBlendAlpha, "destBlendAlpha");
    transfer.Transfer(blendOp, "blendOp");
    transfer.Transfer(blendOpAlpha, "blendOpAlpha");
    transfer.Transfer(colMask, "colMask");
}

template <class TransferFunction>
void SerializedShaderRTBlendState::Transfer(TransferFunction& transfer)
{
    TransferValues(transfer);
}

template <class TransferFunction>
void SerializedStencilOp::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(pass, "pass");
    transfer.Transfer(fail, "fail");
    transfer.Transfer(zFail, "zFail");
    transfer.Transfer(comp, "comp");
}

// Names and values are both turned into ids by the same function, so a pair holds two ids and no
// text.
void SerializedTagMap::Set(const char* name, const char* value)
{
    Set(ShaderTags::TagNameToId(name), ShaderTags::TagNameToId(value));
}

// The texts travel through an ordered map of their own: written in name
// order whatever the ids, read with the first pair of a repeated text.
template <class TransferFunction>
void SerializedTagMap::Transfer(TransferFunction& transfer)
{
    // Tags are texts and ids without object references, so a remap has nothing to do here.
    if constexpr (TransferFunction::IsRemapping())
        return;
    SerializedTagMapEntries texts;
    if constexpr (TransferFunction::IsWriting())
    {
        // Insert orders the pairs by text, so the output does not depend on the order in which ids
        // were handed out. Should two ids give the same text, the first pair is the one written.
        for (const ShaderTagPair& pair : pairs)
            texts.Insert(ShaderTags::TagIdToName(pair.name).c_str(), ShaderTags::TagIdToName(pair.value));
    }
    transfer.Transfer(texts, "tags");
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // No stored tags, no change.
        if (!transfer.DidReadLastField())
            return;
    }
    if constexpr (TransferFunction::IsReading())
    {
        // Cleared only here, after the check for a missing field, so that data without tags leaves
        // the present pairs alone.
        pairs.clear();
        for (const SerializedTagMapEntries::Entry& entry : texts.entries)
        {
            const ShaderTagID name = ShaderTags::TagNameToId(entry.first);
            // The texts are unique by now, so this check matters only if two different texts yield
            // the same id; the first in text order then wins.
            if (!Has(name))
                Set(name, ShaderTags::TagNameToId(entry.second));
        }
    }
}

template <class TransferFunction>
void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    // The version is declared ahead of the fields and of the version query below.
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_Name, "m_Name");
    // Stays false for transfers other than the tolerant reader, which therefore take the layout
    // with separate targets without any test of the version.
    bool blendRead = false;
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // Version 1 kept one blend state directly on the state.
        if (transfer.IsVersionAtMost(1))
        {
            // The single blend state goes to target 0, and rtSeparateBlend is cleared to say that
            // the targets do not differ. Targets 1 to 7 keep the values they had before the read.
            rtBlend[0].TransferValues(transfer);
            rtSeparateBlend = false;
            blendRead = true;
        }
    }
    if (!blendRead)
    {
        // The names are matched to rtBlend by position. Raising kRenderTargetCount calls for more
        // names here, since the language fills missing ones with null.
        static const char* const kTargetNames[kRenderTargetCount] = {"rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3",
                                                                      "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
        for (int i = 0; i < kRenderTargetCount; ++i)
            transfer.Transfer(rtBlend[i], kTargetNames[i]);
        transfer.Transfer(rtSeparateBlend, "rtSeparateBlend");
        // The padding belongs to the flag before it and stays inside this branch: the version 1
        // path reads neither.
        transfer.Align();
    }
    transfer.Transfer(zClip, "zClip");
    transfer.Transfer(zTest, "zTest");
    transfer.Transfer(zWrite, "zWrite");
    transfer.Transfer(culling, "culling");
    transfer.Transfer(offsetFactor, "offsetFactor");
    transfer.Transfer(offsetUnits, "offsetUnits");
    transfer.Transfer(alphaToMask, "alphaToMask");
    transfer.Transfer(stencilOp, "stencilOp");
    transfer.Transfer(stencilOpFront, "stencilOpFront");
    transfer.Transfer(stencilOpBack, "stencilOpBack");
    transfer.Transfer(stencilReadMask, "stencilReadMask");
    transfer.Transfer(stencilWriteMask, "stencilWriteMask");
    transfer.Transfer(stencilRef, "stencilRef");
    transfer.Transfer(fogStart, "fogStart");
    transfer.Transfer(fogEnd, "fogEnd");
    transfer.Transfer(fogDensity, "fogDensity");
    transfer.Transfer(fogColor, "fogColor");
    transfer.Transfer(fogMode, "fogMode");
    transfer.Transfer(gpuProgramID, "gpuProgramID");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
    transfer.Transfer(lighting, "lighting");
    // Pads after the last field so that whatever follows the state starts aligned.
    transfer.Align();
}

template <class TransferFunction>
void ShaderBindChannel::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(source, "source");
    transfer.Transfer(target, "target");
}

template <class TransferFunction>
void ParserBindChannels::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Channels, "m_Channels");
    // Pads after the list, so m_SourceMap starts aligned however many channels there are.
    transfer.Align();
    transfer.Transfer(m_SourceMap, "m_SourceMap");
}

template <class TransferFunction>
void SerializedSubProgram::VectorParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Dim, "m_Dim");
    // Each record ends with its own padding, so in a list of parameters the next one starts
    // aligned. The matrix and texture records do the same.
    transfer.Align();
}

template <class TransferFunction>
void SerializedSubProgram::MatrixParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_RowCount, "m_RowCount");
    transfer.Align();
}

template <class TransferFunction>
void SerializedSubProgram::TextureParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_SamplerIndex, "m_SamplerIndex");
    transfer.Transfer(m_MultiSampled, "m_MultiSampled");
    transfer.Transfer(m_Dim, "m_Dim");
    transfer.Align();
}

// This record asks for no padding, unlike the vector, matrix and texture records. Adding an Align
// would have to be treated as a change of the layout.
template <class TransferFunction>
void SerializedSubProgram::BufferBinding::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
}

template <class TransferFunction>
void SerializedSubProgram::StructParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_ArraySize, "m_ArraySize");
    transfer.Transfer(m_StructSize, "m_StructSize");
    // Members of a struct use the same records as the parameters that stand outside one.
    transfer.Transfer(m_VectorMembers, "m_VectorMembers");
    transfer.Transfer(m_MatrixMembers, "m_MatrixMembers");
}

template <class TransferFunction>
void SerializedSubProgram::ConstantBuffer::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    // Matrices come before vectors here, while StructParameter and the variant itself store
    // vectors first. Bringing the three into line would break the reading of existing data.
    transfer.Transfer(m_MatrixParams, "m_MatrixParams");
    transfer.Transfer(m_VectorParams, "m_VectorParams");
    transfer.Transfer(m_StructParams, "m_StructParams");
    transfer.Align();
    transfer.Transfer(m_Size, "m_Size");
}

template <class TransferFunction>
void SerializedSubProgram::UAVParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndex, "m_NameIndex");
    transfer.Transfer(m_Index, "m_Index");
    transfer.Transfer(m_OriginalIndex, "m_OriginalIndex");
}

template <class TransferFunction>
void SerializedSubProgram::SamplerParameter::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sampler, "sampler");
    // The stored names of this record have no "m_" in front, and the tolerant reader relies on the
    // names matching.
    transfer.Transfer(bindPoint, "bindPoint");
}

// Lists are sized by their readers: a variant without parameters allocates nothing.
SerializedSubProgram::SerializedSubProgram() = default;

template <class TransferFunction>
void SerializedSubProgram::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_BlobIndex, "m_BlobIndex");
    transfer.Transfer(m_Channels, "m_Channels");
    // The same pattern as for the blend state: the old layout is tried only by the tolerant
    // reader, and the flag keeps the current fields from being looked for as well.
    bool keywordsRead = false;
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // Up to version 2 a variant had one keyword list, all global.
        if (transfer.IsVersionAtMost(2))
        {
            // The stored field has its old name while the target is the present global list:
            // indices 3 and 7 under "m_KeywordIndices" end up as global indices 3 and 7.
            transfer.Transfer(m_GlobalKeywordIndices, "m_KeywordIndices");
            // The old data says nothing about local keywords, so anything left from an earlier use
            // of this object has to go.
            m_LocalKeywordIndices.clear();
            keywordsRead = true;
        }
    }
    if (!keywordsRead)
    {
        transfer.Transfer(m_GlobalKeywordIndices, "m_GlobalKeywordIndices");
        transfer.Transfer(m_LocalKeywordIndices, "m_LocalKeywordIndices");
    }
    transfer.Transfer(m_ShaderHardwareTier, "m_ShaderHardwareTier");
    transfer.Transfer(m_GpuProgramType, "m_GpuProgramType");
    // The hardware tier and program type are followed by padding before the parameter lists begin.
    transfer.Align();
    transfer.Transfer(m_VectorParams, "m_VectorParams");
    transfer.Transfer(m_MatrixParams, "m_MatrixParams");
    transfer.Transfer(m_TextureParams, "m_TextureParams");
    transfer.Transfer(m_BufferParams, "m_BufferParams");
    transfer.Transfer(m_ConstantBuffers, "m_ConstantBuffers");
    transfer.Transfer(m_ConstantBufferBindings, "m_ConstantBufferBindings");
    transfer.Transfer(m_UAVParams, "m_UAVParams");
    transfer.Transfer(m_Samplers, "m_Samplers");
    transfer.Transfer(m_ShaderRequirements, "m_ShaderRequirements");
}

template <class TransferFunction>
void SerializedProgram::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_SubPrograms, "m_SubPrograms");
}

// Leaves the choice to the const overload so that the stages are listed once. Casting const away
// is valid because this object is not const here, and a null result passes through.
SerializedProgram* SerializedPass::GetProgram(int stage)
{
    return const_cast<SerializedProgram*>(static_cast<const SerializedPass*>(this)->GetProgram(stage));
}

// Turns a stage number into the matching member. The pointer leads into this pass and lives as
// long as it does; a number outside the five stages gives null, so callers with an unchecked stage
// must test the result.
const SerializedProgram* SerializedPass::GetProgram(int stage) const
{
    switch (stage)
    {
    case kShaderStageVertex: return &progVertex;
    case kShaderStageFragment: return &progFragment;
    case kShaderStageGeometry: return &progGeometry;
    case kShaderStageHull: return &progHull;
    case kShaderStageDomain: return &progDomain;
    default: return nullptr;
    }
}

template <class TransferFunction>
void SerializedPass::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_NameIndices, "m_NameIndices");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_State, "m_State");
    // The mask is stored beside the programs but does not steer the transfer: all five follow
    // whatever it holds, an unused one as an empty list.
    transfer.Transfer(m_ProgramMask, "m_ProgramMask");
    transfer.Transfer(progVertex, "progVertex");
    transfer.Transfer(progFragment, "progFragment");
    transfer.Transfer(progGeometry, "progGeometry");
    transfer.Transfer(progHull, "progHull");
    transfer.Transfer(progDomain, "progDomain");
    transfer.Transfer(m_HasInstancingVariant, "m_HasInstancingVariant");
    transfer.Transfer(m_HasProceduralInstancingVariant, "m_HasProceduralInstancingVariant");
    // Pads after the two instancing flags, before the names and tags.
    transfer.Align();
    transfer.Transfer(m_UseName, "m_UseName");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_TextureName, "m_TextureName");
    transfer.Transfer(m_Tags, "m_Tags");
}

template <class TransferFunction>
void SerializedSubShader::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Passes, "m_Passes");
    transfer.Transfer(m_Tags, "m_Tags");
    transfer.Transfer(m_LOD, "m_LOD");
}

template <class TransferFunction>
void SerializedTextureProperty::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_DefaultName, "m_DefaultName");
    transfer.Transfer(m_TexDim, "m_TexDim");
}

template <class TransferFunction>
void SerializedProperty::Transfer(TransferFunction& transfer)
{
    // The four default values are stored as separate fields whose names contain the brackets, not
    // as an array: element 2 is the field "m_DefValue[2]". All four travel whatever m_Type says.
    static const char* const kValueNames[4] = {"m_DefValue[0]", "m_DefValue[1]", "m_DefValue[2]", "m_DefValue[3]"};
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Description, "m_Description");
    transfer.Transfer(m_Attributes, "m_Attributes");
    transfer.Transfer(m_Type, "m_Type");
    transfer.Transfer(m_Flags, "m_Flags");
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(m_DefValue[i], kValueNames[i]);
    transfer.Transfer(m_DefTexture, "m_DefTexture");
}

template <class TransferFunction>
void SerializedProperties::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Props, "m_Props");
    // The padding follows the whole list; SerializedProperty itself adds none.
    transfer.Align();
}

template <class TransferFunction>
void SerializedShaderDependency::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(from, "from");
    transfer.Transfer(to, "to");
}

template <class TransferFunction>
void SerializedShader::Transfer(TransferFunction& transfer)
{
    // The parsed form holds no references.
    if constexpr (TransferFunction::IsRemapping())
        return;
    transfer.Transfer(m_PropInfo, "m_PropInfo");
    transfer.Transfer(m_SubShaders, "m_SubShaders");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_CustomEditorName, "m_CustomEditorName");
    transfer.Transfer(m_FallbackName, "m_FallbackName");
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_DisableNoSubshadersMessage, "m_DisableNoSubshadersMessage");
    // Pads after the closing flag, so the data behind the shader starts aligned.
    transfer.Align();
}

// The templates are defined in this source file, so each record has to be instantiated here for
// the five transfers. A new record needs a line below, and a new kind of transfer needs a line in
// the macro, or users elsewhere fail to link.
#define INSTANTIATE_SERIALIZED_SHADER_TRANSFER(Record)              \
    template void Record::Transfer(BinaryWriteTransfer&);           \
    template void Record::Transfer(BinaryReadTransfer&);            \
    template void Record::Transfer(PPtrRemapTransfer&);             \
    template void Record::Transfer(TypeTreeBuildTransfer&);         \
    template void Record::Transfer(SafeBinaryRead&)

INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedShaderFloatValue);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedShaderVectorValue);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedShaderRTBlendState);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedStencilOp);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedTagMap);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedShaderState);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(ShaderBindChannel);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(ParserBindChannels);
// The parameter records are nested in SerializedSubProgram, so the macro is given their qualified
// names.
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedSubProgram::VectorParameter);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedSubProgram::MatrixParameter);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedSubProgram::TextureParameter);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedSubProgram::BufferBinding);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedSubProgram::StructParameter);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedSubProgram::ConstantBuffer);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedSubProgram::UAVParameter);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedSubProgram::SamplerParameter);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedSubProgram);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedProgram);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedPass);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedSubShader);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedTextureProperty);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedProperty);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedProperties);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedShaderDependency);
INSTANTIATE_SERIALIZED_SHADER_TRANSFER(SerializedShader);

// Older state layouts carry the blend values directly: their readers use these.
template void SerializedShaderRTBlendState::TransferValues(BinaryWriteTransfer&);
// TransferValues needs its own instantiations: its use inside Transfer does not guarantee a symbol
// that other source files can link to.
template void SerializedShaderRTBlendState::TransferValues(BinaryReadTransfer&);
template void SerializedShaderRTBlendState::TransferValues(PPtrRemapTransfer&);
template void SerializedShaderRTBlendState::TransferValues(TypeTreeBuildTransfer&);
template void SerializedShaderRTBlendState::TransferValues(SafeBinaryRead&);
