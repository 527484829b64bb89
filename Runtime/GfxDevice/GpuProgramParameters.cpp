/*
 * Collects a GPU program's parameters and packs their current values into a flat byte stream. The
 * Add functions fill the lists, MakeReady sorts them and counts the sections, and only then can
 * PrepareValues or PrepareValuesFromSheet write. Both write the same order: global values, one
 * value section per constant buffer, textures, buffers, samplers, constant buffer bindings. The
 * Apply and Skip functions read it back, each returning the position after its section. The stream
 * doesn't store value types, so a reader needs the section counts of the parameters that wrote it.
 */
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include <algorithm>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
using Params = GpuProgramParameters;

// Ends a value section. Readers test only the low 16 bits, the position field, which is why no
// parameter may have position 0xFFFF.
constexpr uint32_t kValueSectionEnd = 0x0000FFFFu;
constexpr uint32_t kBufferSectionEnd = 0xFFFFFFFFu;
// Headers keep an element count and a list position in 16 bits each.
constexpr int32_t kMaxHeaderField = 0xFFFF;
// Bytes per element, indexed by ShaderPropertyKind: float, vector, matrix.
constexpr uint32_t kElementSizes[3] = {4, 16, 64};

template <class T>
void AppendPod(dynamic_array<uint8_t>& out, const T& value)
{
    const size_t at = out.size();
    out.resize(at + sizeof(T));
    std::memcpy(out.data() + at, &value, sizeof(T));
}

void AppendBytes(dynamic_array<uint8_t>& out, const void* data, size_t size)
{
    if (size == 0)
        return;
    // The resize can move the buffer, so `data` must not point into `out`.
    const size_t at = out.size();
    out.resize(at + size);
    std::memcpy(out.data() + at, data, size);
}

void AppendZeros(dynamic_array<uint8_t>& out, size_t size)
{
    out.resize_zeroed(out.size() + size);
}

template <class T>
T ReadPod(const uint8_t* pos)
{
    T value;
    std::memcpy(&value, pos, sizeof(T));
    return value;
}

void AppendName(dynamic_array<int32_t>* names, int32_t id)
{
    // Names with the built-in bits set are not reported. An id of -1 has all bits set and would be
    // dropped too, so it is let through by its own test.
    if (names && (id == -1 || (uint32_t(id) & kShaderPropertyBuiltinMask) == 0))
        names->push_back(id);
}

int32_t InternName(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id.index;
}

bool IsValidArraySize(int32_t arraySize, const char* name)
{
    // The count has to fit the upper 16 bits of a header. 0 is valid and means a plain value,
    // written as one element.
    if (arraySize >= 0 && arraySize <= kMaxHeaderField)
        return true;
    SubmitLogEntry(MakeLogEntry(Format("GPU program parameter '%s' has an invalid array size (%d); it is left out.", name ? name : "",
                                       arraySize)
                                    .c_str(),
                                kLogModeError, "Runtime/GfxDevice/GpuProgramParameters", __LINE__));
    return false;
}

// Positions share the header with the terminator's 0xFFFF, so a list stops
// one short of it.
bool HasRoomFor(const dynamic_array<Params::ValueParameter>& list, const char* name)
{
    if (list.size() < size_t(kMaxHeaderField))
        return true;
    SubmitLogEntry(MakeLogEntry(Format("GPU program has too many value parameters; '%s' is left out.", name ? name : "").c_str(),
                                kLogModeError, "Runtime/GfxDevice/GpuProgramParameters", __LINE__));
    return false;
}

// Puts scalars first, then vectors, then matrices. Vectors have one row, so comparing rows first
// places them ahead of matrices with two or more.
bool SortsBefore(const Params::ValueParameter& a, const Params::ValueParameter& b)
{
    if (a.rows != b.rows)
        return a.rows < b.rows;
    if (a.columns != b.columns)
        return a.columns < b.columns;
    return (a.flags & Params::kValueFlagMatrix) < (b.flags & Params::kValueFlagMatrix);
}

struct SectionCounts
{
    uint32_t scalars = 0;
    uint32_t vectors = 0;
    uint32_t matrices = 0;
};

