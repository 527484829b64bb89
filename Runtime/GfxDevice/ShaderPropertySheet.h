#pragma once
// A material's or renderer's live shader properties: floats, vectors,
// matrices, textures, constant-buffer bindings and buffers by property id. A
// float or vector flagged as a colour is kept in linear space while the
// active colour space is linear: setters convert from gamma, the colour read
// converts back.
//
// Everything is packed: the properties of each kind occupy a [begin, end)
// range of property indices (floats, vectors, matrices, textures, constant
// buffers, buffers in that order), names and 32-bit descriptors are two
// parallel arrays, and all values of all kinds live unpadded in one byte
// buffer, so a sheet copies, hashes and flattens with block copies.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

struct GfxBuiltinParams;
struct GfxTextureParam;

enum ShaderPropertyKind : int32_t
{
    kShaderPropertyFloat = 0,
    kShaderPropertyVector = 1,
    kShaderPropertyMatrix = 2,
    kShaderPropertyTexture = 3,
    kShaderPropertyConstantBuffer = 4,
    kShaderPropertyBuffer = 5,
    kShaderPropertyKindCount = 6,
};

// Bytes of one value of each kind; a texture's is a ShaderTextureProperty.
constexpr uint32_t kShaderPropertyValueSize[kShaderPropertyKindCount] = {4, 16, 64, 36, 12, 4};

// Descriptor: bits 0-19 the byte offset of the first value in the value
// buffer, bits 20-29 the element count, bit 30 a colour, bit 31 a texture's
// "_ST", "_TexelSize" or "_HDR" companion vector.
constexpr uint32_t kShaderPropertyOffsetMask = 0xFFFFFu;
constexpr int kShaderPropertyCountShift = 20;
constexpr uint32_t kShaderPropertyCountMask = 0x3FFu;
constexpr int32_t kShaderPropertyMaxArraySize = 1023;
constexpr uint32_t kShaderPropertyColorBit = 0x40000000u;
constexpr uint32_t kShaderPropertyCompanionBit = 0x80000000u;

// Setter flags: the value is a colour; the caller knows the name is absent.
constexpr uint32_t kPropertyFlagColor = 1;
constexpr uint32_t kPropertyFlagAppend = 2;

// A buffer range bound to a constant buffer's name.
struct ShaderConstantBufferBinding
{
    uint32_t buffer = 0;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// The four sections a property block is read in: floats, vectors, matrices,
// then everything else (textures, constant buffers, buffers).
enum ShaderPropertySection : int32_t
{
    kShaderSectionFloats = 0,
    kShaderSectionVectors = 1,
    kShaderSectionMatrices = 2,
    kShaderSectionOther = 3,
    kShaderSectionCount = 4,
};

struct ShaderPropertyID
{
    int32_t index = -1;

    constexpr bool operator==(const ShaderPropertyID&) const = default;
    // -1 is no property; built-in ids carry high bits and stay valid.
    constexpr bool IsValid() const { return index != -1; }
};

// The 36-byte value of a texture entry.
struct ShaderTextureProperty
{
    int32_t textureID = 0;
    // The bound texture's dimension (0 none) and the one the shader expects (1 any).
    int32_t dimension = 0;
    int32_t declaredDimension = 1;
    int32_t extraValue = 0;
    int32_t flag = 0;
    // A built-in texture name used when nothing is bound, or -1.
    int32_t defaultTextureName = -1;
    // Companion vectors "_ST", "_TexelSize", "_HDR" by index relative to
    // the start of the vectors, or -1 until created.
    int32_t companions[3] = {-1, -1, -1};

    // Stores id and dimension (logging a dimension the property does not
    // take; the texture stays assigned), the extra value and flag source == 1.
    void Assign(int32_t id, int32_t textureDimension, int32_t extra, int32_t flagSource, ShaderPropertyID name);
};
static_assert(sizeof(ShaderTextureProperty) == kShaderPropertyValueSize[kShaderPropertyTexture], "texture values are nine words");

enum ShaderTextureCompanion : int32_t
{
    kTextureCompanionScaleOffset = 0,
    kTextureCompanionTexelSize = 1,
    kTextureCompanionHDR = 2,
};

// A texture as a texture setter is handed it ready.
struct ShaderTextureBinding
{
    int32_t textureID = 0;
    int32_t dimension = 0;
    int32_t extraValue = 0;
    uint8_t flag = 0;
    Vector4f texelSize;
    Vector4f hdrDecode;
};

// A texture name with its three companions' names; -1 companions are named
// from the texture's text plus the suffix the first time they are needed.
struct FastTexturePropertyName
{
    ShaderPropertyID name;
    ShaderPropertyID companions[3];

