/*
 * Stores shader properties by name and kind in flat arrays. m_Names and m_OffsetWords run in
 * parallel, grouped by kind through m_KindStart, and each word packs a byte offset into m_Values,
 * an element count and flag bits. New values go to the end of m_Values, so adding a property can
 * shift indices but not offsets. The setters find or add an entry and then write its value,
 * converting colours in linear space. Textures also own up to three companion vectors, and
 * integers live in two separate lists outside the kinds.
 */
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/DefaultTextures.h"
#include "Runtime/Shaders/TextureDecodeValues.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr int32_t kLinearColorSpace = 1;

bool InLinearSpace()
{
    return GetActiveColorSpace() == kLinearColorSpace;
}

// The fourth component is alpha, which is not gamma encoded and passes through unchanged.
Vector4f ColorToLinear(const Vector4f& value)
{
    return Vector4f(GammaToLinearSpace(value.x), GammaToLinearSpace(value.y), GammaToLinearSpace(value.z), value.w);
}

Vector4f ColorToGamma(const Vector4f& value)
{
    return Vector4f(LinearToGammaSpace(value.x), LinearToGammaSpace(value.y), LinearToGammaSpace(value.z), value.w);
}

// Component 0-3 by name: indexing past &v.x is undefined, and optimisers act on it.
float& VectorComponent(Vector4f& v, int32_t component)
{
    switch (component)
    {
    case 0:
        return v.x;
    case 1:
        return v.y;
    case 2:
        return v.z;
    default:
        return v.w;
    }
}
} // namespace

namespace
{
// Indexed by ShaderTextureCompanion, so the order must follow that enum.
constexpr const char* kCompanionSuffix[3] = {"_ST", "_TexelSize", "_HDR"};
const char* const kTextureDimensionNames[] = {"any", "any", "2D", "3D", "CUBE", "2DArray", "CubeArray"};

const char* TextureDimensionName(int32_t dimension)
{
    // The bound 7 is the length of the name table and has to change along with it.
    return dimension >= 0 && dimension < 7 ? kTextureDimensionNames[dimension] : "unknown";
}

void SheetWarning(const char* message)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeWarningWithFileLine, "Runtime/Shaders/ShaderPropertySheet", __LINE__));
}

// The index of id in names[begin, end), -1 when absent. Four names are
// compared at a time: a kind's range is short, so the cost is a few vector
// compares rather than a branch per name.
int32_t ScanNames(const ShaderPropertyID* names, int32_t begin, int32_t end, ShaderPropertyID id)
{
    int32_t i = begin;
#if defined(__SSE2__)
    // Copies the id into four lanes. The compare below relies on a ShaderPropertyID being just its
    // 32-bit index.
    const __m128i key = _mm_set1_epi32(id.index);
    for (; i + 4 <= end; i += 4)
    {
        // An unaligned load, because a kind's range may begin at any entry.
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(names + i));
        // Yields one bit per lane. If only the third name matches, the mask is 4, its trailing
        // zero count is 2 and the result is i + 2; the lowest bit wins, so the first match is
        // returned.
        const int mask = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(block, key)));
        if (mask)
            return i + __builtin_ctz(unsigned(mask));
    }
#endif
    // Handles the last names that do not fill a block of four, or the whole range without SSE2.
    for (; i < end; ++i)
    {
        if (names[i] == id)
            return i;
    }
    return -1;
}
// Sheets with at least this many entries keep a hash index of them.
constexpr size_t kIndexedEntries = 16;

// Multiplies and keeps the top bits, as many as the table has address bits. With 32 slots the
// shift is 27, and id 1 lands in slot 0x9E3779B1 >> 27 = 19.
uint32_t IndexSlot(ShaderPropertyID id, uint32_t shift)
{
    return (uint32_t(id.index) * 0x9E3779B1u) >> shift;
}
} // namespace

// The new values are stored even when the dimensions disagree; the mismatch is only logged.
void ShaderTextureProperty::Assign(int32_t id, int32_t textureDimension, int32_t extra, int32_t flagSource, ShaderPropertyID name)
{
    textureID = id;
    dimension = textureDimension;
    // Clearing with id 0 and dimension 0 is not reported, and a declared dimension of 1 accepts
    // any texture. A cube texture (4) on a property declared as 2D (2) is reported.
    if ((id != 0 || textureDimension != 0) && declaredDimension != 1 && declaredDimension != textureDimension)
    {
        const core::string message = Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                                            TextureDimensionName(textureDimension), TextureDimensionName(declaredDimension),
                                            PropertyNameFromID(name));
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, "Runtime/Shaders/ShaderPropertySheet", __LINE__));
    }
    extraValue = extra;
    // Any source value other than 1 becomes 0.
    flag = flagSource == 1 ? 1 : 0;
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label)
    : m_Names(label), m_OffsetWords(label), m_Values(label), m_IntNames(label), m_IntValues(label), m_Index(label), m_Label(label)
{
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source) : ShaderPropertySheet(label)
{
    CopyFrom(source);
}

// The copy allocates under the source's memory label.
ShaderPropertySheet::ShaderPropertySheet(const ShaderPropertySheet& source) : ShaderPropertySheet(source.m_Label, source) {}

ShaderPropertySheet& ShaderPropertySheet::operator=(const ShaderPropertySheet& source)
{
    CopyFrom(source);
    return *this;
}

