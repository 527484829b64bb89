#include "Runtime/Shaders/ShaderPropertySheet.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Misc/ActiveColorSpace.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr int32_t kLinearColorSpace = 1;

bool InLinearSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

Vector4f ColorToLinear(const Vector4f& value)
{
    return Vector4f(GammaToLinearSpace(value.x), GammaToLinearSpace(value.y), GammaToLinearSpace(value.z), value.w);
}

Vector4f ColorToGamma(const Vector4f& value)
{
    return Vector4f(LinearToGammaSpace(value.x), LinearToGammaSpace(value.y), LinearToGammaSpace(value.z), value.w);
}
} // namespace

template <class Value>
int32_t ShaderPropertySheet::Properties<Value>::Find(ShaderPropertyID id) const
{
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (ids[i] == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

template <class Value>
int32_t ShaderPropertySheet::Properties<Value>::FindOrAdd(ShaderPropertyID id, int32_t count)
{
    const int32_t found = Find(id);
    if (found >= 0)
        return found;
    // Descriptors address 20 bits of bytes: a sheet that would pass them
    // refuses the property rather than alias another one's values.
    const size_t offset = values.size() * sizeof(Value);
    if (offset + size_t(count) * sizeof(Value) > size_t(kShaderPropertyOffsetMask) + 1)
    {
        SubmitLogEntry(MakeLogEntry("Shader property sheet is full: a property was not added.", kLogModeError,
                                    "Runtime/Shaders/ShaderPropertySheet", __LINE__));
        return -1;
    }
    ids.push_back(id);
    values.resize_filled(values.size() + size_t(count), Value{});
    colorFlags.push_back(0);
    descriptors.push_back(uint32_t(offset) | (uint32_t(count) << kShaderPropertyCountShift));
    return static_cast<int32_t>(ids.size() - 1);
}

template <class Value>
void ShaderPropertySheet::Properties<Value>::Clear()
{
    ids.clear_dealloc();
    values.clear_dealloc();
    colorFlags.clear_dealloc();
    descriptors.clear_dealloc();
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : m_Floats(label), m_Vectors(label), m_Textures(label), m_Matrices(label), m_ConstantBuffers(label), m_Buffers(label),
      m_Ints(label), m_TextureDimensions(label), m_Label(label)
{
}

ShaderPropertySheet::~ShaderPropertySheet() = default;

ShaderPropertySheet* ShaderPropertySheet::CreateShared(MemLabelId label)
{
    void* memory = AllocateMemory(sizeof(ShaderPropertySheet), alignof(ShaderPropertySheet), label, 0,
                                  "Runtime/Shaders/ShaderPropertySheet", __LINE__);
    ShaderPropertySheet* sheet = new (memory) ShaderPropertySheet(label);
    sheet->m_Shared = true;
    return sheet;
}

void ShaderPropertySheet::Release()
{
    if (m_RefCount.value.fetch_sub(1, std::memory_order_acq_rel) != 1 || !m_Shared)
        return;
    const MemLabelId label = m_Label;
    this->~ShaderPropertySheet();
    FreeMemory(this, label);
}

void ShaderPropertySheet::SetInt(ShaderPropertyID id, int32_t value)
{
    if (!id.IsValid())
        return;
    const int32_t slot = m_Ints.FindOrAdd(id);
    if (slot >= 0)
        m_Ints.At(slot) = value;
}

const int32_t* ShaderPropertySheet::FindInt(ShaderPropertyID id) const
{
    const int32_t slot = m_Ints.Find(id);
    return slot >= 0 ? &m_Ints.At(slot) : nullptr;
}

void ShaderPropertySheet::GetSectionRange(ShaderPropertySection section, int32_t& begin, int32_t& end) const
{
    if (section < kShaderSectionOther)
    {
        GetKindRange(ShaderPropertyKind(section), begin, end);
        return;
    }
    int32_t unused = 0;
    GetKindRange(kShaderPropertyTexture, begin, unused);
    GetKindRange(kShaderPropertyBuffer, unused, end);
}

bool ShaderPropertySheet::HasTexturesOrBuffers() const
{
    return !m_Textures.ids.empty() || !m_ConstantBuffers.ids.empty() || !m_Buffers.ids.empty();
}

void ShaderPropertySheet::SetVector(ShaderPropertyID id, const Vector4f& value)
{
    if (!id.IsValid())
        return;
    const int32_t slot = m_Vectors.FindOrAdd(id);
    if (slot >= 0)
        m_Vectors.At(slot) = m_Vectors.colorFlags[slot] && InLinearSpace() ? ColorToLinear(value) : value;
}

void ShaderPropertySheet::SetFloat(ShaderPropertyID id, float value)
{
    if (!id.IsValid())
        return;
    const int32_t slot = m_Floats.FindOrAdd(id);
    if (slot >= 0)
        m_Floats.At(slot) = m_Floats.colorFlags[slot] && InLinearSpace() ? GammaToLinearSpace(value) : value;
}

void ShaderPropertySheet::SetTexture(ShaderPropertyID id, int32_t textureInstanceID)
{
    if (!id.IsValid())
        return;
    const int32_t slot = m_Textures.FindOrAdd(id);
    if (slot < 0)
        return;
    m_Textures.At(slot) = textureInstanceID;
    if (m_TextureDimensions.size() < m_Textures.ids.size())
        m_TextureDimensions.push_back(0);
}

void ShaderPropertySheet::SetColorFlag(ShaderPropertyID id, bool isColor)
{
    const int32_t vector = m_Vectors.Find(id);
    if (vector >= 0)
        m_Vectors.colorFlags[vector] = isColor ? 1 : 0;
    const int32_t scalar = m_Floats.Find(id);
    if (scalar >= 0)
        m_Floats.colorFlags[scalar] = isColor ? 1 : 0;
}

bool ShaderPropertySheet::IsColor(ShaderPropertyID id) const
{
    const int32_t vector = m_Vectors.Find(id);
    if (vector >= 0)
        return m_Vectors.colorFlags[vector] != 0;
    const int32_t scalar = m_Floats.Find(id);
    return scalar >= 0 && m_Floats.colorFlags[scalar] != 0;
}

const Vector4f* ShaderPropertySheet::FindVector(ShaderPropertyID id) const
{
    const int32_t slot = m_Vectors.Find(id);
    return slot >= 0 ? &m_Vectors.At(slot) : nullptr;
}

const float* ShaderPropertySheet::FindFloat(ShaderPropertyID id) const
{
    const int32_t slot = m_Floats.Find(id);
    return slot >= 0 ? &m_Floats.At(slot) : nullptr;
}

const int32_t* ShaderPropertySheet::FindTexture(ShaderPropertyID id) const
{
    const int32_t slot = m_Textures.Find(id);
    return slot >= 0 ? &m_Textures.At(slot) : nullptr;
}

bool ShaderPropertySheet::GetColor(ShaderPropertyID id, Vector4f& out) const
{
    const int32_t slot = m_Vectors.Find(id);
    if (slot < 0)
        return false;
    out = m_Vectors.colorFlags[slot] && InLinearSpace() ? ColorToGamma(m_Vectors.At(slot)) : m_Vectors.At(slot);
    return true;
}

bool ShaderPropertySheet::HasProperty(ShaderPropertyID id) const
{
    return id.IsValid() && (m_Floats.Find(id) >= 0 || m_Vectors.Find(id) >= 0 || m_Textures.Find(id) >= 0 ||
                            m_Matrices.Find(id) >= 0 || m_ConstantBuffers.Find(id) >= 0 || m_Buffers.Find(id) >= 0 ||
                            m_Ints.Find(id) >= 0);
}

void ShaderPropertySheet::Clear()
{
    m_Floats.Clear();
    m_Vectors.Clear();
    m_Textures.Clear();
    m_Matrices.Clear();
    m_ConstantBuffers.Clear();
    m_Buffers.Clear();
    m_Ints.Clear();
    m_TextureDimensions.clear_dealloc();
}

void ShaderPropertySheet::SetMatrix(ShaderPropertyID id, const Matrix4x4f& value)
{
    if (!id.IsValid())
        return;
    const int32_t slot = m_Matrices.FindOrAdd(id);
    if (slot >= 0)
        m_Matrices.At(slot) = value;
}

const Matrix4x4f* ShaderPropertySheet::FindMatrix(ShaderPropertyID id) const
{
    const int32_t slot = m_Matrices.Find(id);
    return slot >= 0 ? &m_Matrices.At(slot) : nullptr;
}

void ShaderPropertySheet::SetTexture(ShaderPropertyID id, int32_t textureID, int32_t dimension)
{
    SetTexture(id, textureID);
    const int32_t slot = m_Textures.Find(id);
    if (slot >= 0)
        m_TextureDimensions[slot] = dimension;
}

int32_t ShaderPropertySheet::GetTextureDimension(ShaderPropertyID id) const
{
    const int32_t slot = m_Textures.Find(id);
    return slot >= 0 ? m_TextureDimensions[slot] : 0;
}

void ShaderPropertySheet::SetBuffer(ShaderPropertyID id, uint32_t buffer)
{
    if (!id.IsValid())
        return;
    const int32_t slot = m_Buffers.FindOrAdd(id);
    if (slot >= 0)
        m_Buffers.At(slot) = buffer;
}

void ShaderPropertySheet::SetConstantBuffer(ShaderPropertyID id, const ShaderConstantBufferBinding& binding)
{
    if (!id.IsValid())
        return;
    const int32_t slot = m_ConstantBuffers.FindOrAdd(id);
    if (slot >= 0)
        m_ConstantBuffers.At(slot) = binding;
}

namespace
{
void WarnArraySize(const core::string& message)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, "Runtime/Shaders/ShaderPropertySheet", __LINE__));
}
} // namespace