SectionCounts SortIntoSections(dynamic_array<Params::ValueParameter>& list)
{
    // Changes the positions of the parameters, and headers store positions. A stream written
    // before a new sort no longer matches the list.
    std::sort(list.begin(), list.end(), SortsBefore);
    SectionCounts counts;
    size_t i = 0;
    while (i < list.size() && list[i].columns == 1)
        ++i;
    counts.scalars = uint32_t(i);
    while (i < list.size() && !(list[i].flags & Params::kValueFlagMatrix))
        ++i;
    counts.vectors = uint32_t(i) - counts.scalars;
    counts.matrices = uint32_t(list.size() - i);
    return counts;
}

// The kind follows from the position alone. With 2 scalars and 3 vectors, positions 0 and 1 are
// floats, 2 to 4 vectors, and 5 onwards matrices.
ShaderPropertyKind KindAt(uint32_t position, uint32_t scalars, uint32_t vectors)
{
    if (position < scalars)
        return kShaderPropertyFloat;
    return position < scalars + vectors ? kShaderPropertyVector : kShaderPropertyMatrix;
}

uint32_t SectionSize(const dynamic_array<Params::ValueParameter>& list, uint32_t scalars, uint32_t vectors)
{
    // Starts with the 4 bytes of the end marker. A float and a vector array of 3 give 4 + (4 + 4)
    // + (4 + 48) = 64.
    uint32_t size = 4;
    for (size_t i = 0; i < list.size(); ++i)
    {
        const uint32_t elements = uint32_t(std::max(list[i].arraySize, 1));
        size += 4 + elements * kElementSizes[KindAt(uint32_t(i), scalars, vectors)];
    }
    return size;
}

// Everything the writers share for one stream.
struct StreamWriter
{
    const ShaderPropertySheet* sheetA;
    const ShaderPropertySheet* sheetB;
    const GfxBuiltinParams* builtins;
    dynamic_array<uint8_t>& out;
    size_t streamStart;
    size_t baseOffset;
    GpuProgramPatchRecorder* recorder;
    // One sheet, no fill, no defaults.
    bool fromSheet;

    // Counts from the start of this stream, not of `out`, plus the base offset the caller gave.
    uint64_t StreamPosition() const { return uint64_t(out.size() - streamStart + baseOffset); }

    void Patch(GpuProgramPatchKind kind, int32_t name, const ShaderValueLookup& found, int32_t textureIndex, int32_t samplerIndex,
               uint16_t declared)
    {
        GpuProgramValuePatch patch = {};
        // The position is the current end of the stream, so Patch must be called after the entry's
        // header or index is written and before its value.
        patch.position = StreamPosition();
        patch.name = name;
        patch.sheetOffset = found.offset;
        patch.textureIndex = textureIndex;
        patch.samplerIndex = samplerIndex;
        patch.availableCount = kind >= kGpuPatchTexture ? 1 : found.count;
        patch.declaredCount = declared;
        recorder->tables[kind].push_back(patch);
        // Sums elements, not patches: one patch for an array of 4 adds 4.
        recorder->elementCounts[kind] += declared;
    }

    void WriteValues(const dynamic_array<Params::ValueParameter>& list, uint32_t scalars, uint32_t vectors)
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            const Params::ValueParameter& param = list[i];
            const ShaderPropertyKind kind = KindAt(uint32_t(i), scalars, vectors);
            const ShaderPropertyID id{param.name};
            const ShaderValueLookup found = fromSheet ? LookupShaderValue(sheetA, nullptr, nullptr, id, kind)
                                                      : LookupShaderValue(sheetA, sheetB, builtins, id, kind);
            const uint32_t declared = uint32_t(std::max(param.arraySize, 1));
            const uint32_t copied = std::min<uint32_t>(declared, found.count);
            const uint32_t elementSize = kElementSizes[kind];
            if (fromSheet)
            {
                // A value the sheet lacks gets no header at all. Readers cope with the gap because
                // each header carries its own position.
                if (found.source != kShaderValueFirstSheet)
                    continue;
                // The count is what the sheet holds, up to the declared size, so nothing has to be
                // filled with zeros.
                AppendPod(out, uint32_t(copied << 16 | uint32_t(i)));
                AppendBytes(out, found.value, copied * elementSize);
                continue;
            }
            // An array of 3 at position 5 gives 0x00030005. The full declared size is written here
            // even if fewer elements were found.
            AppendPod(out, uint32_t(declared << 16 | uint32_t(i)));
            if (recorder && found.source != kShaderValueFirstSheet)
                Patch(GpuProgramPatchKind(kind), param.name, found, 0, 0, uint16_t(declared));
            AppendBytes(out, found.value, copied * elementSize);
            // Fills up to the size the header promised, or readers would lose their place. A
            // vector array of 4 with 2 found copies 32 bytes and adds 32 zeros.
            AppendZeros(out, (declared - copied) * elementSize);
        }
        AppendPod(out, kValueSectionEnd);
    }
};