ShaderPropertySheet::~ShaderPropertySheet() = default;

// Takes over the content only: the label, the reference count and the shared mark of this sheet
// stay its own.
void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& source)
{
    if (this == &source)
        return;
    // A sheet viewing a flat image must not write into it.
    if (!m_Names.owns_data() || !m_OffsetWords.owns_data() || !m_Values.owns_data())
        Clear();
    std::memcpy(m_KindStart, source.m_KindStart, sizeof(m_KindStart));
    m_Names = source.m_Names;
    // The words hold offsets relative to the start of m_Values and the textures hold relative
    // companion indices, so both remain right in the copied arrays.
    m_OffsetWords = source.m_OffsetWords;
    m_Values = source.m_Values;
    m_IntNames = source.m_IntNames;
    m_IntValues = source.m_IntValues;
    m_ContentHash = source.m_ContentHash;
    m_LayoutHash = source.m_LayoutHash;
    // The hash index is derived from the names, so it is built again here rather than copied.
    RebuildIndex();
}

// Covers names and descriptors; the room for values is set apart with ReserveValues.
void ShaderPropertySheet::Reserve(size_t entries)
{
    m_Names.reserve(entries);
    m_OffsetWords.reserve(entries);
}

void ShaderPropertySheet::ReserveValues(size_t bytes)
{
    m_Values.reserve(bytes);
}

// Builds the sheet in memory from the engine allocator and marks it, which tells Release that it
// must destroy and free it.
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
    // fetch_sub returns the count before the decrement, so only the caller that takes it from 1 to
    // 0 goes on. The acquire-release order makes other threads' earlier writes visible before
    // destruction. A sheet not made by CreateShared is counted but not freed here.
    if (m_RefCount.value.fetch_sub(1, std::memory_order_acq_rel) != 1 || !m_Shared)
        return;
    // Read before the destructor runs, as the member is gone afterwards.
    const MemLabelId label = m_Label;
    this->~ShaderPropertySheet();
    FreeMemory(this, label);
}

// Gives the caller a sheet that may be written without changing what other holders see. An empty
// slot gets a new sheet, a sole reference is used as it stands, and a shared one is copied. The
// slot is updated, so pointers taken from it earlier may refer to the old sheet.
ShaderPropertySheet* MakeUniquePropertySheet(ShaderPropertySheet*& slot, MemLabelId label)
{
    if (!slot)
    {
        slot = ShaderPropertySheet::CreateShared(label);
        return slot;
    }
    if (slot->GetReferenceCount() == 1)
        return slot;
    ShaderPropertySheet* copy = ShaderPropertySheet::CreateShared(label);
    copy->CopyFrom(*slot);
    // The copy is complete before this slot's reference is given up, since the release may destroy
    // the source.
    slot->Release();
    slot = copy;
    return copy;
}

// The limit is inclusive: with 1048560 bytes in use one more 16-byte vector fits exactly, and
// after that nothing does.
bool ShaderPropertySheet::ValuesFit(ShaderPropertyID id, size_t bytes) const
{
    // Descriptors address 20 bits of bytes: a sheet that would pass them
    // refuses the property rather than alias another one's values.
    if (m_Values.size() + bytes <= size_t(kShaderPropertyOffsetMask) + 1)
        return true;
    const core::string message = Format("Shader property sheet is full: property '%s' was not added.", PropertyNameFromID(id));
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, "Runtime/Shaders/ShaderPropertySheet", __LINE__));
    return false;
}

// Adds an entry without looking for an existing one, and returns its index or -1 when the value
// buffer is full. Indices of entries in later kinds grow by one, and pointers into m_Values may
// become invalid.
int32_t ShaderPropertySheet::AddNewProperty(ShaderPropertyID id, ShaderPropertyKind kind, int32_t count)
{
    if (!ValuesFit(id, size_t(count) * kShaderPropertyValueSize[kind]))
        return -1;
    // The entry goes at the end of its kind's range, so that earlier entries of the kind keep
    // their places. With starts 0, 2, 5, adding to kind 0 gives index 2 and starts 0, 3, 6.
    const int32_t index = m_KindStart[kind + 1];
    for (int32_t k = kind + 1; k <= kShaderPropertyKindCount; ++k)
        ++m_KindStart[k];
    // The current size is the offset of the new value, so it must be read before the buffer grows
    // below.
    const uint32_t word = uint32_t(m_Values.size()) | (uint32_t(count) << kShaderPropertyCountShift);
    m_Names.insert(m_Names.begin() + index, id);
    m_OffsetWords.insert(m_OffsetWords.begin() + index, word);
    RebuildIndex();
    // Every caller writes the new values; zeros keep a refused write harmless.
    m_Values.resize_zeroed(m_Values.size() + size_t(count) * kShaderPropertyValueSize[kind]);
    return index;
}

// An existing entry is returned with the count it was created with, whatever count is asked for;
// SetArray checks for that.
int32_t ShaderPropertySheet::GetOrAddProperty(ShaderPropertyID id, ShaderPropertyKind kind, int32_t count, uint32_t flags)
{
    // The append flag skips the search, so the caller answers for the name not being there
    // already.
    if (!(flags & kPropertyFlagAppend))
    {
        const int32_t found = FindPropertyIndex(id, kind);
        if (found >= 0)
            return found;
    }
    return AddNewProperty(id, kind, count);
}