template <class Value>
int32_t ShaderPropertySheet::SetArrayOf(Properties<Value>& properties, ShaderPropertyKind kind, ShaderPropertyID id, const void* data,
                                        int32_t count)
{
    if (count > kShaderPropertyMaxArraySize)
    {
        WarnArraySize(Format("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", PropertyNameFromID(id), count,
                             kShaderPropertyMaxArraySize));
        count = kShaderPropertyMaxArraySize;
    }
    const int32_t slot = properties.FindOrAdd(id, count);
    if (slot < 0)
        return -1;
    if (properties.Count(slot) < count)
    {
        WarnArraySize(Format("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.", PropertyNameFromID(id), count,
                             properties.Count(slot)));
        count = properties.Count(slot);
    }
    Value* first = &properties.At(slot);
    if (data)
        std::memcpy(static_cast<void*>(first), data, size_t(count) * sizeof(Value));
    else
        std::fill(first, first + count, Value{});
    return GetKind(kind).begin + slot;
}

int32_t ShaderPropertySheet::SetArray(ShaderPropertyID id, ShaderPropertyKind kind, const void* data, int32_t count)
{
    if (!id.IsValid() || count <= 0)
        return -1;
    switch (kind)
    {
    case kShaderPropertyFloat:
        return SetArrayOf(m_Floats, kind, id, data, count);
    case kShaderPropertyVector:
        return SetArrayOf(m_Vectors, kind, id, data, count);
    case kShaderPropertyMatrix:
        return SetArrayOf(m_Matrices, kind, id, data, count);
    default:
        return -1;
    }
}

