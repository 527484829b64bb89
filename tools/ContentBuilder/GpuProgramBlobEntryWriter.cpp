/*
 * Serializes a sub-program into a flat run of 32-bit words and padded byte strings.
 * WriteGpuProgramBlobEntry fixes the order: version and type, keywords, program code, requirements
 * and channels, then the value blocks and at last the resource list. EntryBytes does the
 * appending, while WriteStructs and WriteResources write the parts whose shape depends on the
 * version. Nothing in the entry marks where a field starts, so a reader must follow the same order
 * and the same version tests.
 */
#include "tools/ContentBuilder/GpuProgramBlobEntryWriter.h"
#include <cstring>
#include "Runtime/Shaders/GpuPrograms/GpuProgramBlobEntry.h"
#include "Runtime/Shaders/SerializedShader.h"

namespace
{
// Appends to a vector it does not own, which must outlive it. Each public write leaves the length
// a multiple of 4 if it was one before, so words stay aligned from the entry's start.
class EntryBytes
{
public:
    explicit EntryBytes(std::vector<uint8_t>& out) : m_Out(out) {}

    void Word(uint32_t value)
    {
        // The word is stored in the byte order of the machine that runs the builder.
        uint8_t bytes[4];
        std::memcpy(bytes, &value, 4);
        m_Out.insert(m_Out.end(), bytes, bytes + 4);
    }
    void SignedWord(int32_t value) { Word(static_cast<uint32_t>(value)); }
    // The length written is the one without padding. "abc" takes 8 bytes: the length 3, three
    // characters and one zero; an empty string takes only its length word.
    void Padded(const void* data, size_t size)
    {
        Word(static_cast<uint32_t>(size));
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Out.insert(m_Out.end(), bytes, bytes + size);
        while (m_Out.size() % 4)
            m_Out.push_back(0);
    }
    void String(const char* text) { Padded(text, std::strlen(text)); }
    void Strings(const std::vector<std::string>& texts)
    {
        Word(static_cast<uint32_t>(texts.size()));
        for (const std::string& text : texts)
            Padded(text.data(), text.size());
    }
    // A vector is written as one row of m_Dim columns, with 0 in the matrix word.
    void Vector(const char* name, const SerializedSubProgram::VectorParameter& value)
    {
        String(name);
        Value(value.m_Type, 1, value.m_Dim, 0, value.m_ArraySize, value.m_Index);
    }
    // A matrix is written with 4 columns whatever it was declared with, since only its row count
    // is stored.
    void Matrix(const char* name, const SerializedSubProgram::MatrixParameter& value)
    {
        String(name);
        Value(value.m_Type, value.m_RowCount, 4, 1, value.m_ArraySize, value.m_Index);
    }
    template <class Vectors, class Matrices>
    void Values(const Vectors& vectors, const Matrices& matrices)
    {
        // One count covers both lists, vectors first; the matrix word in each value tells them
        // apart.
        Word(static_cast<uint32_t>(vectors.size() + matrices.size()));
        for (const auto& vector : vectors)
            Vector(vector.m_Name.c_str(), vector);
        for (const auto& matrix : matrices)
            Matrix(matrix.m_Name.c_str(), matrix);
    }
    // The meaning of the last two words depends on the kind: for a texture the index and then its
    // sampler or dimension, for a sampler its bind point and then the sampler.
    void Resource(const char* name, uint32_t kind, int32_t a, uint32_t b)
    {
        String(name);
        Word(kind);
        SignedWord(a);
        Word(b);
    }

private:
    void Value(int32_t type, int32_t rows, int32_t columns, int32_t isMatrix, int32_t arraySize, int32_t index)
    {
        // This order is the stored layout of a value: six words after its name.
        for (int32_t word : {type, rows, columns, isMatrix, arraySize, index})
            SignedWord(word);
    }

