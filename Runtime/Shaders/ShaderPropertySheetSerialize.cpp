// The byte images of a sheet. The flat image, read in place by the device:
// the seven kind starts, the names, the descriptors, the values, then the
// content and layout hashes (36 + 8N + V bytes). The serialized image a
// recorded draw carries: the flat image, then u32 integer count, their ids
// and values; an empty sheet is 0 bytes.
#include <cstring>
#include <xxhash.h>
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr uint32_t kSheetNameHashSeed = 0x8F37154Bu;
// One start per kind plus the end of the last kind, which is also the entry count.
constexpr size_t kFlatHeaderBytes = sizeof(int32_t) * (kShaderPropertyKindCount + 1);
constexpr size_t kFlatHashBytes = 8;

// Moves the output pointer on by the size written, so successive calls lay blocks end to end. The
// copy is skipped for size 0, as an empty array may have a null data pointer.
void WriteBytes(uint8_t*& out, const void* data, size_t size)
{
    if (size)
        std::memcpy(out, data, size);
    out += size;
}
} // namespace

// Each hash seeds the next: names, then descriptors, then values. A change of layout therefore
// changes both hashes as a rule, while a change of values alone leaves the layout hash as it was.
void ShaderPropertySheet::ComputeHash()
{
    if (m_Names.empty())
    {
        m_ContentHash = m_LayoutHash = 0;
        return;
    }
    const uint32_t names = XXH32(m_Names.data(), m_Names.size() * sizeof(ShaderPropertyID), kSheetNameHashSeed);
    m_LayoutHash = XXH32(m_OffsetWords.data(), m_OffsetWords.size() * sizeof(uint32_t), names);
    m_ContentHash = XXH32(m_Values.data(), m_Values.size(), m_LayoutHash);
}

size_t ShaderPropertySheet::GetFlatSize() const
{
    // Each entry takes 8 bytes, 4 for the name and 4 for the descriptor. Two entries with 20 value
    // bytes give 28 + 16 + 20 + 8 = 72.
    return kFlatHeaderBytes + m_Names.size() * 8 + m_Values.size() + kFlatHashBytes;
}

// The destination must hold GetFlatSize() bytes. CheckFlat and ReadFlat rely on this exact order.
// The hashes are written as stored, so ComputeHash must have run after the last change for them to
// match.
void ShaderPropertySheet::WriteFlat(uint8_t* destination) const
{
    uint8_t* out = destination;
    WriteBytes(out, m_KindStart, sizeof(m_KindStart));
    WriteBytes(out, m_Names.data(), m_Names.size() * sizeof(ShaderPropertyID));
    WriteBytes(out, m_OffsetWords.data(), m_OffsetWords.size() * sizeof(uint32_t));
    WriteBytes(out, m_Values.data(), m_Values.size());
    WriteBytes(out, &m_ContentHash, 4);
    WriteBytes(out, &m_LayoutHash, 4);
}

// Checks an image before a sheet takes it over. kindStart may be partly or wholly filled even when
// the result is false, so use it only on success.
bool ShaderPropertySheet::CheckFlat(const uint8_t* bytes, size_t size, int32_t (&kindStart)[kShaderPropertyKindCount + 1])
{
    if (!bytes || size < kFlatHeaderBytes + kFlatHashBytes)
        return false;
    std::memcpy(kindStart, bytes, sizeof(kindStart));
    if (kindStart[0] != 0)
        return false;
    // Starting at 0 and never falling, the starts cannot be negative, which makes the cast to
    // unsigned below sound.
    for (int32_t k = 0; k < kShaderPropertyKindCount; ++k)
    {
        if (kindStart[k + 1] < kindStart[k])
            return false;
    }
    const size_t count = size_t(uint32_t(kindStart[kShaderPropertyKindCount]));
    // Dividing the room left, rather than multiplying the count, avoids overflow and keeps the
    // subtraction below from wrapping.
    if (count > (size - kFlatHeaderBytes - kFlatHashBytes) / 8)
        return false;
    const size_t valueBytes = size - kFlatHeaderBytes - kFlatHashBytes - count * 8;
    const uint8_t* names = bytes + kFlatHeaderBytes;
    const uint8_t* words = names + count * 4;
    // Every entry must name a property and address whole values of its kind.
    for (int32_t k = 0; k < kShaderPropertyKindCount; ++k)
    {
        for (int32_t i = kindStart[k]; i < kindStart[k + 1]; ++i)
        {
            int32_t name = 0;
            uint32_t word = 0;
            std::memcpy(&name, names + size_t(i) * 4, 4);
            std::memcpy(&word, words + size_t(i) * 4, 4);
            const size_t offset = word & kShaderPropertyOffsetMask;
            const size_t elements = (word >> kShaderPropertyCountShift) & kShaderPropertyCountMask;
            // For a kind of 16 bytes, offset 32 with 2 elements needs 64 value bytes; with 63 the
            // image is refused.
            if (name == -1 || elements == 0 || offset + elements * kShaderPropertyValueSize[k] > valueBytes)
                return false;
        }
    }
    return true;
}