void ShaderPropertySheet::RebuildIndex()
{
    const size_t count = m_Names.size();
    // Small sheets scan; a view of a flat image owns nothing to index.
    if (count < kIndexedEntries || count >= 0xFFFF || !m_Names.owns_data())
    {
        m_Index.clear_dealloc();
        return;
    }
    // Picks a power of two of at least 32 slots and at least twice the entries: 16 entries get 32
    // slots, 17 get 64. The spare slots guarantee that a probe meets an empty one and stops.
    uint32_t bits = 5;
    while ((size_t(1) << bits) < count * 2)
        ++bits;
    m_IndexShift = 32 - bits;
    // Shrinking to nothing first makes the next call zero the whole table; growing alone would
    // keep the old slots.
    m_Index.resize_zeroed(0);
    m_Index.resize_zeroed(size_t(1) << bits);
    const uint32_t mask = uint32_t(m_Index.size() - 1);
    for (size_t i = 0; i < count; ++i)
    {
        uint32_t slot = IndexSlot(m_Names[i], m_IndexShift);
        // Steps to the next free slot and wraps at the end. Entries go in by rising index, so of
        // two with the same id the lower index is met first.
        while (m_Index[slot] != 0)
            slot = (slot + 1) & mask;
        // Stored plus one, because 0 marks an empty slot.
        m_Index[slot] = uint16_t(i + 1);
    }
}

// Integers have no descriptor word or kind range, and the two lists must grow together to stay
// parallel.
void ShaderPropertySheet::SetInt(ShaderPropertyID id, int32_t value)
{
    if (!id.IsValid())
        return;
    const int32_t found = ScanNames(m_IntNames.data(), 0, int32_t(m_IntNames.size()), id);
    if (found >= 0)
    {
        m_IntValues[size_t(found)] = value;
        return;
    }
    m_IntNames.push_back(id);
    m_IntValues.push_back(value);
}

// The pointer refers into the list and may become invalid when SetInt adds another name.
const int32_t* ShaderPropertySheet::FindInt(ShaderPropertyID id) const
{
    const int32_t found = ScanNames(m_IntNames.data(), 0, int32_t(m_IntNames.size()), id);
    return found >= 0 ? &m_IntValues[size_t(found)] : nullptr;
}

void ShaderPropertySheet::GetSectionRange(ShaderPropertySection section, int32_t& begin, int32_t& end) const
{
    // Sections before "other" have the same numbers as the kinds, so they convert directly;
    // "other" joins textures and the kinds after them in one range.
    if (section < kShaderSectionOther)
    {
        GetKindRange(ShaderPropertyKind(section), begin, end);
        return;
    }
    begin = m_KindStart[kShaderPropertyTexture];
    end = m_KindStart[kShaderPropertyKindCount];
}

bool ShaderPropertySheet::HasTexturesOrBuffers() const
{
    // Kinds from textures onwards are stored last, so any entry beyond the start of the texture
    // range is one of them.
    return m_KindStart[kShaderPropertyKindCount] > m_KindStart[kShaderPropertyTexture];
}

int32_t ShaderPropertySheet::SetVector(ShaderPropertyID id, const Vector4f& value, uint32_t flags)
{
    if (!id.IsValid())
        return -1;
    const int32_t index = GetOrAddProperty(id, kShaderPropertyVector, 1, flags);
    if (index < 0)
        return -1;
    // The mark stays on the entry: later calls without the flag still treat the value as a colour.
    if (flags & kPropertyFlagColor)
        m_OffsetWords[size_t(index)] |= kShaderPropertyColorBit;
    const bool convert = (m_OffsetWords[size_t(index)] & kShaderPropertyColorBit) && InLinearSpace();
    const Vector4f stored = convert ? ColorToLinear(value) : value;
    // Writes one element, so for an entry created as an array only its first vector changes.
    std::memcpy(ValueAt<Vector4f>(index), &stored, sizeof(stored));
    return index;
}

int32_t ShaderPropertySheet::SetFloat(ShaderPropertyID id, float value, uint32_t flags)
{
    if (!id.IsValid())
        return -1;
    const int32_t index = GetOrAddProperty(id, kShaderPropertyFloat, 1, flags);
    if (index < 0)
        return -1;
    if (flags & kPropertyFlagColor)
        m_OffsetWords[size_t(index)] |= kShaderPropertyColorBit;
    // A float marked as a colour is converted as a whole, as it has no alpha part to leave out.
    const bool convert = (m_OffsetWords[size_t(index)] & kShaderPropertyColorBit) && InLinearSpace();
    *ValueAt<float>(index) = convert ? GammaToLinearSpace(value) : value;
    return index;
}

