// The builders of a sub-program's parameter lists and vertex channel bindings.
#include <cstring>
#include "Runtime/Shaders/SerializedShader.h"

// Keeps one channel per target: binding a target again replaces its source. A target of -1 stores
// no channel but still marks the source as used. Bind(2, 5) followed by Bind(3, 5) leaves the
// single channel 3 to 5, while m_SourceMap holds bits 2 and 3.
void ParserBindChannels::Bind(int32_t source, int32_t target)
{
    if (target != -1)
    {
        bool replaced = false;
        for (ShaderBindChannel& channel : m_Channels)
        {
            if (channel.target == target)
            {
                channel.source = static_cast<int8_t>(source);
                replaced = true;
                break;
            }
        }
        if (!replaced)
        {
            ShaderBindChannel& channel = m_Channels.emplace_back();
            channel.source = static_cast<int8_t>(source);
            channel.target = static_cast<int8_t>(target);
        }
    }
    // The unsigned remainder keeps the shift within 0-31 for any source: 33 shares bit 1, and -1
    // lands on bit 31.
    m_SourceMap |= static_cast<int32_t>(1u << (static_cast<uint32_t>(source) % 32u));
}

// Rebuilds the map from the channels now held, so a source that a later Bind replaced no longer
// counts. After the two calls in the example above it returns bit 3 alone, unlike m_SourceMap.
int32_t ParserBindChannels::ComputeSourceMap() const
{
    uint32_t map = 0;
    for (const ShaderBindChannel& channel : m_Channels)
    {
        if (channel.target != -1)
            map |= 1u << (static_cast<uint32_t>(channel.source) % 32u);
    }
    return static_cast<int32_t>(map);
}

namespace
{
// Where a vector or matrix parameter goes, and under which name.
template <class Record>
struct ParameterRoute
{
    // Points into the sub-program's own arrays, so it is good only until one of them grows. The
    // callers append through it at once.
    dynamic_array<Record>* list;
    // Borrowed from the caller's text, either the whole name or its tail after the dot.
    const char* name;
};

// Picks the list by what was added before: the sub-program's own list while it has no constant
// buffer, else the last buffer, or a struct in that buffer when the text before the dot names one.
// A buffer must therefore be added before its structs, and a struct before its members. With
// struct "Light" present, "Light.color" goes to its member list as "color". The member pointers
// let vectors and matrices share this routing.
template <class Record>
ParameterRoute<Record> RouteParameter(SerializedSubProgram& sub, const char* name, dynamic_array<Record> SerializedSubProgram::*ownList,
                                      dynamic_array<Record> SerializedSubProgram::ConstantBuffer::*bufferList,
                                      dynamic_array<Record> SerializedSubProgram::StructParameter::*memberList)
{
    if (sub.m_ConstantBuffers.empty())
        return {&(sub.*ownList), name};
    SerializedSubProgram::ConstantBuffer& buffer = sub.m_ConstantBuffers.back();
    // The first dot splits the name, so "a.b.c" looks for struct "a" and keeps "b.c" as the member
    // name.
    if (const char* dot = std::strchr(name, '.'))
    {
        const size_t prefixLength = static_cast<size_t>(dot - name);
        for (SerializedSubProgram::StructParameter& structure : buffer.m_StructParams)
        {
            // The length test makes this an exact match; without it struct "Lights" would also
            // take "Light.x".
            if (structure.m_Name.size() == prefixLength && std::strncmp(structure.m_Name.c_str(), name, prefixLength) == 0)
                return {&(structure.*memberList), dot + 1};
        }
    }
    // A dotted name without a matching struct stays in the buffer under its full name.
    return {&(buffer.*bufferList), name};
}
} // namespace

// The new buffer becomes the target of the vector, matrix and struct parameters added after it,
// until the next buffer is added.
void SerializedSubProgram::AddConstantBuffer(const char* name, int32_t size)
{
    ConstantBuffer& buffer = m_ConstantBuffers.emplace_back();
    buffer.m_Name = name;
    buffer.m_Size = size;
}

void SerializedSubProgram::AddConstantBufferBinding(const char* name, int32_t index)
{
    BufferBinding& binding = m_ConstantBufferBindings.emplace_back();
    binding.m_Name = name;
    binding.m_Index = index;
}

// Type and dimension are narrowed to 8 bits, so they must lie within -128 to 127.
void SerializedSubProgram::AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t dimension)
{
    const ParameterRoute<VectorParameter> route =
        RouteParameter(*this, name, &SerializedSubProgram::m_VectorParams, &ConstantBuffer::m_VectorParams, &StructParameter::m_VectorMembers);
    VectorParameter& parameter = route.list->emplace_back();
    parameter.m_Name = route.name;
    parameter.m_Index = index;
    parameter.m_ArraySize = arraySize;
    parameter.m_Type = static_cast<int8_t>(type);
    parameter.m_Dim = static_cast<int8_t>(dimension);
}

void SerializedSubProgram::AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount)
{
    const ParameterRoute<MatrixParameter> route =
        RouteParameter(*this, name, &SerializedSubProgram::m_MatrixParams, &ConstantBuffer::m_MatrixParams, &StructParameter::m_MatrixMembers);
    MatrixParameter& parameter = route.list->emplace_back();
    parameter.m_Name = route.name;
    parameter.m_Index = index;
    parameter.m_ArraySize = arraySize;
    parameter.m_Type = static_cast<int8_t>(type);
    parameter.m_RowCount = static_cast<int8_t>(rowCount);
}

void SerializedSubProgram::AddStructParam(const char* name, int32_t index, int32_t arraySize, int32_t structSize)
{
    // A struct can only live in a buffer, so without one it is dropped. Its members then go to the
    // sub-program's own lists under their full dotted names, as long as no buffer has been added.
    if (m_ConstantBuffers.empty())
        return;
    StructParameter& structure = m_ConstantBuffers.back().m_StructParams.emplace_back();
    structure.m_Name = name;
    structure.m_Index = index;
    structure.m_ArraySize = arraySize;
    structure.m_StructSize = structSize;
}

// Textures, like buffers, UAVs and samplers, belong to the sub-program itself whichever constant
// buffer was added last.
void SerializedSubProgram::AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, bool multiSampled, int32_t dimension)
{
    TextureParameter& texture = m_TextureParams.emplace_back();
    texture.m_Name = name;
    texture.m_Index = index;
    texture.m_SamplerIndex = samplerIndex;
    texture.m_MultiSampled = multiSampled;
    texture.m_Dim = static_cast<int8_t>(dimension);
}

void SerializedSubProgram::AddBufferParam(const char* name, int32_t index)
{
    BufferBinding& buffer = m_BufferParams.emplace_back();
    buffer.m_Name = name;
    buffer.m_Index = index;
}

void SerializedSubProgram::AddUAVParam(const char* name, int32_t index, int32_t originalIndex)
{
    UAVParameter& uav = m_UAVParams.emplace_back();
    uav.m_Name = name;
    uav.m_Index = index;
    uav.m_OriginalIndex = originalIndex;
}

void SerializedSubProgram::AddSampler(uint32_t sampler, int32_t bindPoint)
{
    SamplerParameter& entry = m_Samplers.emplace_back();
    entry.sampler = sampler;
    entry.bindPoint = bindPoint;
}