// Copied into the stream as raw bytes. The fields add up to 16 bytes with no padding, the size
// MakeReady reserves for each constant buffer.
struct ConstantBufferBindingRecord
{
    uint32_t position;
    uint32_t buffer;
    uint64_t second;
};
} // namespace

GpuProgramPatchRecorder::GpuProgramPatchRecorder(MemLabelId label)
    : tables{dynamic_array<GpuProgramValuePatch>(label), dynamic_array<GpuProgramValuePatch>(label),
             dynamic_array<GpuProgramValuePatch>(label), dynamic_array<GpuProgramValuePatch>(label),
             dynamic_array<GpuProgramValuePatch>(label)}
{
}

void GpuProgramPatchRecorder::Clear()
{
    for (int32_t k = 0; k < kGpuPatchKindCount; ++k)
    {
        tables[k].clear();
        elementCounts[k] = 0;
    }
}

GpuProgramParameters::GpuProgramParameters() = default;

void GpuProgramParameters::AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t dim,
                                          int32_t cbIndex, int32_t structIndex, dynamic_array<int32_t>* names)
{
    if (!IsValidArraySize(arraySize, name))
        return;
    const int32_t id = InternName(name);
    const ValueParameter param = {id, index, arraySize, type, 1, uint8_t(dim), 0};
    // With both indices set, the parameter becomes a struct member, which keeps no array size. An
    // index that names no existing buffer or struct drops the parameter without a message, so
    // buffers and structs must be added first.
    if (cbIndex >= 0 && structIndex >= 0)
    {
        if (size_t(cbIndex) >= m_ConstantBuffers.size() || size_t(structIndex) >= m_ConstantBuffers[cbIndex].structs.size())
            return;
        m_ConstantBuffers[cbIndex].structs[structIndex].members.push_back({id, index, type, 1, uint8_t(dim)});
    }
    else
    {
        if (cbIndex >= 0 && size_t(cbIndex) >= m_ConstantBuffers.size())
            return;
        dynamic_array<ValueParameter>& list = cbIndex >= 0 ? m_ConstantBuffers[cbIndex].values : m_ValueParams;
        if (!HasRoomFor(list, name))
            return;
        list.push_back(param);
    }
    // Reached only when the parameter was stored, so `names` never lists one that was left out.
    AppendName(names, id);
}

void GpuProgramParameters::AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rows,
                                          int32_t columns, int32_t cbIndex, int32_t structIndex, dynamic_array<int32_t>* names)
{
    AddValueParam(name, index, arraySize, type, rows, columns, cbIndex, structIndex, kValueFlagMatrix, names);
}

void GpuProgramParameters::AddValueParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rows,
                                         int32_t columns, int32_t cbIndex, int32_t structIndex, uint8_t flags,
                                         dynamic_array<int32_t>* names)
{
    if (!IsValidArraySize(arraySize, name))
        return;
    if (cbIndex >= 0 && size_t(cbIndex) >= m_ConstantBuffers.size())
        return;
    const int32_t id = InternName(name);
    if (cbIndex >= 0 && structIndex >= 0)
    {
        if (size_t(structIndex) >= m_ConstantBuffers[cbIndex].structs.size())
            return;
        m_ConstantBuffers[cbIndex].structs[structIndex].members.push_back({id, index, type, uint8_t(rows), uint8_t(columns)});
        AppendName(names, id);
        return;
    }
    int32_t slot = -1;
    // Built-in matrices are noted in a slot as well. Slots 0 and 1 stop there and appear in
    // neither the value list nor `names`; higher slots go on into the list like other values.
    if (name && GetBuiltinInstanceMatrixIndex(name, slot) && slot >= 0 && slot < kBuiltinMatrixSlotCount)
    {
        BuiltinMatrixParam& builtin = m_BuiltinMatrices[slot];
        builtin.offset = index;
        builtin.rows = uint16_t(rows);
        builtin.columns = uint16_t(columns);
        if (cbIndex >= 0)
        {
            const ConstantBuffer& buffer = m_ConstantBuffers[cbIndex];
            // Name in the low half, size in the high half. The casts to uint32_t keep a negative
            // name from spreading its sign into the size.
            builtin.constantBuffer = uint64_t(uint32_t(buffer.name)) | (uint64_t(uint32_t(buffer.size)) << 32);
            builtin.constantBufferIndex = cbIndex;
        }
        builtin.flag = (flags & kValueFlagBuiltinSlot) != 0;
        // The object matrices reach programs through their slots alone.
        if (slot < 2)
            return;
    }
    dynamic_array<ValueParameter>& list = cbIndex >= 0 ? m_ConstantBuffers[cbIndex].values : m_ValueParams;
    if (!HasRoomFor(list, name))
        return;
    list.push_back({id, index, arraySize, type, uint8_t(rows), uint8_t(columns), flags});
    AppendName(names, id);
}

