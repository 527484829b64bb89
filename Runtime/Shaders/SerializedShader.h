#pragma once
// The stored record tree of a shader: properties, sub-shaders, passes with
// their fixed-function state and tags, and the description of every compiled
// program variant. Every record transfers its fields in stored order through
// the five transfer kinds (instantiated in SerializedShader.cpp); the records
// hold no object references, so the reference remapping passes them by.
// Records own their parts by value; arrays and strings use the "Shader" label.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Containers/TriviallyRelocatable.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/SerializedMap.h"
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ShaderKeywordSpace;

#define DECLARE_SERIALIZED_SHADER_RECORD(TypeName)           \
    static const char* GetTypeString() { return TypeName; } \
    template <class TransferFunction>                        \
    void Transfer(TransferFunction& transfer)

// A fixed-function value: a number, or the material property that supplies
// it at draw time ("<noninit>" in the stored form when the value is fixed).
struct SerializedShaderFloatValue
{
    static constexpr uint64_t kMinimumSerializedSize = 8;
    float val = 0.0f;
    FastPropertyName name;

    SerializedShaderFloatValue() = default;
    explicit SerializedShaderFloatValue(float value) : val(value) {}
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedShaderFloatValue");
};

struct SerializedShaderVectorValue
{
    static constexpr uint64_t kMinimumSerializedSize = 20;
    SerializedShaderFloatValue x, y, z, w;
    FastPropertyName name;
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedShaderVectorValue");
};

struct SerializedShaderRTBlendState
{
    static constexpr uint64_t kMinimumSerializedSize = 7 * SerializedShaderFloatValue::kMinimumSerializedSize;
    SerializedShaderFloatValue srcBlend{1.0f};
    SerializedShaderFloatValue destBlend{0.0f};
    SerializedShaderFloatValue srcBlendAlpha{1.0f};
    SerializedShaderFloatValue destBlendAlpha{0.0f};
    SerializedShaderFloatValue blendOp{0.0f};
    SerializedShaderFloatValue blendOpAlpha{0.0f};
    SerializedShaderFloatValue colMask{15.0f};

    // The seven values in stored order (shared by the state's version-1 read).
    template <class TransferFunction>
    void TransferValues(TransferFunction& transfer);
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedShaderRTBlendState");
};

struct SerializedStencilOp
{
    static constexpr uint64_t kMinimumSerializedSize = 4 * SerializedShaderFloatValue::kMinimumSerializedSize;
    SerializedShaderFloatValue pass, fail, zFail, comp;
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedStencilOp");
};

using SerializedTagMapEntries = SerializedMap<core::string>;

// Tags by interned id (ShaderTags), in id order. The stored form holds the
// texts, written in byte-wise order of the tag name; reading converts them
// and keeps the first pair of a repeated name.
struct SerializedTagMap : ShaderTagMap
{
    static constexpr uint64_t kMinimumSerializedSize = 4;

    using ShaderTagMap::Set;
    // By text, interning both.
    void Set(const char* name, const char* value);
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedTagMap");
};

struct SerializedShaderState
{
    static constexpr int32_t kVersion = 2;
    static constexpr int kRenderTargetCount = 8;
    core::string m_Name{kMemShader};
    SerializedShaderRTBlendState rtBlend[kRenderTargetCount];
    bool rtSeparateBlend = false;
    SerializedShaderFloatValue zClip, zTest, zWrite, culling, offsetFactor, offsetUnits, alphaToMask;
    SerializedStencilOp stencilOp, stencilOpFront, stencilOpBack;
    SerializedShaderFloatValue stencilReadMask, stencilWriteMask, stencilRef;
    SerializedShaderFloatValue fogStart, fogEnd, fogDensity;
    SerializedShaderVectorValue fogColor;
    int32_t fogMode = -1;
    int32_t gpuProgramID = -1;
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    bool lighting = false;
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedShaderState");
};

// Maps one mesh vertex channel to a program input.
struct ShaderBindChannel
{
    static constexpr uint64_t kMinimumSerializedSize = 2;
    int8_t source = 0;
    int8_t target = 0;
    DECLARE_SERIALIZED_SHADER_RECORD("ShaderBindChannel");
};