    FastTexturePropertyName() = default;
    explicit FastTexturePropertyName(ShaderPropertyID texture) : name(texture) {}
};

class ShaderPropertySheet
{
public:
    explicit ShaderPropertySheet(MemLabelId label = kMemShader);
    // A deep copy of the source's entries and hash words under the label.
    ShaderPropertySheet(MemLabelId label, const ShaderPropertySheet& source);
    ShaderPropertySheet(const ShaderPropertySheet& source);
    ShaderPropertySheet& operator=(const ShaderPropertySheet& source);
    virtual ~ShaderPropertySheet();
    // Whether additions wait in a pending list (see DynamicPropertySheet).
    virtual bool HasPendingProperties() const { return false; }

    // A shared sheet (a per-renderer or per-draw property block) on the heap
    // under the label, holding one reference.
    static ShaderPropertySheet* CreateShared(MemLabelId label);
    void AddRef() { m_RefCount.value.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys a sheet made by CreateShared.
    void Release();
    int32_t GetReferenceCount() const { return m_RefCount.value.load(std::memory_order_relaxed); }

    // Replaces the entries with the source's; label and reference count stay.
    void CopyFrom(const ShaderPropertySheet& source);
    void Reserve(size_t entries);
    void ReserveValues(size_t bytes);

    // Adds the property or replaces its value; an invalid id is ignored. A
    // colour-flagged value is stored converted to linear in a linear colour
    // space (a vector's r, g and b; alpha unchanged). kPropertyFlagColor marks
    // the entry a colour for good. The entry index, -1 when refused.
    int32_t SetVector(ShaderPropertyID id, const Vector4f& value, uint32_t flags = 0);
    int32_t SetFloat(ShaderPropertyID id, float value, uint32_t flags = 0);
    // One component (0-3) of a vector, starting from the default when absent.
    int32_t SetVectorComponent(ShaderPropertyID id, int32_t component, const Vector4f& defaultValue, uint32_t flags, float value);
    // The texture by instance id (0 for none); companions untouched.
    void SetTexture(ShaderPropertyID id, int32_t textureInstanceID);
    // Marks an existing float or vector as a colour (or not).
    void SetColorFlag(ShaderPropertyID id, bool isColor);
    bool IsColor(ShaderPropertyID id) const;

    // Null when the sheet has no property of that kind and id. The stored
    // value, in linear space for a colour in a linear colour space.
    const Vector4f* FindVector(ShaderPropertyID id) const;
    const float* FindFloat(ShaderPropertyID id) const;
    const int32_t* FindTexture(ShaderPropertyID id) const;
    const ShaderTextureProperty* FindTextureValue(ShaderPropertyID id) const;
    // The vector as the scripts see it: a colour converted back to gamma.
    bool GetColor(ShaderPropertyID id, Vector4f& out) const;
    // The value at an entry index a lookup gave, a colour converted back.
    float GetFloatAt(int32_t index) const;
    Vector4f GetVectorAt(int32_t index) const;
    bool HasProperty(ShaderPropertyID id) const;
    void Clear(bool keepMemory = false);

    int32_t SetMatrix(ShaderPropertyID id, const Matrix4x4f& value);
    const Matrix4x4f* FindMatrix(ShaderPropertyID id) const;
    // The texture by id with its dimension (0 unknown); companions untouched.
    void SetTexture(ShaderPropertyID id, int32_t textureID, int32_t dimension);
    // 0 when the sheet has no such texture or its dimension is not known.
    int32_t GetTextureDimension(ShaderPropertyID id) const;
    // A buffer handle (0 none) by name.
    int32_t SetBuffer(ShaderPropertyID id, uint32_t buffer);
    // A buffer range bound to the constant buffer of that name, as given.
    int32_t SetConstantBuffer(ShaderPropertyID id, const ShaderConstantBufferBinding& binding);
    // The same checked against the graphics capabilities: an unsupported
    // binding warns and stores nothing (-1).
    int32_t SetConstantBuffer(ShaderPropertyID id, uint32_t buffer, uint32_t offset, uint32_t size, uint32_t flags);
    // count floats, vectors or matrices from data (zeros when null). A new
    // property gets min(count, 1023) elements; an existing one keeps its
    // element count and only its first min(count, that) elements change.
    // The property index, or -1 for count 0, another kind or a full sheet.
    int32_t SetArray(ShaderPropertyID id, ShaderPropertyKind kind, const void* data, int32_t count);

    // Textures with companions. These answer the texture value's byte offset
    // in the value buffer (-1 when refused).
    int32_t GetOrAddTexture(FastTexturePropertyName& names);
    // A new texture entry (no lookup) expecting the declared dimension (1
    // any), with its companions at their defaults.
    int32_t AddTexture(FastTexturePropertyName& names, int32_t declaredDimension = 1, ShaderPropertyID defaultTexture = {});
    // A raw 2D texture id (0 none) with its size.
    int32_t SetTextureNative(FastTexturePropertyName& names, int32_t textureID, int32_t width, int32_t height, float texelWidth,
                             float texelHeight);
    // Only the "_ST" vector; scale within 1e-6 of (1, 1) and offset within
    // 1e-6 of (0, 0) are stored exact.
    void SetTextureScaleOffset(FastTexturePropertyName& names, float scaleX, float scaleY, float offsetX, float offsetY);
    void SetTextureScaleOffsetComponent(FastTexturePropertyName& names, int32_t component, float value);
    // Every texture entry holding the id gets id 0.
    void ClearTextureReferences(int32_t textureID);
    // From a prepared binding (null or id 0: no texture).
    int32_t SetTextureBinding(FastTexturePropertyName& names, const ShaderTextureBinding* binding);
    // By plain name, companions untouched; a new entry takes any dimension.
    int32_t SetTextureByID(ShaderPropertyID id, int32_t textureID, int32_t dimension, int32_t extraValue);
    // Replaces the whole texture value (companion indices included).
    int32_t SetTextureValue(ShaderPropertyID id, const ShaderTextureProperty& value);
    // The other sheet's texture (which it must hold) with its companions.
    void CopyTextureFrom(FastTexturePropertyName& names, const ShaderPropertySheet& other);
    // The other sheet's vector entry at the index, with its colour and companion bits.
    int32_t CopyVectorEntryFrom(const ShaderPropertySheet& other, int32_t index);
    // The matrix entry's values; null and 0 when absent.
    const Matrix4x4f* GetMatrixArray(ShaderPropertyID id, int32_t& count) const;

    // A named integer (not part of the kind ranges).
    void SetInt(ShaderPropertyID id, int32_t value);
    const int32_t* FindInt(ShaderPropertyID id) const;
    size_t GetIntCount() const { return m_IntNames.size(); }
    ShaderPropertyID GetIntID(size_t i) const { return m_IntNames[i]; }
    int32_t GetInt(size_t i) const { return m_IntValues[i]; }

    // The [begin, end) property indices of a section; the last section spans
    // textures, constant buffers and buffers.
    void GetSectionRange(ShaderPropertySection section, int32_t& begin, int32_t& end) const;
    // Whether the sheet holds any texture or buffer (or constant-buffer binding).
    bool HasTexturesOrBuffers() const;

    // Content and layout hashes of the entries (0, 0 for an empty sheet),
    // kept with the sheet until Clear.
    void ComputeHash();
    uint32_t GetContentHash() const { return m_ContentHash; }
    uint32_t GetLayoutHash() const { return m_LayoutHash; }

    // The flat image: kind starts, names, descriptors, values, both hashes.
    size_t GetFlatSize() const;
    void WriteFlat(uint8_t* destination) const;
    // Views the image without copying: the sheet reads it in place, must
    // not outlive it and is only read. A malformed image logs an error,
    // leaves the sheet empty and gives false.
    bool ReadFlat(const void* bytes, size_t size);

    // Bytes Serialize writes: 0 for an empty sheet.
    size_t GetSerializedSize() const;
    // Writes exactly GetSerializedSize() bytes: the flat image, then the integers.
    void Serialize(uint8_t* destination) const;
    // Reads bytes written by Serialize into this sheet, copying them.
    // Malformed bytes log an error, leave the sheet empty and give false.
    bool Deserialize(const void* bytes, size_t size);

    // The [begin, end) property indices of a kind.
    void GetKindRange(ShaderPropertyKind kind, int32_t& begin, int32_t& end) const;
    // Indices are below the end of the last kind's range.
    ShaderPropertyID GetPropertyName(int32_t index) const;
    uint32_t GetPropertyDescriptor(int32_t index) const;
    int32_t GetPropertyCount() const { return m_KindStart[kShaderPropertyKindCount]; }
    // Search of the kind's range; -1 when missing.
    int32_t FindPropertyIndex(ShaderPropertyID id, ShaderPropertyKind kind) const;
    // The property's descriptor; false when missing.
    bool FindPropertyDescriptor(ShaderPropertyID id, ShaderPropertyKind kind, uint32_t& descriptor) const;
    // The byte offset of the property's first value in the value buffer; -1 when missing.
    int32_t FindPropertyOffset(ShaderPropertyID id, ShaderPropertyKind kind) const;
    // The one value buffer every kind's offsets address.
    const uint8_t* GetValueBuffer(ShaderPropertyKind kind) const;
    size_t GetValueBufferSize() const { return m_Values.size(); }

    size_t GetVectorCount() const { return KindSize(kShaderPropertyVector); }
    ShaderPropertyID GetVectorID(size_t i) const { return m_Names[size_t(m_KindStart[kShaderPropertyVector]) + i]; }
    const Vector4f& GetVector(size_t i) const { return *ValueAt<Vector4f>(m_KindStart[kShaderPropertyVector] + int32_t(i)); }
    size_t GetFloatCount() const { return KindSize(kShaderPropertyFloat); }
    size_t GetTextureCount() const { return KindSize(kShaderPropertyTexture); }
    size_t GetMatrixCount() const { return KindSize(kShaderPropertyMatrix); }

    // The entry index of the name in its kind, else of a new entry of count
    // elements (kPropertyFlagAppend skips the search); -1 when the value
    // buffer cannot take it.
    int32_t GetOrAddProperty(ShaderPropertyID id, ShaderPropertyKind kind, int32_t count, uint32_t flags);
    int32_t AddNewProperty(ShaderPropertyID id, ShaderPropertyKind kind, int32_t count);

protected:
    size_t KindSize(ShaderPropertyKind kind) const { return size_t(m_KindStart[kind + 1] - m_KindStart[kind]); }
    template <class Value>
    Value* ValueAt(int32_t index)
    {
        return reinterpret_cast<Value*>(m_Values.data() + (m_OffsetWords[size_t(index)] & kShaderPropertyOffsetMask));
    }
    template <class Value>
    const Value* ValueAt(int32_t index) const
    {
        return reinterpret_cast<const Value*>(m_Values.data() + (m_OffsetWords[size_t(index)] & kShaderPropertyOffsetMask));
    }
    // Whether bytes more values still fit the 20-bit offsets; logs the
    // refusal naming the property when not.
    bool ValuesFit(ShaderPropertyID id, size_t bytes) const;
    void WriteCompanion(int32_t textureOffset, FastTexturePropertyName& names, ShaderTextureCompanion companion, const Vector4f& value);
    ShaderTextureProperty* TextureAtOffset(int32_t offset);
    // Checks an image's layout; the sizes of its parts on success.
    static bool CheckFlat(const uint8_t* bytes, size_t size, int32_t (&kindStart)[kShaderPropertyKindCount + 1]);
    void FailRead(const char* message);

    int32_t m_KindStart[kShaderPropertyKindCount + 1] = {};
    dynamic_array<ShaderPropertyID> m_Names;
    dynamic_array<uint32_t> m_OffsetWords;
    dynamic_array<uint8_t, 16> m_Values;
    uint32_t m_ContentHash = 0;
    uint32_t m_LayoutHash = 0;
    dynamic_array<ShaderPropertyID> m_IntNames;
    dynamic_array<int32_t> m_IntValues;
    // Larger sheets also keep an open-addressing index of entry index + 1
    // (0 empty) by name, rebuilt whenever entries move; not part of the image.
    dynamic_array<uint16_t> m_Index;
    uint32_t m_IndexShift = 0;
    void RebuildIndex();

    // A copy of a sheet starts with its own single reference.
    struct RefCount
    {
        RefCount() = default;
        RefCount(const RefCount&) {}
        RefCount& operator=(const RefCount&) { return *this; }
        std::atomic<int32_t> value{1};
    };
    RefCount m_RefCount;
    MemLabelId m_Label;
    bool m_Shared = false;
};

// Copy-on-write: the sheet in the slot when only its owner holds it, else a
// copy under the label replacing the slot's reference (an empty slot gets a
// new empty sheet). The sheets are shared ones.
ShaderPropertySheet* MakeUniquePropertySheet(ShaderPropertySheet*& slot, MemLabelId label);

// The render loops' per-draw sheet: additions of floats, vectors and
// matrices wait in a pending list (their values already in the value buffer)
// and are merged into the kind ranges in one pass before the device reads it.
class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    explicit DynamicPropertySheet(MemLabelId label = kMemShader);
    bool HasPendingProperties() const override { return !m_Pending.empty(); }
    // The value's byte offset for the name of the kind (0 to 2): an entry's
    // (flag 1 marks it a colour), else a pending one's, else a new pending one
    // of count elements and the byte length. index is the entry index, -1
    // for pending ones. -1 when the value buffer cannot take it.
    int32_t AddProperty(ShaderPropertyID id, ShaderPropertyKind kind, size_t byteLength, uint32_t flags, int32_t count, int32_t& index);
    int32_t FindPendingProperty(ShaderPropertyID id, ShaderPropertyKind kind) const;
    void MergePendingProperties();
    size_t GetPendingCount() const { return m_Pending.size(); }

private:
    struct Pending
    {
        int32_t kind;
        ShaderPropertyID name;
        uint32_t offsetWord;
    };
    dynamic_array<Pending> m_Pending;
};

// Where a value a program reads was found.
enum ShaderValueSource : int32_t
{
    kShaderValueFirstSheet = 0,
    kShaderValueSecondSheet = 1,
    kShaderValueBuiltin = 2,
    // The id was -1.
    kShaderValueNoProperty = 3,
    kShaderValueDefault = 4,
};

struct ShaderValueLookup
{
    // Never null: a default value is zeros.
    const void* value = nullptr;
    // The byte offset in the sheet's value buffer of the kind, the built-in
    // index, or -1 for a default.
    int32_t offset = -1;
    // Elements available at value.
    uint16_t count = 1;
    int32_t source = kShaderValueDefault;
    // Textures: the texture to bind (the default texture of the expected
    // dimension when nothing was found), its dimension and its flag.
    uint32_t textureID = 0;
    int32_t textureDimension = 0;
    int32_t textureFlag = 0;
};

// Built-in ids carry their kind in the top two bits: 01 vectors, 10
// matrices, 11 textures, over the index in the device's built-in values.
constexpr uint32_t kShaderPropertyBuiltinMask = 0xC0000000u;
constexpr uint32_t kShaderPropertyBuiltinVector = 0x40000000u;
constexpr uint32_t kShaderPropertyBuiltinMatrix = 0x80000000u;
constexpr uint32_t kShaderPropertyBuiltinTexture = 0xC0000000u;

// A float, vector or matrix value: the first sheet, then the second, then
// the built-in values (may be null) for a built-in id, else a default (count
// 1). Either sheet may be null; id -1 gives zeros from no property. A float reads the x
// of a built-in vector.
ShaderValueLookup LookupShaderValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                    const GfxBuiltinParams* builtins, ShaderPropertyID id, ShaderPropertyKind kind);
// A texture of the expected dimension (1 any): a built-in id from the
// built-in values; otherwise the first sheet's entry, else the second's. An
// entry without a usable texture falls to its built-in default texture, and
// the search ends there. Nothing found gives the default texture of the
// dimension. The value is the entry (its first word the texture id).
ShaderValueLookup LookupShaderTexture(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                      const GfxBuiltinParams* builtins, ShaderPropertyID id, int32_t expectedDimension = 1);
// The built-in texture entry when it holds a texture of the dimension.
bool LookupBuiltinTexture(const GfxBuiltinParams* builtins, int32_t index, int32_t expectedDimension, ShaderValueLookup& out);
// The same for a buffer handle (built-ins hold none); handle 0 counts as
// absent, in constant-buffer bindings too.
ShaderValueLookup LookupShaderBuffer(const ShaderPropertySheet* first, const ShaderPropertySheet* second, ShaderPropertyID id);
// The buffer bound to a constant buffer's name: its handle (0 none) and the
// binding's second value (the byte offset in the low 32 bits, the size above).
uint32_t LookupConstantBufferBinding(const ShaderPropertySheet* first, const ShaderPropertySheet* second, ShaderPropertyID id,
                                     uint64_t& secondValue);
// The 16-byte entry SetTextures receives for a texture id at a slot.
GfxTextureParam MakeTextureBinding(uint32_t textureID, int32_t textureIndex, int32_t samplerIndex, bool multisampled);
// The entry for a looked-up texture. A texture whose multisampling differs
// from the sampler's is not bound (undefined on the GPU): the default
// texture of its dimension is, with an error each time.
GfxTextureParam MakeTextureBinding(const ShaderValueLookup& texture, int32_t textureIndex, int32_t samplerIndex, bool samplerMultisampled);

// The global sheet every program reads after its material's: the global
// pass context's while it exists. Main thread.
ShaderPropertySheet& GetGlobalShaderPropertySheet();
// The sheet that holds the global values outside the pass context's life.
ShaderPropertySheet& GetStartUpGlobalShaderPropertySheet();
// Sets a texture of the global sheet (an invalid id does nothing); texture
// id 0 unbinds it.
void SetGlobalTextureProperty(ShaderPropertyID id, uint32_t textureID, int32_t dimension);
