/*
 * Turns a parsed shader source into the bytes of a stored shader asset. WriteShaderAsset expands
 * each program variant into its own GLSL text, stores it as one blob entry and lets the vertex and
 * fragment programs of the pass refer to it by index. The entries are then packed, compressed with
 * LZ4 and written through StoredShaderAsset::Transfer. BuildShaderAssetTypeTree runs the same
 * Transfer, so the tree describes the layout that is written. All variants share one keyword map,
 * which has to be filled before the passes build their name indices.
 */
#include "tools/ContentBuilder/ShaderAssetWriter.h"
#include <algorithm>
#include <cstring>
#include <lz4.h>
#include <string>
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/GpuPrograms/GpuProgramBlobEntry.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Graphics/Texture.h"
#include "tools/ContentBuilder/GlslProgramCheck.h"
#include "tools/ContentBuilder/GpuProgramBlobEntryWriter.h"
#include "tools/ContentBuilder/JsonSource.h"
#include "tools/ContentBuilder/ShaderSource.h"

// The order of these calls is the stored layout. Moving, adding or dropping one changes the
// written bytes and the type tree together, so data stored earlier no longer matches.
template <class TransferFunction>
void StoredShaderAsset::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name", kHideInEditorMask | kDontAnimate);
    transfer.Transfer(m_ParsedForm, "m_ParsedForm");
    programs.TransferFields(transfer);
    transfer.Transfer(m_Dependencies, "m_Dependencies");
    transfer.Transfer(m_NonModifiableTextures, "m_NonModifiableTextures");
    transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
    transfer.Align();
}

// The template's body is in this source file, so other translation units link against these three
// instantiations.
template void StoredShaderAsset::Transfer(BinaryWriteTransfer&);
template void StoredShaderAsset::Transfer(BinaryReadTransfer&);
template void StoredShaderAsset::Transfer(TypeTreeBuildTransfer&);

namespace
{
void AppendWord(std::vector<uint8_t>& out, uint32_t value)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &value, 4);
    out.insert(out.end(), bytes, bytes + 4);
}

// The decompressed blob: the entry count, {offset, size} per entry from the
// blob's start, then the entries.
std::vector<uint8_t> PackProgramBlob(const std::vector<std::vector<uint8_t>>& entries)
{
    std::vector<uint8_t> blob;
    // Entries follow the table without padding. Two entries of 10 and 6 bytes get offsets 4 + 16 =
    // 20 and 30, and the blob is 36 bytes long.
    uint32_t offset = static_cast<uint32_t>(4 + 8 * entries.size());
    AppendWord(blob, static_cast<uint32_t>(entries.size()));
    for (const std::vector<uint8_t>& entry : entries)
    {
        AppendWord(blob, offset);
        AppendWord(blob, static_cast<uint32_t>(entry.size()));
        offset += static_cast<uint32_t>(entry.size());
    }
    for (const std::vector<uint8_t>& entry : entries)
        blob.insert(blob.end(), entry.begin(), entry.end());
    return blob;
}

// One variant of a stage: both stages of a GLSL program name the same entry.
void AddStageVariant(SerializedProgram& program, uint32_t blobIndex, const ShaderKeywordSet& keywords, int32_t requirements)
{
    SerializedSubProgram& sub = program.m_SubPrograms.emplace_back();
    sub.m_BlobIndex = blobIndex;
    sub.m_ShaderRequirements = requirements;
    sub.m_GpuProgramType = static_cast<int8_t>(kGpuProgramTypeGLES3);
    sub.m_KeywordSet = keywords;
}

// The program's text with "#define KEYWORD 1" for each of the variant's keywords
// after its first line (the version line, which must stay first).
std::string DefineVariantKeywords(const std::string& text, const std::vector<std::string>& keywords)
{
    if (keywords.empty())
        return text;
    // Without a line break the whole text is the first line: the split falls at its end, and the
    // defines begin with a line break so that the first one does not run into the version line.
    // Otherwise the split falls just behind the break, and "V\nB" with keyword K becomes
    // "V\n#define K 1\nB".
    const size_t lineEnd = text.find('\n');
    const size_t split = lineEnd == std::string::npos ? text.size() : lineEnd + 1;
    std::string defines = lineEnd == std::string::npos ? "\n" : "";
    for (const std::string& keyword : keywords)
        defines += "#define " + keyword + " 1\n";
    return text.substr(0, split) + defines + text.substr(split);
}
} // namespace