struct ParserBindChannels
{
    static constexpr uint64_t kMinimumSerializedSize = 8;
    dynamic_array<ShaderBindChannel> m_Channels{kMemShader};
    // Bit set of the source channels bound so far (a replaced source keeps its bit).
    int32_t m_SourceMap = 0;

    // Binds a mesh channel to a program input; a target bound before gets the
    // new source. Target -1 only marks the source as used.
    void Bind(int32_t source, int32_t target);
    // The source channels of the bindings that have a target.
    int32_t ComputeSourceMap() const;
    DECLARE_SERIALIZED_SHADER_RECORD("ParserBindChannels");
};

// Likewise for the records below, each declared right after its definition.
#define SERIALIZED_SHADER_RELOCATABLE(Type)              \
    template <>                                          \
    struct IsTriviallyRelocatable<Type> : std::true_type \
    {                                                    \
    }

// Parameter records of a sub-program (in memory each but the sampler also
// carries its name, which the stored form keeps in the pass's name table).
struct SerializedVectorParameter
{
    static constexpr uint64_t kMinimumSerializedSize = 16;
    core::string m_Name{kMemShader};
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_ArraySize = 0;
    int8_t m_Type = 0;
    // Component count.
    int8_t m_Dim = 0;
    DECLARE_SERIALIZED_SHADER_RECORD("VectorParameter");
};
SERIALIZED_SHADER_RELOCATABLE(SerializedVectorParameter);

struct SerializedMatrixParameter
{
    static constexpr uint64_t kMinimumSerializedSize = 16;
    core::string m_Name{kMemShader};
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_ArraySize = 0;
    int8_t m_Type = 0;
    int8_t m_RowCount = 0;
    DECLARE_SERIALIZED_SHADER_RECORD("MatrixParameter");
};
SERIALIZED_SHADER_RELOCATABLE(SerializedMatrixParameter);

struct SerializedTextureParameter
{
    static constexpr uint64_t kMinimumSerializedSize = 16;
    core::string m_Name{kMemShader};
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_SamplerIndex = -1;
    bool m_MultiSampled = false;
    // Texture dimension.
    int8_t m_Dim = 0;
    DECLARE_SERIALIZED_SHADER_RECORD("TextureParameter");
};
SERIALIZED_SHADER_RELOCATABLE(SerializedTextureParameter);

struct SerializedBufferBinding
{
    static constexpr uint64_t kMinimumSerializedSize = 8;
    core::string m_Name{kMemShader};
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    DECLARE_SERIALIZED_SHADER_RECORD("BufferBinding");
};
SERIALIZED_SHADER_RELOCATABLE(SerializedBufferBinding);

struct SerializedStructParameter
{
    static constexpr uint64_t kMinimumSerializedSize = 24;
    core::string m_Name{kMemShader};
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_ArraySize = 0;
    int32_t m_StructSize = 0;
    dynamic_array<SerializedVectorParameter> m_VectorMembers{kMemShader};
    dynamic_array<SerializedMatrixParameter> m_MatrixMembers{kMemShader};
    DECLARE_SERIALIZED_SHADER_RECORD("StructParameter");
};
SERIALIZED_SHADER_RELOCATABLE(SerializedStructParameter);

// Matrices before vectors, the reverse of the sub-program's own lists.
struct SerializedConstantBuffer
{
    static constexpr uint64_t kMinimumSerializedSize = 20;
    core::string m_Name{kMemShader};
    int32_t m_NameIndex = -1;
    dynamic_array<SerializedMatrixParameter> m_MatrixParams{kMemShader};
    dynamic_array<SerializedVectorParameter> m_VectorParams{kMemShader};
    dynamic_array<SerializedStructParameter> m_StructParams{kMemShader};
    // Bytes.
    int32_t m_Size = 0;
    DECLARE_SERIALIZED_SHADER_RECORD("ConstantBuffer");
};
SERIALIZED_SHADER_RELOCATABLE(SerializedConstantBuffer);

struct SerializedUAVParameter
{
    static constexpr uint64_t kMinimumSerializedSize = 12;
    core::string m_Name{kMemShader};
    int32_t m_NameIndex = -1;
    int32_t m_Index = -1;
    int32_t m_OriginalIndex = -1;
    DECLARE_SERIALIZED_SHADER_RECORD("UAVParameter");
};
SERIALIZED_SHADER_RELOCATABLE(SerializedUAVParameter);

