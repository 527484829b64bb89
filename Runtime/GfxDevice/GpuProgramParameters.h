#pragma once
// Everything one GPU program reads besides its vertex inputs: loose values,
// constant buffers with their members, textures, random-write targets,
// buffers, samplers and six fixed slots for the built-in instance matrices.
// Filled once when the program is made, closed with MakeReady, then turned
// into a values stream each time the program is bound.
//
// The values stream (little-endian, in this order):
//   the global value section; one section per constant buffer;
//   textures: u32 count, then 16-byte bindings;
//   buffers: per buffer parameter u32 position and u32 handle, then u32 0xFFFFFFFF;
//   samplers: u32 count, then the 8-byte entries;
//   constant-buffer bindings: u32 count, then per binding u32 buffer
//   position, u32 buffer handle, u64 second value.
// A value section holds, per parameter that has a value, a u32 header
// (element count << 16 | position in its list) and the elements (4, 16 or
// 64 bytes each), and ends with u32 0x0000FFFF.
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class ShaderPropertySheet;
struct GfxBuiltinParams;

// A value whose lookup did not come from the first sheet, noted while a
// display list records so that replay can refresh it (32 bytes).
struct GpuProgramValuePatch
{
    // Stream position of the element data plus the recorder's base offset.
    uint64_t position;
    // The name id; a built-in texture's index with 0xC0000000 set.
    int32_t name;
    // The lookup's offset in the sheet's data or its built-in index; -1 none.
    int32_t sheetOffset;
    // A texture's slot and sampler index; 0 otherwise.
    int32_t textureIndex;
    int32_t samplerIndex;
    uint16_t availableCount;
    uint16_t declaredCount;
    uint32_t padding;
};
static_assert(sizeof(GpuProgramValuePatch) == 32);

enum GpuProgramPatchKind : int32_t
{
    kGpuPatchScalar = 0,
    kGpuPatchVector,
    kGpuPatchMatrix,
    kGpuPatchTexture,
    kGpuPatchBuffer,
    kGpuPatchKindCount,
};

// The patch tables of a recording stream context.
struct GpuProgramPatchRecorder
{
    explicit GpuProgramPatchRecorder(MemLabelId label);
    void Clear();

    dynamic_array<GpuProgramValuePatch> tables[kGpuPatchKindCount];
    // Elements each table's patches carry (1 per texture or buffer).
    uint64_t elementCounts[kGpuPatchKindCount] = {};
};

// One scalar, vector or matrix parameter.
struct GpuValueParameter
{
    int32_t name;
    // Byte offset in the owning constant buffer, or the back end's location.
    int32_t index;
    // 0 = not an array.
    int32_t arraySize;
    int32_t type;
    uint8_t rows;
    uint8_t columns;
    // Bit 0 matrix; bit 1 is carried into a built-in slot's flag.
    uint8_t flags;
};

struct GpuStructMember
{
    int32_t name;
    int32_t index;
    int32_t type;
    uint8_t rows;
    uint8_t columns;
};

struct GpuStructParameter
{
    int32_t name = -1;
    int32_t index = 0;
    int32_t arraySize = 0;
    int32_t structSize = 0;
    dynamic_array<GpuStructMember> members{kMemDynamicArray};
};
template <>
struct IsTriviallyRelocatable<GpuStructParameter> : std::true_type
{
};

struct GpuConstantBuffer
{
    int32_t name = -1;
    dynamic_array<GpuValueParameter> values{kMemDynamicArray};
    dynamic_array<GpuStructParameter> structs{kMemDynamicArray};
    // Bytes, a multiple of 16.
    int32_t size = 0;
    // -1 when the shader data gives none.
    int32_t bindIndex = -1;
    // GpuProgramParameters::ConstantBufferKind.
    int32_t kind = 0;
    // The sections of its own list, set by MakeReady.
    uint32_t scalarCount = 0;
    uint32_t vectorCount = 0;
    uint32_t matrixCount = 0;
};
template <>
struct IsTriviallyRelocatable<GpuConstantBuffer> : std::true_type
{
};

class GpuProgramParameters
{
public:
    // Value type codes.
    enum ValueType : int32_t
    {
        kValueFloat = 0,
        kValueInt = 1,
        kValueBool = 2,
        kValueHalf = 3,
        kValueShort = 4,
        kValueUInt = 5,
    };
    static constexpr uint8_t kValueFlagMatrix = 0x1;
    static constexpr uint8_t kValueFlagBuiltinSlot = 0x2;
    static constexpr int32_t kBuiltinMatrixSlotCount = 6;

    using ValueParameter = GpuValueParameter;
    using StructMember = GpuStructMember;
    using StructParameter = GpuStructParameter;
    using ConstantBuffer = GpuConstantBuffer;

    enum ConstantBufferKind : int32_t
    {
        kConstantBufferOrdinary = 0,
        // Names beginning "QuarnInstancing": the instancing code fills them.
        kConstantBufferInstancing = 1,
        // Filled by the engine or the device itself.
        kConstantBufferInternal = 2,
    };

    struct TextureParameter
    {
        int32_t name;
        int32_t index;
        int32_t samplerIndex;
        bool multisampled;
        // 1 accepts any texture dimension from a single sheet.
        int32_t dimension;
    };

    struct UAVParameter
    {
        int32_t name;
        int32_t index;
        int32_t originalIndex;
    };

    struct BufferParameter
    {
        int32_t name;
        int32_t index;
        int32_t extra1;
        int32_t extra2;
    };