// Clears the sheet before logging, so a failed read leaves no partly filled state behind.
void ShaderPropertySheet::FailRead(const char* message)
{
    Clear();
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, "Runtime/Shaders/ShaderPropertySheetSerialize", __LINE__));
}

// Makes the arrays views into the caller's bytes without copying. Those bytes must be aligned for
// 4-byte values, and must stay alive and unchanged as long as the sheet uses them.
bool ShaderPropertySheet::ReadFlat(const void* bytes, size_t size)
{
    Clear();
    int32_t kindStart[kShaderPropertyKindCount + 1] = {};
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    if (!CheckFlat(source, size, kindStart))
    {
        FailRead("Shader property sheet image is malformed: the sheet is left empty.");
        return false;
    }
    const size_t count = size_t(kindStart[kShaderPropertyKindCount]);
    const size_t valueBytes = size - kFlatHeaderBytes - kFlatHashBytes - count * 8;
    // The views only read: the arrays never write or free foreign memory.
    uint8_t* base = const_cast<uint8_t*>(source);
    std::memcpy(m_KindStart, kindStart, sizeof(m_KindStart));
    m_Names.assign_external(reinterpret_cast<ShaderPropertyID*>(base + kFlatHeaderBytes), count, count);
    m_OffsetWords.assign_external(reinterpret_cast<uint32_t*>(base + kFlatHeaderBytes + count * 4), count, count);
    m_Values.assign_external(base + kFlatHeaderBytes + count * 8, valueBytes, valueBytes);
    // The hashes are taken from the last 8 bytes, content first, and are not computed again.
    std::memcpy(&m_ContentHash, source + size - 8, 4);
    std::memcpy(&m_LayoutHash, source + size - 4, 4);
    return true;
}

size_t ShaderPropertySheet::GetSerializedSize() const
{
    // A sheet with only integers still writes a flat image with no entries: 3 integers take 4 + 24
    // + 36 = 64 bytes.
    if (m_Names.empty() && m_IntNames.empty())
        return 0;
    return 4 + m_IntNames.size() * 8 + GetFlatSize();
}

// Writes the integer count, ids and values first and the flat image last, so the flat image needs
// no stored size: it is whatever remains. The destination must hold GetSerializedSize() bytes.
void ShaderPropertySheet::Serialize(uint8_t* destination) const
{
    if (GetSerializedSize() == 0)
        return;
    uint8_t* out = destination;
    const uint32_t ints = uint32_t(m_IntNames.size());
    WriteBytes(out, &ints, 4);
    WriteBytes(out, m_IntNames.data(), m_IntNames.size() * sizeof(ShaderPropertyID));
    WriteBytes(out, m_IntValues.data(), m_IntValues.size() * sizeof(int32_t));
    WriteFlat(out);
}

// Reads what Serialize wrote into arrays the sheet owns, so the bytes may go away afterwards.
bool ShaderPropertySheet::Deserialize(const void* bytes, size_t size)
{
    Clear();
    // Zero bytes stand for an empty sheet, so this is a success even with a null pointer.
    if (size == 0)
        return true;
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    uint32_t ints = 0;
    if (!source || size < 4)
    {
        FailRead("Shader property sheet bytes are malformed: the sheet is left empty.");
        return false;
    }
    std::memcpy(&ints, source, 4);
    int32_t kindStart[kShaderPropertyKindCount + 1] = {};
    const size_t intBytes = size_t(ints) * 8;
    // The integer count is checked first, so CheckFlat is not reached with a start beyond the end
    // or a size that wrapped.
    if (ints > (size - 4) / 8 || !CheckFlat(source + 4 + intBytes, size - 4 - intBytes, kindStart))
    {
        FailRead("Shader property sheet bytes are malformed: the sheet is left empty.");
        return false;
    }
    m_IntNames.resize(ints);
    m_IntValues.resize(ints);
    if (ints)
    {
        std::memcpy(m_IntNames.data(), source + 4, size_t(ints) * 4);
        std::memcpy(m_IntValues.data(), source + 4 + size_t(ints) * 4, size_t(ints) * 4);
    }
    // The integers are already stored at this point; FailRead clears them again on an invalid id.
    for (size_t i = 0; i < ints; ++i)
    {
        if (!m_IntNames[i].IsValid())
        {
            FailRead("Shader property sheet bytes are malformed: the sheet is left empty.");
            return false;
        }
    }
    // A temporary sheet finds the parts of the flat image. CheckFlat has already passed on these
    // same bytes, so the result of ReadFlat is not looked at.
    ShaderPropertySheet view(kMemTempAlloc);
    view.ReadFlat(source + 4 + intBytes, size - 4 - intBytes);
    // Copies the entries into this sheet's own arrays.
    std::memcpy(m_KindStart, view.m_KindStart, sizeof(m_KindStart));
    m_Names = view.m_Names;
    m_OffsetWords = view.m_OffsetWords;
    m_Values = view.m_Values;
    m_ContentHash = view.m_ContentHash;
    m_LayoutHash = view.m_LayoutHash;
    // The names were assigned directly, so the index has to be built from them here.
    RebuildIndex();
    return true;
}