// Changes one component and keeps the others. A new entry takes the rest from defaultValue, while
// an existing one ignores it.
int32_t ShaderPropertySheet::SetVectorComponent(ShaderPropertyID id, int32_t component, const Vector4f& defaultValue, uint32_t flags,
                                                float value)
{
    if (!id.IsValid() || component < 0 || component > 3)
        return -1;
    const int32_t existing = FindPropertyIndex(id, kShaderPropertyVector);
    const bool colorGiven = (flags & kPropertyFlagColor) != 0;
    // An existing vector is taken as stored, so its other components are not converted a second
    // time. The local copy also outlives the possible move of the value buffer when the entry is
    // added.
    Vector4f start = existing >= 0 ? *ValueAt<Vector4f>(existing) : defaultValue;
    if (existing < 0 && colorGiven && component != 3 && InLinearSpace())
        start = ColorToLinear(defaultValue);
    const int32_t index = existing >= 0 ? existing : AddNewProperty(id, kShaderPropertyVector, 1);
    if (index < 0)
        return -1;
    if (colorGiven)
        m_OffsetWords[size_t(index)] |= kShaderPropertyColorBit;
    // Component 3 is alpha and is stored as given.
    const bool convert = component != 3 && (m_OffsetWords[size_t(index)] & kShaderPropertyColorBit) && InLinearSpace();
    VectorComponent(start, component) = convert ? GammaToLinearSpace(value) : value;
    *ValueAt<Vector4f>(index) = start;
    return index;
}

void ShaderPropertySheet::SetTexture(ShaderPropertyID id, int32_t textureInstanceID)
{
    SetTexture(id, textureInstanceID, 0);
}

// Touches the vector and the float entry of that name if present. Only the mark changes, not the
// stored number; from then on it governs the conversions on writing and reading.
void ShaderPropertySheet::SetColorFlag(ShaderPropertyID id, bool isColor)
{
    for (ShaderPropertyKind kind : {kShaderPropertyVector, kShaderPropertyFloat})
    {
        const int32_t index = FindPropertyIndex(id, kind);
        if (index < 0)
            continue;
        if (isColor)
            m_OffsetWords[size_t(index)] |= kShaderPropertyColorBit;
        else
            m_OffsetWords[size_t(index)] &= ~kShaderPropertyColorBit;
    }
}

// A vector entry decides alone; the float is consulted only when there is no vector of that name.
bool ShaderPropertySheet::IsColor(ShaderPropertyID id) const
{
    int32_t index = FindPropertyIndex(id, kShaderPropertyVector);
    if (index < 0)
        index = FindPropertyIndex(id, kShaderPropertyFloat);
    return index >= 0 && (m_OffsetWords[size_t(index)] & kShaderPropertyColorBit) != 0;
}

// Returns the value as stored, which for a colour in linear space is the linear one; GetColor
// converts it back. The pointer may become invalid once a property is added.
const Vector4f* ShaderPropertySheet::FindVector(ShaderPropertyID id) const
{
    const int32_t index = FindPropertyIndex(id, kShaderPropertyVector);
    return index >= 0 ? ValueAt<Vector4f>(index) : nullptr;
}

const float* ShaderPropertySheet::FindFloat(ShaderPropertyID id) const
{
    const int32_t index = FindPropertyIndex(id, kShaderPropertyFloat);
    return index >= 0 ? ValueAt<float>(index) : nullptr;
}

const ShaderTextureProperty* ShaderPropertySheet::FindTextureValue(ShaderPropertyID id) const
{
    const int32_t index = FindPropertyIndex(id, kShaderPropertyTexture);
    return index >= 0 ? ValueAt<ShaderTextureProperty>(index) : nullptr;
}

// Tells a missing property (null) from one with no texture set (a pointer to 0).
const int32_t* ShaderPropertySheet::FindTexture(ShaderPropertyID id) const
{
    const ShaderTextureProperty* texture = FindTextureValue(id);
    return texture ? &texture->textureID : nullptr;
}

// When the vector is missing, `out` keeps its old content.
bool ShaderPropertySheet::GetColor(ShaderPropertyID id, Vector4f& out) const
{
    const int32_t index = FindPropertyIndex(id, kShaderPropertyVector);
    if (index < 0)
        return false;
    out = GetVectorAt(index);
    return true;
}

float ShaderPropertySheet::GetFloatAt(int32_t index) const
{
    const float value = *ValueAt<float>(index);
    // Undoes the conversion made by SetFloat, so the caller gets back the value it set, up to
    // rounding. The index is not checked and must lie in the float range.
    return (m_OffsetWords[size_t(index)] & kShaderPropertyColorBit) && InLinearSpace() ? LinearToGammaSpace(value) : value;
}

Vector4f ShaderPropertySheet::GetVectorAt(int32_t index) const
{
    const Vector4f value = *ValueAt<Vector4f>(index);
    // Reverses what SetVector stored, under the same two conditions. The index must belong to a
    // vector.
    return (m_OffsetWords[size_t(index)] & kShaderPropertyColorBit) && InLinearSpace() ? ColorToGamma(value) : value;
}

bool ShaderPropertySheet::HasProperty(ShaderPropertyID id) const
{
    // Scans the names directly, because a lookup through the hash index would need a kind and this
    // question has none.
    return id.IsValid() && (ScanNames(m_Names.data(), 0, int32_t(m_Names.size()), id) >= 0 ||
                            ScanNames(m_IntNames.data(), 0, int32_t(m_IntNames.size()), id) >= 0);
}

// Empties the sheet. With keepMemory the arrays keep their capacity for refilling, but only when
// the sheet owns all three main arrays.
void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::memset(m_KindStart, 0, sizeof(m_KindStart));
    m_ContentHash = 0;
    m_LayoutHash = 0;
    m_Index.clear_dealloc();
    if (keepMemory && m_Names.owns_data() && m_OffsetWords.owns_data() && m_Values.owns_data())
    {
        m_Names.clear();
        m_OffsetWords.clear();
        m_Values.clear();
        m_IntNames.clear();
        m_IntValues.clear();
        return;
    }
    // A view of a flat image ends up here whatever keepMemory says, and lets go of the memory it
    // does not own. CopyFrom depends on this before it writes.
    m_Names.clear_dealloc();
    m_OffsetWords.clear_dealloc();
    m_Values.clear_dealloc();
    m_IntNames.clear_dealloc();
    m_IntValues.clear_dealloc();
}