struct SerializedSamplerParameter
{
    static constexpr uint64_t kMinimumSerializedSize = 8;
    uint32_t sampler = 0;
    int32_t bindPoint = -1;
    DECLARE_SERIALIZED_SHADER_RECORD("SamplerParameter");
};

// One compiled variant of a stage program. The parameter records carry their
// name in memory only (filled from the pass's name indices after reading).
struct SerializedSubProgram
{
    static constexpr int32_t kVersion = 3;
    static constexpr uint32_t kNoBlobData = 0xFFFFFFFFu;

    using VectorParameter = SerializedVectorParameter;
    using MatrixParameter = SerializedMatrixParameter;
    using TextureParameter = SerializedTextureParameter;
    using BufferBinding = SerializedBufferBinding;
    using StructParameter = SerializedStructParameter;
    using ConstantBuffer = SerializedConstantBuffer;
    using UAVParameter = SerializedUAVParameter;
    using SamplerParameter = SerializedSamplerParameter;

    static constexpr uint64_t kMinimumSerializedSize = 68;

    SerializedSubProgram();

    // Builders used while a variant's program data is parsed (texts are
    // copied). A vector or matrix named "S.m" goes to the member lists of the
    // current constant buffer's structure S as "m"; other names go to the
    // current (last) constant buffer, or without one to the sub-program's lists.
    void AddConstantBuffer(const char* name, int32_t size);
    void AddConstantBufferBinding(const char* name, int32_t index);
    void AddVectorParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t dimension);
    void AddMatrixParam(const char* name, int32_t index, int32_t arraySize, int32_t type, int32_t rowCount);
    // Ignored without a constant buffer.
    void AddStructParam(const char* name, int32_t index, int32_t arraySize, int32_t structSize);
    void AddTextureParam(const char* name, int32_t index, int32_t samplerIndex, bool multiSampled, int32_t dimension);
    void AddBufferParam(const char* name, int32_t index);
    void AddUAVParam(const char* name, int32_t index, int32_t originalIndex);
    void AddSampler(uint32_t sampler, int32_t bindPoint);

    uint32_t m_BlobIndex = kNoBlobData;
    ParserBindChannels m_Channels;
    dynamic_array<uint16_t> m_GlobalKeywordIndices{kMemShader};
    dynamic_array<uint16_t> m_LocalKeywordIndices{kMemShader};
    // Tier 0, 1 or 2; 3 or more for every tier.
    int8_t m_ShaderHardwareTier = 3;
    int8_t m_GpuProgramType = 0;
    dynamic_array<VectorParameter> m_VectorParams{kMemShader};
    dynamic_array<MatrixParameter> m_MatrixParams{kMemShader};
    dynamic_array<TextureParameter> m_TextureParams{kMemShader};
    dynamic_array<BufferBinding> m_BufferParams{kMemShader};
    dynamic_array<ConstantBuffer> m_ConstantBuffers{kMemShader};
    dynamic_array<BufferBinding> m_ConstantBufferBindings{kMemShader};
    dynamic_array<UAVParameter> m_UAVParams{kMemShader};
    dynamic_array<SamplerParameter> m_Samplers{kMemShader};
    // Device capabilities the variant needs.
    int32_t m_ShaderRequirements = 0;
    // Not stored: the keywords the two index lists name, and the program
    // code taken from the shader's blob.
    ShaderKeywordSet m_KeywordSet;
    dynamic_array<uint8_t> m_ProgramCode{kMemShader};
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedSubProgram");
};
SERIALIZED_SHADER_RELOCATABLE(SerializedSubProgram);

struct SerializedProgram
{
    static constexpr uint64_t kMinimumSerializedSize = 4;
    dynamic_array<SerializedSubProgram> m_SubPrograms{kMemShader};
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedProgram");
};

enum SerializedPassType
{
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2,
};

// Bits of a pass's program mask and indices of its programs (bit 0 unused).
enum ShaderProgramStage
{
    kShaderStageVertex = 1,
    kShaderStageFragment = 2,
    kShaderStageGeometry = 3,
    kShaderStageHull = 4,
    kShaderStageDomain = 5,
    kShaderStageCount = 6,
};