ShaderPropertySheet::KindView ShaderPropertySheet::GetKind(ShaderPropertyKind kind) const
{
    // Kinds follow each other in kind order; each starts after the earlier ones.
    const int32_t sizes[kShaderPropertyKindCount] = {
        int32_t(m_Floats.ids.size()),          int32_t(m_Vectors.ids.size()),         int32_t(m_Matrices.ids.size()),
        int32_t(m_Textures.ids.size()),        int32_t(m_ConstantBuffers.ids.size()), int32_t(m_Buffers.ids.size()),
    };
    int32_t begin = 0;
    for (int32_t k = 0; k < kind; ++k)
        begin += sizes[k];
    switch (kind)
    {
    case kShaderPropertyFloat:
        return {&m_Floats.ids, &m_Floats.descriptors, begin};
    case kShaderPropertyVector:
        return {&m_Vectors.ids, &m_Vectors.descriptors, begin};
    case kShaderPropertyMatrix:
        return {&m_Matrices.ids, &m_Matrices.descriptors, begin};
    case kShaderPropertyTexture:
        return {&m_Textures.ids, &m_Textures.descriptors, begin};
    case kShaderPropertyConstantBuffer:
        return {&m_ConstantBuffers.ids, &m_ConstantBuffers.descriptors, begin};
    default:
        return {&m_Buffers.ids, &m_Buffers.descriptors, begin};
    }
}

void ShaderPropertySheet::GetKindRange(ShaderPropertyKind kind, int32_t& begin, int32_t& end) const
{
    const KindView view = GetKind(kind);
    begin = view.begin;
    end = view.begin + static_cast<int32_t>(view.ids->size());
}