int32_t ShaderPropertySheet::SetMatrix(ShaderPropertyID id, const Matrix4x4f& value)
{
    if (!id.IsValid())
        return -1;
    const int32_t index = GetOrAddProperty(id, kShaderPropertyMatrix, 1, 0);
    if (index >= 0)
        std::memcpy(ValueAt<Matrix4x4f>(index), &value, sizeof(value));
    return index;
}

// Returns the first matrix of the entry; GetMatrixArray also tells how many follow.
const Matrix4x4f* ShaderPropertySheet::FindMatrix(ShaderPropertyID id) const
{
    const int32_t index = FindPropertyIndex(id, kShaderPropertyMatrix);
    return index >= 0 ? ValueAt<Matrix4x4f>(index) : nullptr;
}

void ShaderPropertySheet::SetTexture(ShaderPropertyID id, int32_t textureID, int32_t dimension)
{
    SetTextureByID(id, textureID, dimension, 0);
}

// 0 stands both for a missing property and for a texture property that has been cleared.
int32_t ShaderPropertySheet::GetTextureDimension(ShaderPropertyID id) const
{
    const ShaderTextureProperty* texture = FindTextureValue(id);
    return texture ? texture->dimension : 0;
}

int32_t ShaderPropertySheet::SetBuffer(ShaderPropertyID id, uint32_t buffer)
{
    if (!id.IsValid())
        return -1;
    const int32_t index = GetOrAddProperty(id, kShaderPropertyBuffer, 1, 0);
    if (index >= 0)
        *ValueAt<uint32_t>(index) = buffer;
    return index;
}

int32_t ShaderPropertySheet::SetConstantBuffer(ShaderPropertyID id, const ShaderConstantBufferBinding& binding)
{
    if (!id.IsValid())
        return -1;
    const int32_t index = GetOrAddProperty(id, kShaderPropertyConstantBuffer, 1, 0);
    if (index >= 0)
        std::memcpy(ValueAt<uint8_t>(index), &binding, sizeof(binding));
    return index;
}

int32_t ShaderPropertySheet::SetConstantBuffer(ShaderPropertyID id, uint32_t buffer, uint32_t offset, uint32_t size, uint32_t flags)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Device limits are tested ahead of the id, so an unsupported call warns even for an invalid
    // name.
    if (!caps.hasConstantBuffers)
    {
        SheetWarning("SetConstantBuffer: The current renderer does not support constant buffers. This call will have no effect.");
        return -1;
    }
    const uint32_t alignment = uint32_t(caps.minConstantBufferOffsetAlignment);
    // An alignment of 0 says the device takes no offsets; handling it here also keeps `alignment -
    // 1` below from wrapping round.
    if (offset != 0 && alignment == 0)
    {
        SheetWarning("SetConstantBuffer: The current renderer does not support binding constant buffers with non-zero offset. This call "
                     "will have no effect.");
        return -1;
    }
    // The mask test takes the alignment to be a power of two. With 256, offset 512 leaves 0 and
    // passes, while 300 leaves 44 and is refused.
    if (offset != 0 && (offset & (alignment - 1)) != 0)
    {
        SheetWarning("SetConstantBuffer: The offset must be a multiple of SystemInfo.minConstantBufferOffsetAlignment. This call will "
                     "have no effect.");
        return -1;
    }
    if (!id.IsValid())
        return -1;
    const int32_t index = GetOrAddProperty(id, kShaderPropertyConstantBuffer, 1, flags);
    if (index >= 0)
    {
        const ShaderConstantBufferBinding binding{buffer, offset, size};
        std::memcpy(ValueAt<uint8_t>(index), &binding, sizeof(binding));
    }
    return index;
}

// Stores floats, vectors or matrices as one entry with a count, without any colour conversion.
// Other kinds and counts below 1 are refused.
int32_t ShaderPropertySheet::SetArray(ShaderPropertyID id, ShaderPropertyKind kind, const void* data, int32_t count)
{
    if (!id.IsValid() || count <= 0 || kind < kShaderPropertyFloat || kind > kShaderPropertyMatrix)
        return -1;
    // The cap comes before the entry is created, so the count written to the descriptor stays
    // within the maximum.
    if (count > kShaderPropertyMaxArraySize)
    {
        SheetWarning(Format("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).", PropertyNameFromID(id), count,
                            kShaderPropertyMaxArraySize)
                         .c_str());
        count = kShaderPropertyMaxArraySize;
    }
    const int32_t index = GetOrAddProperty(id, kind, count, 0);
    if (index < 0)
        return -1;
    const int32_t stored = int32_t((m_OffsetWords[size_t(index)] >> kShaderPropertyCountShift) & kShaderPropertyCountMask);
    // The space for an entry is fixed when it is created, and other values may follow right behind
    // it. After a first set of 8 elements, a set of 12 writes 8; a set of 4 writes 4 and leaves
    // both the rest and the count of 8 as they were.
    if (stored < count)
    {
        SheetWarning(Format("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.", PropertyNameFromID(id), count,
                            stored)
                         .c_str());
        count = stored;
    }
    uint8_t* first = ValueAt<uint8_t>(index);
    const size_t bytes = size_t(count) * kShaderPropertyValueSize[kind];
    // Null data asks for zeros, which lets a caller create the array before it has values.
    if (data)
        std::memcpy(first, data, bytes);
    else
        std::memset(first, 0, bytes);
    return index;
}

