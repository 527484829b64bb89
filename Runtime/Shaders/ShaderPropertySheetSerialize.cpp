// The byte image of a sheet that a recorded draw carries to the device.
// Per table (floats, vectors, matrices, textures, constant buffers, buffers,
// integers): u32 property count, u32 value count, the ids, the descriptors,
// the colour flags padded to 4 bytes, the values; then one dimension per
// texture. An empty sheet is 0 bytes.
#include <cstring>
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
size_t PaddedFlagBytes(size_t count)
{
    return (count + 3) & ~size_t(3);
}

void WriteBytes(uint8_t*& out, const void* data, size_t size)
{
    if (size)
        std::memcpy(out, data, size);
    out += size;
}

bool ReadBytes(const uint8_t*& pos, const uint8_t* end, void* data, size_t size)
{
    if (size_t(end - pos) < size)
        return false;
    if (size)
        std::memcpy(data, pos, size);
    pos += size;
    return true;
}
} // namespace

template <class Value>
size_t ShaderPropertySheet::TableSize(const Properties<Value>& table)
{
    const size_t count = table.ids.size();
    return 8 + count * 8 + PaddedFlagBytes(count) + table.values.size() * sizeof(Value);
}

template <class Value>
void ShaderPropertySheet::WriteTable(const Properties<Value>& table, uint8_t*& out)
{
    const uint32_t counts[2] = {uint32_t(table.ids.size()), uint32_t(table.values.size())};
    WriteBytes(out, counts, sizeof(counts));
    WriteBytes(out, table.ids.data(), table.ids.size() * sizeof(ShaderPropertyID));
    WriteBytes(out, table.descriptors.data(), table.descriptors.size() * sizeof(uint32_t));
    WriteBytes(out, table.colorFlags.data(), table.colorFlags.size());
    const size_t padding = PaddedFlagBytes(table.colorFlags.size()) - table.colorFlags.size();
    std::memset(out, 0, padding);
    out += padding;
    WriteBytes(out, table.values.data(), table.values.size() * sizeof(Value));
}

template <class Value>
bool ShaderPropertySheet::ReadTable(Properties<Value>& table, const uint8_t*& pos, const uint8_t* end)
{
    uint32_t counts[2] = {};
    if (!ReadBytes(pos, end, counts, sizeof(counts)))
        return false;
    const size_t count = counts[0];
    const size_t valueCount = counts[1];
    const size_t left = size_t(end - pos);
    if (count > left / 8 || valueCount > left / sizeof(Value) || count * 8 + PaddedFlagBytes(count) + valueCount * sizeof(Value) > left)
        return false;
    table.ids.resize(count);
    table.descriptors.resize(count);
    table.colorFlags.resize(count);
    table.values.resize(valueCount);
    ReadBytes(pos, end, table.ids.data(), count * sizeof(ShaderPropertyID));
    ReadBytes(pos, end, table.descriptors.data(), count * sizeof(uint32_t));
    ReadBytes(pos, end, table.colorFlags.data(), count);
    pos += PaddedFlagBytes(count) - count;
    ReadBytes(pos, end, static_cast<void*>(table.values.data()), valueCount * sizeof(Value));
    // Every descriptor must address whole values inside the table.
    const size_t valueBytes = valueCount * sizeof(Value);
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t offset = table.descriptors[i] & kShaderPropertyOffsetMask;
        const uint32_t elements = (table.descriptors[i] >> kShaderPropertyCountShift) & kShaderPropertyCountMask;
        if (offset % sizeof(Value) != 0 || elements == 0 || offset + size_t(elements) * sizeof(Value) > valueBytes ||
            !table.ids[i].IsValid())
            return false;
    }
    return true;
}

size_t ShaderPropertySheet::GetSerializedSize() const
{
    if (m_Floats.ids.empty() && m_Vectors.ids.empty() && m_Matrices.ids.empty() && !HasTexturesOrBuffers() && m_Ints.ids.empty())
        return 0;
    return TableSize(m_Floats) + TableSize(m_Vectors) + TableSize(m_Matrices) + TableSize(m_Textures) + TableSize(m_ConstantBuffers) +
           TableSize(m_Buffers) + TableSize(m_Ints) + m_Textures.ids.size() * sizeof(int32_t);
}

void ShaderPropertySheet::Serialize(uint8_t* destination) const
{
    if (GetSerializedSize() == 0)
        return;
    uint8_t* out = destination;
    WriteTable(m_Floats, out);
    WriteTable(m_Vectors, out);
    WriteTable(m_Matrices, out);
    WriteTable(m_Textures, out);
    WriteTable(m_ConstantBuffers, out);
    WriteTable(m_Buffers, out);
    WriteTable(m_Ints, out);
    // Dimensions are kept per texture; a texture set without one reads 0.
    for (size_t i = 0; i < m_Textures.ids.size(); ++i)
    {
        const int32_t dimension = i < m_TextureDimensions.size() ? m_TextureDimensions[i] : 0;
        WriteBytes(out, &dimension, sizeof(dimension));
    }
}

bool ShaderPropertySheet::Deserialize(const void* bytes, size_t size)
{
    Clear();
    if (size == 0)
        return true;
    const uint8_t* pos = static_cast<const uint8_t*>(bytes);
    const uint8_t* end = pos + size;
    bool ok = bytes && ReadTable(m_Floats, pos, end) && ReadTable(m_Vectors, pos, end) && ReadTable(m_Matrices, pos, end) &&
              ReadTable(m_Textures, pos, end) && ReadTable(m_ConstantBuffers, pos, end) && ReadTable(m_Buffers, pos, end) &&
              ReadTable(m_Ints, pos, end);
    if (ok)
    {
        m_TextureDimensions.resize(m_Textures.ids.size());
        ok = ReadBytes(pos, end, m_TextureDimensions.data(), m_Textures.ids.size() * sizeof(int32_t)) && pos == end;
    }
    if (!ok)
    {
        Clear();
        SubmitLogEntry(MakeLogEntry("Shader property sheet bytes are malformed: the sheet is left empty.", kLogModeError,
                                    "Runtime/Shaders/ShaderPropertySheetSerialize", __LINE__));
    }
    return ok;
}