void GpuProgramParameters::AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, bool multisampled,
                                           int32_t dimension, dynamic_array<int32_t>* names)
{
    const int32_t id = InternName(name);
    m_TextureParams.push_back({id, index, samplerIndex, multisampled, dimension});
    AppendName(names, id);
}

void GpuProgramParameters::AddUAVParam(const char* name, int32_t index, int32_t originalIndex, dynamic_array<int32_t>* names)
{
    const int32_t id = InternName(name);
    m_UAVParams.push_back({id, index, originalIndex});
    AppendName(names, id);
}

void GpuProgramParameters::AddBufferParam(const char* name, int32_t index, int32_t extra1, int32_t extra2,
                                          dynamic_array<int32_t>* names)
{
    const int32_t id = InternName(name);
    m_BufferParams.push_back({id, index, extra1, extra2});
    AppendName(names, id);
}

// Must run after the last Add call and before values are written. The writers take each element's
// size from these counts, so a parameter added later could be written with the wrong kind.
void GpuProgramParameters::MakeReady()
{
    const SectionCounts global = SortIntoSections(m_ValueParams);
    m_ScalarCount = global.scalars;
    m_VectorCount = global.vectors;
    m_MatrixCount = global.matrices;
    uint32_t size = SectionSize(m_ValueParams, m_ScalarCount, m_VectorCount);
    for (ConstantBuffer& buffer : m_ConstantBuffers)
    {
        const SectionCounts counts = SortIntoSections(buffer.values);
        buffer.scalarCount = counts.scalars;
        buffer.vectorCount = counts.vectors;
        buffer.matrixCount = counts.matrices;
        // An instancing buffer's values are written from a single sheet, so
        // only the engine-filled kind is always empty.
        size += buffer.kind == kConstantBufferInternal ? 4 : SectionSize(buffer.values, counts.scalars, counts.vectors);
    }
    // The last 16 bytes are four single words: the texture count, the buffer end marker, the
    // sampler count and the binding count. The sum is used only to reserve memory and may exceed
    // what is written; a buffer entry, for one, takes 8 bytes.
    size += 16 * uint32_t(m_ConstantBuffers.size()) + 16 * uint32_t(m_TextureParams.size()) + 8 * uint32_t(m_Samplers.size()) +
            20 * uint32_t(m_BufferParams.size()) + 16;
    m_ValuesSize = size;
}