// The pointer lasts only until m_Values grows, so callers keep the offset and ask again after
// adding something.
ShaderTextureProperty* ShaderPropertySheet::TextureAtOffset(int32_t offset)
{
    return reinterpret_cast<ShaderTextureProperty*>(m_Values.data() + offset);
}

// Writes one companion vector of a texture, creating and linking it on first use. The texture is
// passed by offset because adding the vector may move the value buffer and shifts the texture's
// index.
void ShaderPropertySheet::WriteCompanion(int32_t textureOffset, FastTexturePropertyName& names, ShaderTextureCompanion companion,
                                         const Vector4f& value)
{
    int32_t relative = TextureAtOffset(textureOffset)->companions[companion];
    if (relative < 0)
    {
        ShaderPropertyID& name = names.companions[companion];
        // The name is built once, "_MainTex" giving "_MainTex_ST" for example, and cached in
        // `names` for later calls.
        if (!name.IsValid())
        {
            const core::string text = core::string(PropertyNameFromID(names.name)) + kCompanionSuffix[companion];
            name = PropertyIDFromName(text.c_str());
        }
        // A vector of that name may have been set on its own before; it is then adopted as the
        // companion and overwritten.
        const int32_t index = GetOrAddProperty(name, kShaderPropertyVector, 1, 0);
        if (index < 0)
            return;
        m_OffsetWords[size_t(index)] |= kShaderPropertyCompanionBit;
        // Kept relative to the start of the vector range, so it survives additions to earlier
        // kinds. With start 3 and index 5 it is 2; after a float is added the start is 4 and the
        // vector is found at 4 + 2 = 6.
        relative = index - m_KindStart[kShaderPropertyVector];
        // Adding the vector moved no value: the texture offset stays valid.
        TextureAtOffset(textureOffset)->companions[companion] = relative;
    }
    std::memcpy(ValueAt<Vector4f>(m_KindStart[kShaderPropertyVector] + relative), &value, sizeof(value));
}

namespace
{
Vector4f HDRDecodeVector(int32_t encoding, bool linear)
{
    const DecodeValues decode = GetTextureHDRDecodeValues(encoding, linear);
    return Vector4f(decode[0], decode[1], decode[2], decode[3]);
}
} // namespace