ShaderPropertyID ShaderPropertySheet::GetPropertyName(int32_t index) const
{
    for (int32_t k = 0; k < kShaderPropertyKindCount; ++k)
    {
        const KindView view = GetKind(ShaderPropertyKind(k));
        if (index >= view.begin && index - view.begin < static_cast<int32_t>(view.ids->size()))
            return (*view.ids)[index - view.begin];
    }
    return ShaderPropertyID{};
}

uint32_t ShaderPropertySheet::GetPropertyDescriptor(int32_t index) const
{
    for (int32_t k = 0; k < kShaderPropertyKindCount; ++k)
    {
        const KindView view = GetKind(ShaderPropertyKind(k));
        if (index >= view.begin && index - view.begin < static_cast<int32_t>(view.ids->size()))
            return (*view.descriptors)[index - view.begin];
    }
    return 0;
}

int32_t ShaderPropertySheet::FindPropertyIndex(ShaderPropertyID id, ShaderPropertyKind kind) const
{
    if (!id.IsValid() || kind < 0 || kind >= kShaderPropertyKindCount)
        return -1;
    const KindView view = GetKind(kind);
    for (size_t i = 0; i < view.ids->size(); ++i)
    {
        if ((*view.ids)[i] == id)
            return view.begin + static_cast<int32_t>(i);
    }
    return -1;
}

bool ShaderPropertySheet::FindPropertyDescriptor(ShaderPropertyID id, ShaderPropertyKind kind, uint32_t& descriptor) const
{
    if (!id.IsValid() || kind < 0 || kind >= kShaderPropertyKindCount)
        return false;
    const KindView view = GetKind(kind);
    for (size_t i = 0; i < view.ids->size(); ++i)
    {
        if ((*view.ids)[i] == id)
        {
            descriptor = (*view.descriptors)[i];
            return true;
        }
    }
    return false;
}

int32_t ShaderPropertySheet::FindPropertyOffset(ShaderPropertyID id, ShaderPropertyKind kind) const
{
    uint32_t descriptor = 0;
    return FindPropertyDescriptor(id, kind, descriptor) ? int32_t(descriptor & kShaderPropertyOffsetMask) : -1;
}

const uint8_t* ShaderPropertySheet::GetValueBuffer(ShaderPropertyKind kind) const
{
    switch (kind)
    {
    case kShaderPropertyFloat:
        return reinterpret_cast<const uint8_t*>(m_Floats.values.data());
    case kShaderPropertyVector:
        return reinterpret_cast<const uint8_t*>(m_Vectors.values.data());
    case kShaderPropertyMatrix:
        return reinterpret_cast<const uint8_t*>(m_Matrices.values.data());
    case kShaderPropertyTexture:
        return reinterpret_cast<const uint8_t*>(m_Textures.values.data());
    case kShaderPropertyConstantBuffer:
        return reinterpret_cast<const uint8_t*>(m_ConstantBuffers.values.data());
    case kShaderPropertyBuffer:
        return reinterpret_cast<const uint8_t*>(m_Buffers.values.data());
    default:
        return nullptr;
    }
}

namespace
{
// What a value nobody set reads as: zeros, enough for one matrix.
alignas(16) const uint8_t kDefaultShaderValue[64] = {};

// The sheets' value of the kind, first sheet first; false when neither has it.
bool LookupInSheets(const ShaderPropertySheet* first, const ShaderPropertySheet* second, ShaderPropertyID id,
                    ShaderPropertyKind kind, ShaderValueLookup& out)
{
    const ShaderPropertySheet* sheets[2] = {first, second};
    for (int32_t s = 0; s < 2; ++s)
    {
        if (!sheets[s])
            continue;
        uint32_t descriptor = 0;
        if (!sheets[s]->FindPropertyDescriptor(id, kind, descriptor))
            continue;
        out.offset = int32_t(descriptor & kShaderPropertyOffsetMask);
        out.value = sheets[s]->GetValueBuffer(kind) + out.offset;
        out.count = uint16_t((descriptor >> kShaderPropertyCountShift) & kShaderPropertyCountMask);
        out.source = s == 0 ? kShaderValueFirstSheet : kShaderValueSecondSheet;
        return true;
    }
    return false;
}

ShaderValueLookup DefaultShaderValue()
{
    ShaderValueLookup result;
    result.value = kDefaultShaderValue;
    return result;
}

uint32_t BuiltinTag(ShaderPropertyID id)
{
    return uint32_t(id.index) & kShaderPropertyBuiltinMask;
}

int32_t BuiltinIndex(ShaderPropertyID id)
{
    return int32_t(uint32_t(id.index) & ~kShaderPropertyBuiltinMask);
}

// Elements from the index to the end of the built-in array there, at least 1.
uint16_t BuiltinElements(uint16_t arraySize, int32_t index, int32_t tableSize)
{
    return uint16_t(std::clamp<int32_t>(arraySize, 1, tableSize - index));
}
} // namespace