void GpuProgramParameters::PrepareValues(const ShaderPropertySheet* sheetA, const ShaderPropertySheet* sheetB,
                                         dynamic_array<uint8_t>& out, size_t baseOffset, GpuProgramPatchRecorder* recorder,
                                         bool* outMissingTexture) const
{
    if (outMissingTexture)
        *outMissingTexture = false;
    out.reserve(out.size() + m_ValuesSize);
    const GfxBuiltinParams* builtins = IsGfxDeviceCreated() ? &GetGfxDevice().GetBuiltinParams() : nullptr;
    // The stream starts at the current end of `out`, so earlier contents stay in front of it and
    // are left out of patch positions.
    StreamWriter writer{sheetA, sheetB, builtins, out, out.size(), baseOffset, recorder, false};
    writer.WriteValues(m_ValueParams, m_ScalarCount, m_VectorCount);

    dynamic_array<ConstantBufferBindingRecord> bindings(kMemTempAlloc);
    for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
    {
        const ConstantBuffer& buffer = m_ConstantBuffers[i];
        uint64_t second = 0;
        // When a sheet binds the whole constant buffer, its single values are not written. The
        // binding is kept for the last section of the stream.
        const uint32_t bound = LookupConstantBufferBinding(sheetA, sheetB, ShaderPropertyID{buffer.name}, second);
        if (bound)
            bindings.push_back({uint32_t(i), bound, second});
        // The end marker is still needed for a buffer without values, because readers step through
        // one section per constant buffer. Here only the ordinary kind has its values written.
        if (bound || buffer.kind != kConstantBufferOrdinary)
            AppendPod(out, kValueSectionEnd);
        else
            writer.WriteValues(buffer.values, buffer.scalarCount, buffer.vectorCount);
    }

    AppendPod(out, uint32_t(m_TextureParams.size()));
    for (const TextureParameter& texture : m_TextureParams)
    {
        const ShaderValueLookup found = LookupShaderTexture(sheetA, sheetB, builtins, ShaderPropertyID{texture.name}, texture.dimension);
        // A texture that fell back to the default gets no patch, unlike values and buffers, which
        // are recorded whenever the first sheet lacks them.
        if (recorder && (found.source == kShaderValueSecondSheet || found.source == kShaderValueBuiltin))
            writer.Patch(kGpuPatchTexture, texture.name, found, texture.index, texture.samplerIndex, 1);
        // Reported only when a recorder is given too; without one the flag stays false.
        if (recorder && outMissingTexture && found.source == kShaderValueDefault)
            *outMissingTexture = true;
        AppendPod(out, MakeTextureBinding(found, texture.index, texture.samplerIndex, texture.multisampled));
    }

    for (size_t i = 0; i < m_BufferParams.size(); ++i)
    {
        const ShaderValueLookup found = LookupShaderBuffer(sheetA, sheetB, ShaderPropertyID{m_BufferParams[i].name});
        // The index goes out before the patch is taken, so the recorded position is that of the id
        // word after it.
        AppendPod(out, uint32_t(i));
        if (recorder && found.source != kShaderValueFirstSheet)
            writer.Patch(kGpuPatchBuffer, m_BufferParams[i].name, found, 0, 0, 1);
        // Read whatever the source was, so the lookup must supply a readable value even when no
        // sheet has the buffer.
        AppendPod(out, ReadPod<uint32_t>(static_cast<const uint8_t*>(found.value)));
    }
    AppendPod(out, kBufferSectionEnd);

    AppendPod(out, uint32_t(m_Samplers.size()));
    AppendBytes(out, m_Samplers.data(), m_Samplers.size() * sizeof(uint64_t));

    AppendPod(out, uint32_t(bindings.size()));
    AppendBytes(out, bindings.data(), bindings.size() * sizeof(ConstantBufferBindingRecord));
}

// Writes only what this one sheet sets, with no built-in values, defaults or patches. The sections
// and their order match PrepareValues, so the same readers work on both.
void GpuProgramParameters::PrepareValuesFromSheet(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& out) const
{
    StreamWriter writer{&sheet, nullptr, nullptr, out, out.size(), 0, nullptr, true};
    writer.WriteValues(m_ValueParams, m_ScalarCount, m_VectorCount);

    dynamic_array<ConstantBufferBindingRecord> bindings(kMemTempAlloc);
    for (size_t i = 0; i < m_ConstantBuffers.size(); ++i)
    {
        const ConstantBuffer& buffer = m_ConstantBuffers[i];
        uint64_t second = 0;
        const uint32_t bound = LookupConstantBufferBinding(&sheet, nullptr, ShaderPropertyID{buffer.name}, second);
        if (bound)
            bindings.push_back({uint32_t(i), bound, second});
        // Instancing buffers do get their values here; only the internal kind is left empty.
        if (bound || buffer.kind == kConstantBufferInternal)
            AppendPod(out, kValueSectionEnd);
        else
            writer.WriteValues(buffer.values, buffer.scalarCount, buffer.vectorCount);
    }

    // Textures may be skipped below, so the count is filled in afterwards. An offset is kept
    // instead of a pointer because appending can move the buffer.
    const size_t countAt = out.size();
    AppendPod(out, uint32_t(0));
    uint32_t textureCount = 0;
    for (const TextureParameter& texture : m_TextureParams)
    {
        const ShaderPropertyID id{texture.name};
        const int32_t* textureID = sheet.FindTexture(id);
        // Id 0 counts as not set. A declared dimension of 1 accepts a texture of whatever
        // dimension; others must match the sheet's exactly.
        if (!textureID || *textureID == 0 || (texture.dimension != 1 && texture.dimension != sheet.GetTextureDimension(id)))
            continue;
        AppendPod(out, MakeTextureBinding(uint32_t(*textureID), texture.index, texture.samplerIndex, texture.multisampled));
        ++textureCount;
    }
    std::memcpy(out.data() + countAt, &textureCount, sizeof(textureCount));

    for (size_t i = 0; i < m_BufferParams.size(); ++i)
    {
        const ShaderValueLookup found = LookupShaderBuffer(&sheet, nullptr, ShaderPropertyID{m_BufferParams[i].name});
        // Buffers the sheet lacks are left out, so the indices written can have gaps.
        if (found.source != kShaderValueFirstSheet)
            continue;
        AppendPod(out, uint32_t(i));
        AppendPod(out, ReadPod<uint32_t>(static_cast<const uint8_t*>(found.value)));
    }
    AppendPod(out, kBufferSectionEnd);

    // No samplers are written, but the zero count must be there for readers to find the bindings
    // behind it.
    AppendPod(out, uint32_t(0));
    AppendPod(out, uint32_t(bindings.size()));
    AppendBytes(out, bindings.data(), bindings.size() * sizeof(ConstantBufferBindingRecord));
}