// Adds a texture with its three companions at their defaults. It does not look for an existing
// entry, so callers should know the name is new, as GetOrAddTexture does. The result is a byte
// offset, not an index.
int32_t ShaderPropertySheet::AddTexture(FastTexturePropertyName& names, int32_t declaredDimension, ShaderPropertyID defaultTexture)
{
    if (!names.name.IsValid())
        return -1;
    const int32_t index = AddNewProperty(names.name, kShaderPropertyTexture, 1);
    if (index < 0)
        return -1;
    // Fetched before the companions are written: each vector added ahead of the texture range
    // moves the texture's index, but not this offset.
    const int32_t offset = int32_t(m_OffsetWords[size_t(index)] & kShaderPropertyOffsetMask);
    ShaderTextureProperty initial;
    initial.declaredDimension = declaredDimension;
    initial.defaultTextureName = defaultTexture.index;
    *TextureAtOffset(offset) = initial;
    WriteCompanion(offset, names, kTextureCompanionScaleOffset, Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    WriteCompanion(offset, names, kTextureCompanionTexelSize, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    WriteCompanion(offset, names, kTextureCompanionHDR, HDRDecodeVector(0, false));
    return offset;
}

int32_t ShaderPropertySheet::GetOrAddTexture(FastTexturePropertyName& names)
{
    const int32_t offset = FindPropertyOffset(names.name, kShaderPropertyTexture);
    return offset >= 0 ? offset : AddTexture(names);
}

int32_t ShaderPropertySheet::SetTextureNative(FastTexturePropertyName& names, int32_t textureID, int32_t width, int32_t height,
                                              float texelWidth, float texelHeight)
{
    const int32_t offset = GetOrAddTexture(names);
    if (offset < 0)
        return -1;
    if (textureID != 0)
    {
        // Dimension 2 is the 2D entry of the name table. The size companion holds the texel width
        // and height first, then the size in pixels.
        TextureAtOffset(offset)->Assign(textureID, 2, 0, 0, names.name);
        WriteCompanion(offset, names, kTextureCompanionTexelSize, Vector4f(texelWidth, texelHeight, float(width), float(height)));
    }
    else
    {
        // Without a texture the size companion returns to ones, so a program reading it does not
        // keep the size of the former texture.
        TextureAtOffset(offset)->Assign(0, 0, 0, 0, names.name);
        WriteCompanion(offset, names, kTextureCompanionTexelSize, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    }
    WriteCompanion(offset, names, kTextureCompanionHDR, HDRDecodeVector(0, false));
    return offset;
}

void ShaderPropertySheet::SetTextureScaleOffset(FastTexturePropertyName& names, float scaleX, float scaleY, float offsetX, float offsetY)
{
    const int32_t offset = GetOrAddTexture(names);
    if (offset < 0)
        return;
    constexpr float kSnap = 1e-6f;
    // Both scales must lie within the tolerance to snap: (1.0000005, 1) becomes (1, 1), whereas
    // (1.0000005, 2) is stored unchanged. The offsets below follow the same rule around 0.
    if (std::fabs(scaleX - 1.0f) <= kSnap && std::fabs(scaleY - 1.0f) <= kSnap)
        scaleX = scaleY = 1.0f;
    if (std::fabs(offsetX) <= kSnap && std::fabs(offsetY) <= kSnap)
        offsetX = offsetY = 0.0f;
    WriteCompanion(offset, names, kTextureCompanionScaleOffset, Vector4f(scaleX, scaleY, offsetX, offsetY));
}

// Components 0 and 1 are the scale, 2 and 3 the offset; others are ignored before a texture could
// be added.
void ShaderPropertySheet::SetTextureScaleOffsetComponent(FastTexturePropertyName& names, int32_t component, float value)
{
    if (component < 0 || component > 3)
        return;
    const int32_t offset = GetOrAddTexture(names);
    if (offset < 0)
        return;
    // A texture added by SetTextureByID may have no companion yet, in which case the change starts
    // from scale 1 and offset 0.
    const int32_t relative = TextureAtOffset(offset)->companions[kTextureCompanionScaleOffset];
    Vector4f current = relative >= 0 ? *ValueAt<Vector4f>(m_KindStart[kShaderPropertyVector] + relative) : Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    VectorComponent(current, component) = value;
    // Written through the full setter, so the snapping applies to the combined result.
    SetTextureScaleOffset(names, current.x, current.y, current.z, current.w);
}

// Resets just the id in each texture entry that holds it. The entry, its dimension and its
// companion vectors remain.
void ShaderPropertySheet::ClearTextureReferences(int32_t textureID)
{
    for (int32_t i = m_KindStart[kShaderPropertyTexture]; i < m_KindStart[kShaderPropertyTexture + 1]; ++i)
    {
        ShaderTextureProperty* texture = ValueAt<ShaderTextureProperty>(i);
        if (texture->textureID == textureID)
            texture->textureID = 0;
    }
}

int32_t ShaderPropertySheet::SetTextureBinding(FastTexturePropertyName& names, const ShaderTextureBinding* binding)
{
    const int32_t offset = GetOrAddTexture(names);
    if (offset < 0)
        return -1;
    // A null binding and one with texture id 0 are handled alike: both clear the texture and
    // restore the default size and decode vectors.
    if (binding && binding->textureID != 0)
    {
        TextureAtOffset(offset)->Assign(binding->textureID, binding->dimension, binding->extraValue, binding->flag, names.name);
        WriteCompanion(offset, names, kTextureCompanionTexelSize, binding->texelSize);
        WriteCompanion(offset, names, kTextureCompanionHDR, binding->hdrDecode);
        return offset;
    }
    TextureAtOffset(offset)->Assign(0, 0, 0, 0, names.name);
    WriteCompanion(offset, names, kTextureCompanionTexelSize, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    WriteCompanion(offset, names, kTextureCompanionHDR, HDRDecodeVector(0, false));
    return offset;
}

// Sets the texture alone; unlike SetTextureBinding it neither creates nor updates companion
// vectors.
int32_t ShaderPropertySheet::SetTextureByID(ShaderPropertyID id, int32_t textureID, int32_t dimension, int32_t extraValue)
{
    if (!id.IsValid())
        return -1;
    int32_t index = FindPropertyIndex(id, kShaderPropertyTexture);
    // A new entry needs the default property written over its zeroed bytes: a companion index of 0
    // would refer to the first vector in the sheet, where a negative one means none.
    if (index < 0)
    {
        index = AddNewProperty(id, kShaderPropertyTexture, 1);
        if (index < 0)
            return -1;
        *ValueAt<ShaderTextureProperty>(index) = ShaderTextureProperty();
    }
    ValueAt<ShaderTextureProperty>(index)->Assign(textureID, dimension, extraValue, 0, id);
    return int32_t(m_OffsetWords[size_t(index)] & kShaderPropertyOffsetMask);
}

// The value is stored whole, companion indices included, so these have to fit the vector range of
// this sheet.
int32_t ShaderPropertySheet::SetTextureValue(ShaderPropertyID id, const ShaderTextureProperty& value)
{
    if (!id.IsValid())
        return -1;
    const int32_t index = GetOrAddProperty(id, kShaderPropertyTexture, 1, 0);
    if (index < 0)
        return -1;
    *ValueAt<ShaderTextureProperty>(index) = value;
    return int32_t(m_OffsetWords[size_t(index)] & kShaderPropertyOffsetMask);
}

// `index` counts from the start of the other sheet's entries, not of its vectors, and the result
// is the matching index in this sheet or -1.
int32_t ShaderPropertySheet::CopyVectorEntryFrom(const ShaderPropertySheet& other, int32_t index)
{
    const int32_t here = SetVector(other.GetPropertyName(index), *other.ValueAt<Vector4f>(index));
    // Stored values copy unchanged: the colour bit is ORed in after the set.
    if (here >= 0)
        m_OffsetWords[size_t(here)] |= other.m_OffsetWords[size_t(index)] & (kShaderPropertyColorBit | kShaderPropertyCompanionBit);
    return here;
}

void ShaderPropertySheet::CopyTextureFrom(FastTexturePropertyName& names, const ShaderPropertySheet& other)
{
    const ShaderTextureProperty* source = other.FindTextureValue(names.name);
    if (!source)
        return;
    // Copied by value, since the pointer would become invalid if `other` is this sheet and an
    // entry is added below.
    const ShaderTextureProperty copied = *source;
    int32_t offset = FindPropertyOffset(names.name, kShaderPropertyTexture);
    if (offset < 0)
    {
        const int32_t index = AddNewProperty(names.name, kShaderPropertyTexture, 1);
        if (index < 0)
            return;
        offset = int32_t(m_OffsetWords[size_t(index)] & kShaderPropertyOffsetMask);
    }
    ShaderTextureProperty value = copied;
    // The relative indices belong to the other sheet's vector range, so they are dropped here and
    // set again as each vector is copied.
    for (int32_t& companion : value.companions)
        companion = -1;
    *TextureAtOffset(offset) = value;
    int32_t vectorsBegin = 0, vectorsEnd = 0;
    other.GetKindRange(kShaderPropertyVector, vectorsBegin, vectorsEnd);
    for (int32_t c = 0; c < 3; ++c)
    {
        if (copied.companions[c] < 0)
            continue;
        // Turns the relative companion index into a full one: with vectors starting at 3 and
        // companion 2 it reads entry 5.
        const int32_t here = CopyVectorEntryFrom(other, vectorsBegin + copied.companions[c]);
        if (here >= 0)
        {
            // The cached name follows the copied vector, so later writes through `names` reach the
            // same entry.
            names.companions[c] = GetPropertyName(here);
            TextureAtOffset(offset)->companions[c] = here - m_KindStart[kShaderPropertyVector];
        }
    }
}

const Matrix4x4f* ShaderPropertySheet::GetMatrixArray(ShaderPropertyID id, int32_t& count) const
{
    const int32_t index = FindPropertyIndex(id, kShaderPropertyMatrix);
    // Moves the count down from the upper bits of the word and masks off the flags; a missing
    // property gives 0 along with a null pointer.
    count = index >= 0 ? int32_t((m_OffsetWords[size_t(index)] >> kShaderPropertyCountShift) & kShaderPropertyCountMask) : 0;
    return index >= 0 ? ValueAt<Matrix4x4f>(index) : nullptr;
}

void ShaderPropertySheet::GetKindRange(ShaderPropertyKind kind, int32_t& begin, int32_t& end) const
{
    // The range is half open, and an empty kind has begin equal to end.
    begin = m_KindStart[kind];
    end = m_KindStart[kind + 1];
}

ShaderPropertyID ShaderPropertySheet::GetPropertyName(int32_t index) const
{
    // An index outside the entries gives a default id instead of reading past the array.
    return index >= 0 && index < GetPropertyCount() ? m_Names[size_t(index)] : ShaderPropertyID{};
}

uint32_t ShaderPropertySheet::GetPropertyDescriptor(int32_t index) const
{
    return index >= 0 && index < GetPropertyCount() ? m_OffsetWords[size_t(index)] : 0;
}

// Finds the entry for a name within one kind, or returns -1. The same name may exist under several
// kinds, so both have to match.
int32_t ShaderPropertySheet::FindPropertyIndex(ShaderPropertyID id, ShaderPropertyKind kind) const
{
    if (!id.IsValid() || kind < 0 || kind >= kShaderPropertyKindCount)
        return -1;
    // No index exists for small sheets and for views of a flat image; the kind's range is scanned
    // instead.
    if (m_Index.empty())
        return ScanNames(m_Names.data(), m_KindStart[kind], m_KindStart[kind + 1], id);
    const uint32_t mask = uint32_t(m_Index.size() - 1);
    for (uint32_t slot = IndexSlot(id, m_IndexShift);; slot = (slot + 1) & mask)
    {
        const int32_t entry = int32_t(m_Index[slot]) - 1;
        // An empty slot ends the probe chain, so the name is not in the sheet under this kind.
        if (entry < 0)
            return -1;
        // An entry with the right name but outside the kind's range is passed over and the probing
        // goes on.
        if (m_Names[size_t(entry)] == id && entry >= m_KindStart[kind] && entry < m_KindStart[kind + 1])
            return entry;
    }
}

// `descriptor` is written only on success.
bool ShaderPropertySheet::FindPropertyDescriptor(ShaderPropertyID id, ShaderPropertyKind kind, uint32_t& descriptor) const
{
    const int32_t index = FindPropertyIndex(id, kind);
    if (index < 0)
        return false;
    descriptor = m_OffsetWords[size_t(index)];
    return true;
}

int32_t ShaderPropertySheet::FindPropertyOffset(ShaderPropertyID id, ShaderPropertyKind kind) const
{
    const int32_t index = FindPropertyIndex(id, kind);
    // The mask strips the count and flag bits from the word. Unlike an index, the offset stays
    // valid while further properties are added.
    return index >= 0 ? int32_t(m_OffsetWords[size_t(index)] & kShaderPropertyOffsetMask) : -1;
}

// The kind is ignored because values of all kinds share one buffer, and offsets count from its
// start.
const uint8_t* ShaderPropertySheet::GetValueBuffer(ShaderPropertyKind) const
{
    return m_Values.data();
}