struct SerializedPass
{
    static constexpr uint64_t kMinimumSerializedSize = 64;
    SerializedMap<int32_t> m_NameIndices;
    int32_t m_Type = kSerializedPassNormal;
    SerializedShaderState m_State;
    uint32_t m_ProgramMask = 0;
    SerializedProgram progVertex, progFragment, progGeometry, progHull, progDomain;
    bool m_HasInstancingVariant = false;
    bool m_HasProceduralInstancingVariant = false;
    core::string m_UseName{kMemShader};
    core::string m_Name{kMemShader};
    core::string m_TextureName{kMemShader};
    SerializedTagMap m_Tags;

    // The program of a stage; null for stage 0 and out-of-range stages.
    SerializedProgram* GetProgram(int stage);
    const SerializedProgram* GetProgram(int stage) const;

    // Before writing: every parameter and keyword text of the pass's programs
    // gets one dense index in m_NameIndices, in order of first use.
    void BuildNameIndices(const ShaderKeywordSpace& space);
    // After reading: records take their texts back (unknown indices leave
    // them as they are) and sub-programs their keyword sets, creating the
    // keywords in the space's maps.
    void ResolveNameIndices(ShaderKeywordSpace& space);
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedPass");
};
SERIALIZED_SHADER_RELOCATABLE(SerializedPass);

struct SerializedSubShader
{
    static constexpr uint64_t kMinimumSerializedSize = 12;
    dynamic_array<SerializedPass> m_Passes{kMemShader};
    SerializedTagMap m_Tags;
    int32_t m_LOD = 0;
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedSubShader");
};
SERIALIZED_SHADER_RELOCATABLE(SerializedSubShader);

enum SerializedPropertyType
{
    kSerializedPropertyColor = 0,
    kSerializedPropertyVector = 1,
    kSerializedPropertyFloat = 2,
    kSerializedPropertyRange = 3,
    kSerializedPropertyTexture = 4,
};

struct SerializedTextureProperty
{
    static constexpr uint64_t kMinimumSerializedSize = 8;
    core::string m_DefaultName{kMemShader};
    int32_t m_TexDim = 1;
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedTextureProperty");
};

struct SerializedProperty
{
    static constexpr uint64_t kMinimumSerializedSize = 44;
    core::string m_Name{kMemShader};
    core::string m_Description{kMemShader};
    dynamic_array<core::string> m_Attributes{kMemShader};
    int32_t m_Type = kSerializedPropertyColor;
    uint32_t m_Flags = 0;
    float m_DefValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    SerializedTextureProperty m_DefTexture;
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedProperty");
};
SERIALIZED_SHADER_RELOCATABLE(SerializedProperty);

struct SerializedProperties
{
    static constexpr uint64_t kMinimumSerializedSize = 4;
    dynamic_array<SerializedProperty> m_Props{kMemShader};
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedProperties");
};

struct SerializedShaderDependency
{
    static constexpr uint64_t kMinimumSerializedSize = 8;
    core::string from{kMemShader};
    core::string to{kMemShader};
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedShaderDependency");
};
SERIALIZED_SHADER_RELOCATABLE(SerializedShaderDependency);

struct SerializedShader
{
    static constexpr uint64_t kMinimumSerializedSize = 28;
    SerializedProperties m_PropInfo;
    dynamic_array<SerializedSubShader> m_SubShaders{kMemShader};
    core::string m_Name{kMemShader};
    core::string m_CustomEditorName{kMemShader};
    core::string m_FallbackName{kMemShader};
    dynamic_array<SerializedShaderDependency> m_Dependencies{kMemShader};
    bool m_DisableNoSubshadersMessage = false;

    // After reading: every pass's name table gives the records back their
    // texts and the sub-programs their keyword sets.
    void AfterRead(ShaderKeywordSpace& space);
    // Before writing: every pass's name table is rebuilt from the texts and
    // keywords of its programs.
    void BeforeWrite(const ShaderKeywordSpace& space);
    DECLARE_SERIALIZED_SHADER_RECORD("SerializedShader");
};

// The texts of a keyword set, global and local apart, each sorted byte-wise.
// A bit neither map names is reported and left out.
void SplitKeywordSetToNames(const ShaderKeywordSpace& space, const ShaderKeywordSet& set, dynamic_array<core::string>& globalNames,
                            dynamic_array<core::string>& localNames);

#undef SERIALIZED_SHADER_RELOCATABLE