// On failure only error.message is set, and bytes keeps what it held, since it is assigned at the
// very end. A null check skips compiling altogether.
bool WriteShaderAsset(const ShaderSource& source, std::vector<uint8_t>& bytes, ContentError& error, GlslProgramCheck* check)
{
    StoredShaderAsset asset;
    asset.m_ParsedForm = source.shader;
    asset.m_Name = asset.m_ParsedForm.m_Name;
    // Declared outside the loops so that the keyword sets of all passes take their indices from
    // one numbering, the one BuildNameIndices is given through the space.
    ShaderGlobalKeywordMap keywordMap;
    ShaderKeywordSpace space(&keywordMap);
    std::vector<std::vector<uint8_t>> entries;
    for (const ShaderSourceProgram& program : source.programs)
    {
        // The program's subshader and pass numbers must lie within the parsed form, as they are
        // used directly as indices.
        SerializedPass& pass = asset.m_ParsedForm.m_SubShaders[program.subShader].m_Passes[program.pass];
        pass.m_ProgramMask = (1u << kShaderStageVertex) | (1u << kShaderStageFragment);
        for (const std::vector<std::string>& variant : program.variants)
        {
            // A single variant with this keyword marks the whole pass.
            if (std::find(variant.begin(), variant.end(), "INSTANCING_ON") != variant.end())
                pass.m_HasInstancingVariant = true;
            // Taken before the entry is pushed, so it is that entry's position. Numbering runs on
            // across programs: two variants in the first take 0 and 1, and the next program starts
            // at 2.
            const uint32_t blobIndex = static_cast<uint32_t>(entries.size());
            ShaderKeywordSet keywords;
            for (const std::string& name : variant)
            {
                const int32_t index = keywordMap.Create(name.c_str());
                // A negative index means the keyword got no place; the whole asset is then refused
                // rather than written with a variant lacking one of its keywords.
                if (index < 0)
                {
                    error.message = "shader '" + std::string(asset.m_Name.c_str()) + "' uses more keywords than a keyword set holds";
                    return false;
                }
                keywords.Enable(index);
            }
            // Each variant is its own text: the program's, with the variant's keywords defined.
            const std::string text = DefineVariantKeywords(program.text, variant);
            SerializedSubProgram code;
            code.m_GpuProgramType = static_cast<int8_t>(kGpuProgramTypeGLES3);
            code.m_ShaderRequirements = program.requirements;
            // The stored length is that of the text alone, without a terminating zero.
            code.m_ProgramCode.resize(text.size(), true);
            std::memcpy(code.m_ProgramCode.data(), text.data(), text.size());
            std::string compileError;
            // Comes before the entry is encoded, so a text that fails ends the write at once. When
            // the checker does not run for these requirements, the text is stored uncompiled.
            if (check && check->Runs(program.requirements) && !check->Check(text, asset.m_Name.c_str(), code, compileError))
            {
                // A pass without a name is reported by its number, such as '#0'. The variant's
                // keywords are joined by spaces, and a variant without any is left out of the
                // message.
                const std::string passName = pass.m_State.m_Name.empty() ? "#" + std::to_string(program.pass) : pass.m_State.m_Name.c_str();
                std::string variantName;
                for (const std::string& name : variant)
                    variantName += (variantName.empty() ? "" : " ") + name;
                error.message = "shader '" + std::string(asset.m_Name.c_str()) + "' pass '" + passName + "'" +
                                (variantName.empty() ? "" : " variant '" + variantName + "'") + " does not compile: " + compileError;
                return false;
            }
            // The entry holds the keywords by name, while the sub-programs added below hold the
            // same keywords as indices in a set.
            entries.push_back(WriteGpuProgramBlobEntry(code, {variant, {}}, kGpuProgramBlobCurrentVersion));
            AddStageVariant(pass.progVertex, blobIndex, keywords, program.requirements);
            AddStageVariant(pass.progFragment, blobIndex, keywords, program.requirements);
        }
    }
    // Has to wait until every variant has entered its keywords in the map. It covers all passes,
    // including those for which the source has no program.
    for (SerializedSubShader& subShader : asset.m_ParsedForm.m_SubShaders)
    {
        for (SerializedPass& pass : subShader.m_Passes)
            pass.BuildNameIndices(space);
    }

    const std::vector<uint8_t> blob = PackProgramBlob(entries);
    // LZ4 takes its sizes as int, so the limit is tested before the casts below. A shader without
    // programs still passes, with a 4-byte blob holding the count 0.
    if (blob.size() > static_cast<size_t>(LZ4_MAX_INPUT_SIZE))
    {
        error.message = "the programs of shader '" + std::string(asset.m_Name.c_str()) + "' are too large to compress";
        return false;
    }
    // The bound covers the worst case, data that grows when compressed. Only the first `written`
    // bytes are kept afterwards.
    std::vector<uint8_t> compressed(static_cast<size_t>(LZ4_compressBound(static_cast<int>(blob.size()))));
    const int written = LZ4_compress_default(reinterpret_cast<const char*>(blob.data()), reinterpret_cast<char*>(compressed.data()),
                                             static_cast<int>(blob.size()), static_cast<int>(compressed.size()));
    if (written <= 0)
    {
        error.message = "cannot compress the programs of shader '" + std::string(asset.m_Name.c_str()) + "'";
        return false;
    }
    // These arrays run in parallel, one element per platform. The single platform here starts at 0
    // and spans the whole compressed blob. The decompressed length is stored because a raw LZ4
    // block does not record it.
    asset.programs.platforms.push_back(kShaderCompilerPlatformGLES3);
    asset.programs.offsets.push_back(0);
    asset.programs.compressedLengths.push_back(static_cast<uint32_t>(written));
    asset.programs.decompressedLengths.push_back(static_cast<uint32_t>(blob.size()));
    asset.programs.compressedBlob.resize(static_cast<size_t>(written), true);
    std::memcpy(asset.programs.compressedBlob.data(), compressed.data(), static_cast<size_t>(written));

    dynamic_array<uint8_t> buffer(kMemSerialization);
    {
        // The writer is completed and its scope closed before the buffer is copied out.
        BinaryWriteTransfer writer(0, buffer);
        writer.TransferRoot(asset, "Shader");
        writer.CompleteWriting();
    }
    bytes.assign(buffer.begin(), buffer.end());
    return true;
}

// A default asset is enough, as the tree records the fields that Transfer names and not a shader's
// values. The root name has to stay the same as in WriteShaderAsset.
void BuildShaderAssetTypeTree(TypeTree& tree)
{
    StoredShaderAsset asset;
    TypeTreeBuildTransfer build(tree, 0);
    build.TransferRoot(asset, "Shader");
}
