#pragma once
// A material's or renderer's live shader properties: floats, vectors and
// textures by property id. A float or vector flagged as a colour is kept in
// linear space while the active colour space is linear: setters convert from
// gamma, the colour read converts back.
//
// The device reads a sheet by kind: the properties of each kind occupy a
// [begin, end) range of property indices (floats, vectors, matrices,
// textures, constant buffers, buffers in that order), and each property has
// a 32-bit descriptor locating its values in the value buffer of its kind.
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

// Descriptor: bits 0-19 the byte offset of the first value in the kind's
// value buffer, bits 20-29 the element count.
constexpr uint32_t kShaderPropertyOffsetMask = 0xFFFFFu;
constexpr int kShaderPropertyCountShift = 20;
constexpr uint32_t kShaderPropertyCountMask = 0x3FFu;
constexpr int32_t kShaderPropertyMaxArraySize = 1023;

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

class ShaderPropertySheet
{
public:
    explicit ShaderPropertySheet(MemLabelId label = kMemShader);
    virtual ~ShaderPropertySheet();

    // A shared sheet (a per-renderer or per-draw property block) on the heap
    // under the label, holding one reference.
    static ShaderPropertySheet* CreateShared(MemLabelId label);
    void AddRef() { m_RefCount.value.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys a sheet made by CreateShared.
    void Release();
    int32_t GetReferenceCount() const { return m_RefCount.value.load(std::memory_order_relaxed); }

    // Adds the property or replaces its value; an invalid id is ignored. A
    // colour-flagged value is stored converted to linear in a linear colour
    // space (a vector's r, g and b; alpha unchanged).
    void SetVector(ShaderPropertyID id, const Vector4f& value);
    void SetFloat(ShaderPropertyID id, float value);
    // The texture by instance id (0 for none).
    void SetTexture(ShaderPropertyID id, int32_t textureInstanceID);
    // Marks an existing float or vector as a colour (or not).
    void SetColorFlag(ShaderPropertyID id, bool isColor);
    bool IsColor(ShaderPropertyID id) const;

    // Null when the sheet has no property of that kind and id. The stored
    // value, in linear space for a colour in a linear colour space.
    const Vector4f* FindVector(ShaderPropertyID id) const;
    const float* FindFloat(ShaderPropertyID id) const;
    const int32_t* FindTexture(ShaderPropertyID id) const;
    // The vector as the scripts see it: a colour converted back to gamma.
    bool GetColor(ShaderPropertyID id, Vector4f& out) const;
    bool HasProperty(ShaderPropertyID id) const;
    void Clear();

    void SetMatrix(ShaderPropertyID id, const Matrix4x4f& value);
    const Matrix4x4f* FindMatrix(ShaderPropertyID id) const;
    // The texture by id with its dimension (0 unknown).
    void SetTexture(ShaderPropertyID id, int32_t textureID, int32_t dimension);
    // 0 when the sheet has no such texture or its dimension is not known.
    int32_t GetTextureDimension(ShaderPropertyID id) const;
    // A buffer handle (0 none) by name.
    void SetBuffer(ShaderPropertyID id, uint32_t buffer);
    // A buffer range bound to the constant buffer of that name.
    void SetConstantBuffer(ShaderPropertyID id, const ShaderConstantBufferBinding& binding);
    // count floats, vectors or matrices from data (zeros when null). A new
    // property gets min(count, 1023) elements; an existing one keeps its
    // element count and only its first min(count, that) elements change.
    // The property index, or -1 for count 0, another kind or a full sheet.
    int32_t SetArray(ShaderPropertyID id, ShaderPropertyKind kind, const void* data, int32_t count);

    // A named integer (not part of the kind ranges).
    void SetInt(ShaderPropertyID id, int32_t value);
    const int32_t* FindInt(ShaderPropertyID id) const;
    size_t GetIntCount() const { return m_Ints.ids.size(); }
    ShaderPropertyID GetIntID(size_t i) const { return m_Ints.ids[i]; }
    int32_t GetInt(size_t i) const { return m_Ints.At(int32_t(i)); }

    // The [begin, end) property indices of a section; the last section spans
    // textures, constant buffers and buffers.
    void GetSectionRange(ShaderPropertySection section, int32_t& begin, int32_t& end) const;
    // Whether the sheet holds any texture or buffer (or constant-buffer binding).
    bool HasTexturesOrBuffers() const;

    // Bytes Serialize writes: 0 for an empty sheet.
    size_t GetSerializedSize() const;
    // Writes exactly GetSerializedSize() bytes.
    void Serialize(uint8_t* destination) const;
    // Reads bytes written by Serialize into this sheet, which must be empty.
    // Malformed bytes log an error, leave the sheet empty and give false.
    bool Deserialize(const void* bytes, size_t size);

    // The [begin, end) property indices of a kind.
    void GetKindRange(ShaderPropertyKind kind, int32_t& begin, int32_t& end) const;
    // Indices are below the end of the last kind's range.
    ShaderPropertyID GetPropertyName(int32_t index) const;
    uint32_t GetPropertyDescriptor(int32_t index) const;
    // Linear search of the kind's range; -1 when missing.
    int32_t FindPropertyIndex(ShaderPropertyID id, ShaderPropertyKind kind) const;
    // The property's descriptor; false when missing.
    bool FindPropertyDescriptor(ShaderPropertyID id, ShaderPropertyKind kind, uint32_t& descriptor) const;
    // The byte offset of the property's first value in the kind's value buffer; -1 when missing.
    int32_t FindPropertyOffset(ShaderPropertyID id, ShaderPropertyKind kind) const;
    const uint8_t* GetValueBuffer(ShaderPropertyKind kind) const;

    size_t GetVectorCount() const { return m_Vectors.ids.size(); }
    ShaderPropertyID GetVectorID(size_t i) const { return m_Vectors.ids[i]; }
    const Vector4f& GetVector(size_t i) const { return m_Vectors.At(static_cast<int32_t>(i)); }
    size_t GetFloatCount() const { return m_Floats.ids.size(); }
    size_t GetTextureCount() const { return m_Textures.ids.size(); }
    size_t GetMatrixCount() const { return m_Matrices.ids.size(); }

private:
    template <class Value>
    struct Properties
    {
        explicit Properties(MemLabelId label) : ids(label), values(label), colorFlags(label), descriptors(label) {}
        int32_t Find(ShaderPropertyID id) const;
        // The slot of the id, added (value-initialised) when missing; -1 when
        // the kind's value buffer is full.
        int32_t FindOrAdd(ShaderPropertyID id, int32_t count = 1);
        void Clear();
        // The first value of the slot.
        Value& At(int32_t slot) { return values[(descriptors[slot] & kShaderPropertyOffsetMask) / sizeof(Value)]; }
        const Value& At(int32_t slot) const { return values[(descriptors[slot] & kShaderPropertyOffsetMask) / sizeof(Value)]; }
        int32_t Count(int32_t slot) const { return int32_t((descriptors[slot] >> kShaderPropertyCountShift) & kShaderPropertyCountMask); }

        dynamic_array<ShaderPropertyID> ids;
        dynamic_array<Value> values;
        dynamic_array<uint8_t> colorFlags;
        // One per id: where its values start in `values` and how many there are.
        dynamic_array<uint32_t> descriptors;
    };

    // The kind's ids and descriptors with the property index its range starts at.
    struct KindView
    {
        const dynamic_array<ShaderPropertyID>* ids;
        const dynamic_array<uint32_t>* descriptors;
        int32_t begin;
    };
    KindView GetKind(ShaderPropertyKind kind) const;
    template <class Value>
    int32_t SetArrayOf(Properties<Value>& properties, ShaderPropertyKind kind, ShaderPropertyID id, const void* data, int32_t count);

    Properties<float> m_Floats;
    Properties<Vector4f> m_Vectors;
    Properties<int32_t> m_Textures;
    Properties<Matrix4x4f> m_Matrices;
    Properties<ShaderConstantBufferBinding> m_ConstantBuffers;
    Properties<uint32_t> m_Buffers;
    Properties<int32_t> m_Ints;
    // One per texture: the dimension it was set with (0 unknown).
    dynamic_array<int32_t> m_TextureDimensions;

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

    template <class Value>
    static size_t TableSize(const Properties<Value>& table);
    template <class Value>
    static void WriteTable(const Properties<Value>& table, uint8_t*& out);
    template <class Value>
    static bool ReadTable(Properties<Value>& table, const uint8_t*& pos, const uint8_t* end);
};

// Where a value a program reads was found.
enum ShaderValueSource : int32_t
{
    kShaderValueFirstSheet = 0,
    kShaderValueSecondSheet = 1,
    kShaderValueBuiltin = 2,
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
};

// Built-in ids carry their kind in the top two bits: 01 vectors, 10
// matrices, 11 textures, over the index in the device's built-in values.
constexpr uint32_t kShaderPropertyBuiltinMask = 0xC0000000u;
constexpr uint32_t kShaderPropertyBuiltinVector = 0x40000000u;
constexpr uint32_t kShaderPropertyBuiltinMatrix = 0x80000000u;
constexpr uint32_t kShaderPropertyBuiltinTexture = 0xC0000000u;

// A float, vector or matrix value: the first sheet, then the second, then
// the built-in values (may be null) for a built-in id, else a default (count
// 1). Either sheet may be null; id -1 gives the default. A float reads the x
// of a built-in vector.
ShaderValueLookup LookupShaderValue(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                    const GfxBuiltinParams* builtins, ShaderPropertyID id, ShaderPropertyKind kind);
// The same for a texture; the value is the 32-bit texture id (0 for a default).
ShaderValueLookup LookupShaderTexture(const ShaderPropertySheet* first, const ShaderPropertySheet* second,
                                      const GfxBuiltinParams* builtins, ShaderPropertyID id);
// The same for a buffer handle (built-ins hold none).
ShaderValueLookup LookupShaderBuffer(const ShaderPropertySheet* first, const ShaderPropertySheet* second, ShaderPropertyID id);
// The buffer bound to a constant buffer's name: its handle (0 none) and the
// binding's second value (the byte offset in the low 32 bits, the size above).
uint32_t LookupConstantBufferBinding(const ShaderPropertySheet* first, const ShaderPropertySheet* second, ShaderPropertyID id,
                                     uint64_t& secondValue);
// The 16-byte entry SetTextures receives for a texture id at a slot.
GfxTextureParam MakeTextureBinding(uint32_t textureID, int32_t textureIndex, int32_t samplerIndex, bool multisampled);

// The global sheet every program reads after its material's. Main thread.
ShaderPropertySheet& GetGlobalShaderPropertySheet();
// Sets a texture of the global sheet (an invalid id does nothing); texture
// id 0 unbinds it.
void SetGlobalTextureProperty(ShaderPropertyID id, uint32_t textureID, int32_t dimension);