    std::vector<uint8_t>& m_Out;
};

// A null buffer stands for the loose values, which have no structures, and writes a count of 0 so
// that each block has the same shape.
void WriteStructs(EntryBytes& bytes, const SerializedSubProgram::ConstantBuffer* buffer)
{
    if (!buffer)
    {
        bytes.Word(0);
        return;
    }
    bytes.Word(static_cast<uint32_t>(buffer->m_StructParams.size()));
    for (const SerializedSubProgram::StructParameter& structure : buffer->m_StructParams)
    {
        bytes.String(structure.m_Name.c_str());
        bytes.SignedWord(structure.m_Index);
        bytes.SignedWord(structure.m_ArraySize);
        bytes.SignedWord(structure.m_StructSize);
        bytes.Values(structure.m_VectorMembers, structure.m_MatrixMembers);
    }
}

void WriteResources(EntryBytes& bytes, const SerializedSubProgram& sub, uint32_t version)
{
    // The count must cover the same five lists that the loops below write, or a reader would stop
    // early or run past the end.
    bytes.Word(static_cast<uint32_t>(sub.m_TextureParams.size() + sub.m_ConstantBufferBindings.size() + sub.m_BufferParams.size() +
                                     sub.m_UAVParams.size() + sub.m_Samplers.size()));
    for (const SerializedSubProgram::TextureParameter& texture : sub.m_TextureParams)
    {
        // Only the low seven bits are kept, so the sign bits of a negative dimension cannot spread
        // over the word: -1 becomes 127.
        const uint32_t dimension = static_cast<uint32_t>(texture.m_Dim) & 0x7F;
        const uint32_t multiSampled = texture.m_MultiSampled ? 1u : 0u;
        if (version > kGpuProgramBlobTexturePackedVersion)
        {
            bytes.Resource(texture.m_Name.c_str(), kGpuProgramBlobTexture, texture.m_Index, static_cast<uint32_t>(texture.m_SamplerIndex));
            // The dimension sits above the multisample bit: dimension 2 with multisampling gives 2
            // << 1 | 1 = 5.
            bytes.Word(dimension << 1 | multiSampled);
        }
        else
        {
            // Here the dimension takes the place of the sampler index, which is not written, and
            // the multisample word follows only in the later of these versions.
            bytes.Resource(texture.m_Name.c_str(), kGpuProgramBlobTexture, texture.m_Index, dimension);
            if (version > kGpuProgramBlobTextureFourWordsVersion)
                bytes.Word(multiSampled);
        }
    }
    for (const SerializedSubProgram::BufferBinding& binding : sub.m_ConstantBufferBindings)
        bytes.Resource(binding.m_Name.c_str(), kGpuProgramBlobConstantBufferBinding, binding.m_Index, 0);
    for (const SerializedSubProgram::BufferBinding& buffer : sub.m_BufferParams)
        bytes.Resource(buffer.m_Name.c_str(), kGpuProgramBlobBuffer, buffer.m_Index, 0);
    for (const SerializedSubProgram::UAVParameter& uav : sub.m_UAVParams)
        bytes.Resource(uav.m_Name.c_str(), kGpuProgramBlobRandomWrite, uav.m_Index, static_cast<uint32_t>(uav.m_OriginalIndex));
    for (const SerializedSubProgram::SamplerParameter& sampler : sub.m_Samplers)
        bytes.Resource("", kGpuProgramBlobSampler, sampler.bindPoint, sampler.sampler);
}
} // namespace

std::vector<uint8_t> WriteGpuProgramBlobEntry(const SerializedSubProgram& sub, const GpuProgramBlobEntryKeywords& keywords, uint32_t version)
{
    std::vector<uint8_t> out;
    EntryBytes bytes(out);
    bytes.Word(version);
    bytes.SignedWord(sub.m_GpuProgramType);
    // These zeros are written in every version, so the keywords start at byte 24.
    for (int i = 0; i < 4; ++i)
        bytes.Word(0);
    bytes.Strings(keywords.global);
    // Each version constant names the last version without the feature, so the test is "greater
    // than": an entry of exactly that version gets the older layout.
    if (version > kGpuProgramBlobLocalKeywordsVersion)
        bytes.Strings(keywords.local);
    bytes.Padded(sub.m_ProgramCode.data(), sub.m_ProgramCode.size());
    bytes.SignedWord(sub.m_ShaderRequirements);
    bytes.Word(static_cast<uint32_t>(sub.m_Channels.m_Channels.size()));
    for (const ShaderBindChannel& channel : sub.m_Channels.m_Channels)
    {
        bytes.SignedWord(channel.source);
        bytes.SignedWord(channel.target);
    }

    const bool withStructs = version > kGpuProgramBlobStructsVersion;
    // One more than the constant buffers, for the block of loose values that comes first: two
    // buffers give 3.
    bytes.Word(static_cast<uint32_t>(sub.m_ConstantBuffers.size() + 1));
    // The loose block has the shape of a buffer with an empty name and a size of 0.
    bytes.String("");
    bytes.Word(0);
    bytes.Values(sub.m_VectorParams, sub.m_MatrixParams);
    if (withStructs)
        WriteStructs(bytes, nullptr);
    for (const SerializedSubProgram::ConstantBuffer& buffer : sub.m_ConstantBuffers)
    {
        bytes.String(buffer.m_Name.c_str());
        bytes.SignedWord(buffer.m_Size);
        bytes.Values(buffer.m_VectorParams, buffer.m_MatrixParams);
        if (withStructs)
            WriteStructs(bytes, &buffer);
    }
    WriteResources(bytes, sub, version);
    return out;
}