    struct BuiltinMatrixParam
    {
        // -1: the program does not read this matrix.
        int32_t offset = -1;
        uint16_t rows = 0;
        uint16_t columns = 0;
        // The owning constant buffer's name id (low 32 bits) and size (high); 0 none.
        uint64_t constantBuffer = 0;
        int32_t constantBufferIndex = -1;
        bool flag = false;
    };

    GpuProgramParameters();
    GpuProgramParameters(const GpuProgramParameters&) = default;
    GpuProgramParameters& operator=(const GpuProgramParameters&) = default;
    GpuProgramParameters(GpuProgramParameters&&) noexcept = default;
    GpuProgramParameters& operator=(GpuProgramParameters&&) noexcept = default;

    // Building. A names list, when given, receives the name id of each
    // parameter that is not built in (ids with the top two bits clear).
    void AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t dim, int32_t cbIndex,
                        int32_t structIndex, dynamic_array<int32_t>* names);
    void AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rows, int32_t columns,
                        int32_t cbIndex, int32_t structIndex, dynamic_array<int32_t>* names);
    // The first two built-in instance matrices only fill their slot; the
    // other four fill their slot and are values too.
    void AddValueParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rows, int32_t columns,
                       int32_t cbIndex, int32_t structIndex, uint8_t flags, dynamic_array<int32_t>* names);
    void AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, bool multisampled, int32_t dimension,
                         dynamic_array<int32_t>* names);
    void AddUAVParam(const char* name, int32_t index, int32_t originalIndex, dynamic_array<int32_t>* names);
    void AddBufferParam(const char* name, int32_t index, int32_t extra1, int32_t extra2, dynamic_array<int32_t>* names);
    // The builder sizes these directly (name, size, bind index and kind
    // before the members are added).
    dynamic_array<ConstantBuffer>& GetConstantBuffers() { return m_ConstantBuffers; }
    dynamic_array<uint64_t>& GetSamplers() { return m_Samplers; }

    // Sorts every value list into scalars, vectors and matrices and computes
    // the values size. Once, after building and before the first stream.
    void MakeReady();

    // Appends one values stream to out: values from the first sheet, the
    // second, the device's built-ins, else defaults (every parameter gets an
    // entry). With a recorder, values not from the first sheet are noted at
    // their stream position plus baseOffset, and outMissingTexture (may be
    // null) says whether a texture fell back to the default texture.
    void PrepareValues(const ShaderPropertySheet* sheetA, const ShaderPropertySheet* sheetB, dynamic_array<uint8_t>& out,
                       size_t baseOffset, GpuProgramPatchRecorder* recorder, bool* outMissingTexture) const;
    // The same stream from one sheet: what it lacks is left out.
    void PrepareValuesFromSheet(const ShaderPropertySheet& sheet, dynamic_array<uint8_t>& out) const;

    // Upper bound in bytes of one values stream (after MakeReady).
    uint32_t GetValuesSize() const { return m_ValuesSize; }
    uint32_t GetScalarCount() const { return m_ScalarCount; }
    uint32_t GetVectorCount() const { return m_VectorCount; }
    uint32_t GetMatrixCount() const { return m_MatrixCount; }
    const dynamic_array<ValueParameter>& GetValueParams() const { return m_ValueParams; }
    const dynamic_array<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const dynamic_array<UAVParameter>& GetUAVParams() const { return m_UAVParams; }
    const dynamic_array<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const dynamic_array<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const dynamic_array<uint64_t>& GetSamplers() const { return m_Samplers; }
    const BuiltinMatrixParam& GetBuiltinMatrixParam(int32_t slot) const { return m_BuiltinMatrices[slot]; }
    // Image uniforms and atomic-counter bindings of the OpenGL ES device.
    dynamic_array<uint64_t>& GetImageUniforms() { return m_ImageUniforms; }
    dynamic_array<int32_t>& GetAtomicCounterBindings() { return m_AtomicCounterBindings; }

    // Frees every list.
    void Clear();

private:
    uint32_t m_ScalarCount = 0;
    uint32_t m_VectorCount = 0;
    uint32_t m_MatrixCount = 0;
    uint32_t m_ValuesSize = 0;
    dynamic_array<ValueParameter> m_ValueParams{kMemDynamicArray};
    dynamic_array<TextureParameter> m_TextureParams{kMemGfxDevice};
    dynamic_array<UAVParameter> m_UAVParams{kMemGfxDevice};
    dynamic_array<BufferParameter> m_BufferParams{kMemDynamicArray};
    dynamic_array<uint64_t> m_Samplers{kMemDynamicArray};
    dynamic_array<ConstantBuffer> m_ConstantBuffers{kMemGfxDevice};
    dynamic_array<uint64_t> m_ImageUniforms{kMemDynamicArray};
    dynamic_array<int32_t> m_AtomicCounterBindings{kMemGfxDevice};
    BuiltinMatrixParam m_BuiltinMatrices[kBuiltinMatrixSlotCount];
};

// Reading a values stream on a device. Both read the section at pos and, when
// its count is not 0, hand its entries to SetTextures / SetSamplers; they
// return the position after the section.
const uint8_t* ApplyTextureSection(const uint8_t* pos, GfxDevice& device, ShaderType stage);
const uint8_t* ApplySamplerSection(const uint8_t* pos, GfxDevice& device, ShaderType stage);
// The position after a value section of a list with these section counts,
// and after a buffer section.
const uint8_t* SkipValueSection(const uint8_t* pos, uint32_t scalarCount, uint32_t vectorCount);
const uint8_t* SkipBufferSection(const uint8_t* pos);
// The position after a whole values stream written from the parameters.
const uint8_t* SkipProgramValues(const GpuProgramParameters& params, const uint8_t* pos);