ShaderValueLookup LookupShaderValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                    const GfxBuiltinParams* builtins, ShaderPropertyID id, ShaderPropertyKind kind)
{
    ShaderValueLookup result = DefaultShaderValue();
    if (!id.IsValid() || kind < kShaderPropertyFloat || kind > kShaderPropertyMatrix)
        return result;
    if (LookupInSheets(first, second, id, kind, result) || !builtins)
        return result;
    const uint32_t tag = BuiltinTag(id);
    const int32_t index = BuiltinIndex(id);
    if (tag == kShaderPropertyBuiltinVector && kind != kShaderPropertyMatrix && index < kBuiltinVectorCount)
    {
        result.value = &builtins->vectors[index];
        // Vectors are 16 bytes apart: a float reads only the first x.
        result.count = kind == kShaderPropertyFloat ? 1 : BuiltinElements(GetBuiltinVectorArraySize(index), index, kBuiltinVectorCount);
    }
    else if (tag == kShaderPropertyBuiltinMatrix && kind == kShaderPropertyMatrix && index < kBuiltinMatrixCount)
    {
        result.value = &builtins->matrices[index];
        result.count = BuiltinElements(GetBuiltinMatrixArraySize(index), index, kBuiltinMatrixCount);
    }
    else
        return result;
    result.offset = index;
    result.source = kShaderValueBuiltin;
    return result;
}

ShaderValueLookup LookupShaderTexture(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                      const GfxBuiltinParams* builtins, ShaderPropertyID id)
{
    ShaderValueLookup result = DefaultShaderValue();
    if (!id.IsValid() || LookupInSheets(first, second, id, kShaderPropertyTexture, result) || !builtins)
        return result;
    const int32_t index = BuiltinIndex(id);
    if (BuiltinTag(id) == kShaderPropertyBuiltinTexture && index < kBuiltinTextureSlotCount)
    {
        result.value = &builtins->textureSlots[index][0];
        result.offset = index;
        result.source = kShaderValueBuiltin;
    }
    return result;
}

ShaderValueLookup LookupShaderBuffer(const ShaderPropertySheet* first, const ShaderPropertySheet* second, ShaderPropertyID id)
{
    ShaderValueLookup result = DefaultShaderValue();
    if (id.IsValid())
        LookupInSheets(first, second, id, kShaderPropertyBuffer, result);
    return result;
}

uint32_t LookupConstantBufferBinding(const ShaderPropertySheet* first, const ShaderPropertySheet* second, ShaderPropertyID id,
                                     uint64_t& secondValue)
{
    secondValue = 0;
    ShaderValueLookup found;
    if (!id.IsValid() || !LookupInSheets(first, second, id, kShaderPropertyConstantBuffer, found))
        return 0;
    ShaderConstantBufferBinding binding;
    std::memcpy(&binding, found.value, sizeof(binding));
    secondValue = uint64_t(binding.offset) | (uint64_t(binding.size) << 32);
    return binding.buffer;
}

GfxTextureParam MakeTextureBinding(uint32_t textureID, int32_t textureIndex, int32_t samplerIndex, bool multisampled)
{
    GfxTextureParam binding;
    binding.values[0] = uint32_t(textureIndex);
    binding.values[1] = uint32_t(samplerIndex);
    binding.values[2] = multisampled ? 1u : 0u;
    binding.textureID = textureID;
    return binding;
}

ShaderPropertySheet& GetGlobalShaderPropertySheet()
{
    static ShaderPropertySheet sGlobalSheet(kMemShader);
    return sGlobalSheet;
}

void SetGlobalTextureProperty(ShaderPropertyID id, uint32_t textureID, int32_t dimension)
{
    GetGlobalShaderPropertySheet().SetTexture(id, int32_t(textureID), textureID ? dimension : 0);
}