// Resets the section counts along with the lists, so MakeReady is needed again after refilling.
void GpuProgramParameters::Clear()
{
    *this = GpuProgramParameters();
}

// Expects `pos` at the texture count and returns the start of the buffer section. A count of 0
// makes no device call, so textures set earlier are not touched.
const uint8_t* ApplyTextureSection(const uint8_t* pos, GfxDevice& device, ShaderType stage)
{
    const uint32_t count = ReadPod<uint32_t>(pos);
    pos += 4;
    if (count)
    {
        // Sections start 4-aligned and every entry is four 32-bit words.
        dynamic_array<GfxTextureParam> entries(count, kMemTempAlloc);
        std::memcpy(static_cast<void*>(entries.data()), pos, count * sizeof(GfxTextureParam));
        device.SetTextures(stage, int32_t(count), entries.data());
    }
    return pos + count * sizeof(GfxTextureParam);
}

// Expects `pos` at the sampler count and returns the position of the binding count.
const uint8_t* ApplySamplerSection(const uint8_t* pos, GfxDevice& device, ShaderType stage)
{
    const uint32_t count = ReadPod<uint32_t>(pos);
    pos += 4;
    if (count)
    {
        // The entries are 8 bytes but the stream only keeps 4-byte alignment.
        dynamic_array<uint64_t> entries(count, kMemTempAlloc);
        std::memcpy(entries.data(), pos, count * sizeof(uint64_t));
        device.SetSamplers(stage, int32_t(count), entries.data());
    }
    return pos + count * sizeof(uint64_t);
}

// Needs the counts of the list that wrote this section, since they alone give the element size.
// With 2 scalars and 3 vectors, header 0x00030004 is a vector array and skips 48 bytes; 0x00030005
// is a matrix array and skips 192.
const uint8_t* SkipValueSection(const uint8_t* pos, uint32_t scalarCount, uint32_t vectorCount)
{
    for (;;)
    {
        const uint32_t header = ReadPod<uint32_t>(pos);
        pos += 4;
        if ((header & 0xFFFFu) == 0xFFFFu)
            return pos;
        pos += (header >> 16) * kElementSizes[KindAt(header & 0xFFFFu, scalarCount, vectorCount)];
    }
}

const uint8_t* SkipBufferSection(const uint8_t* pos)
{
    // Entries are an index and an id, 4 bytes each. Only the index is compared with the end
    // marker, so an id with all bits set doesn't end the section.
    while (ReadPod<uint32_t>(pos) != kBufferSectionEnd)
        pos += 8;
    return pos + 4;
}

// Walks a whole stream without applying it and returns the position just past it. The steps repeat
// the writers' section order, so a section added or moved there must be changed here as well.
const uint8_t* SkipProgramValues(const GpuProgramParameters& params, const uint8_t* pos)
{
    pos = SkipValueSection(pos, params.GetScalarCount(), params.GetVectorCount());
    for (const GpuConstantBuffer& buffer : params.GetConstantBuffers())
        pos = SkipValueSection(pos, buffer.scalarCount, buffer.vectorCount);
    // Counted sections are a 4-byte count followed by that many entries: 3 textures of 16 bytes
    // move the position by 52.
    pos += 4 + ReadPod<uint32_t>(pos) * sizeof(GfxTextureParam);
    pos = SkipBufferSection(pos);
    pos += 4 + ReadPod<uint32_t>(pos) * sizeof(uint64_t);
    return pos + 4 + ReadPod<uint32_t>(pos) * sizeof(ConstantBufferBindingRecord);
}
