#pragma once
// The OpenGL ES device's GPU program: one GLSL text holding every stage of a
// pass, adapted to the driver by fixed text edits, compiled and linked into
// one GL program with the engine's vertex attributes at fixed locations,
// reflected into parameters and a uniform cache. A text that sizes its
// instancing arrays gets one linked variant per array size, made on demand.
// GL objects are made and deleted on the device's thread only.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GlslSourceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramParamsGLES.h"
#include "Runtime/GfxDevice/opengles/StoredParameterMapGLES.h"
#include "Runtime/GfxDevice/opengles/UniformCacheGLES.h"

class ApiGLES;
class GfxDeviceGLES;

// The program type of a complete GLSL program.
constexpr int32_t kGlslProgramType = 6;

// One linked GL program of a GLSL program.
struct GlslProgramVariant
{
    GlslProgramVariant();

    // Its key: 0 for the first variant, which the text's own size serves.
    int32_t instancingArraySize = 0;
    uint32_t program = 0;
    // The device's parameter stamp when values were last uploaded into it.
    uint32_t lastUploadStamp = 0;
    // One location per plain value of the program's parameters.
    dynamic_array<int32_t> uniformLocations{kMemGfxDevice};
    // The six built-in instance matrices: their location, or their byte
    // offset in the device constant buffer given beside (-1 a plain uniform).
    int32_t builtinLocations[GpuProgramParameters::kBuiltinMatrixSlotCount];
    int32_t builtinBuffers[GpuProgramParameters::kBuiltinMatrixSlotCount];
};
template <>
struct IsTriviallyRelocatable<GlslProgramVariant> : std::true_type
{
};

class GlslGpuProgramGLES : public GpuProgram
{
public:
    // Builds the program completely; `args` receives a copy of its parameters
    // and its vertex channels. An empty text gives an empty, supported program.
    GlslGpuProgramGLES(GfxDeviceGLES& device, const char* source, GpuProgramCreateArgs& args);
    ~GlslGpuProgramGLES() override;
    // Deletes every variant's GL program (before destruction, on the device's thread).
    void DeleteVariants(ApiGLES& api);

    // Makes the variant of the size current, linking it when missing: true
    // when the current variant changed or was made.
    bool SelectVariant(GfxDeviceGLES& device, int32_t instancingArraySize);
    // The GL debug label of every variant (kept for later variants).
    void SetName(ApiGLES& api, const char* name);
    GlslProgramVariant& GetCurrentVariant() { return m_Variants[m_CurrentVariant & kVariantIndexMask]; }
    int32_t GetVariantCount() const { return static_cast<int32_t>(m_Variants.size()); }
    bool HasVariants() const { return !m_Variants.empty(); }
    // The current variant must be made current again before the next draw.
    void RequestBind() { m_CurrentVariant |= kBindPendingBit; }
    bool IsBindPending() const { return (m_CurrentVariant & kBindPendingBit) != 0; }
    void ClearBindPending() { m_CurrentVariant &= kVariantIndexMask; }

    bool HasStage(GlslStageGLES stage) const { return m_StagePresent[stage]; }
    bool HasTessellation() const { return m_StagePresent[kGlslStageHull] || m_StagePresent[kGlslStageDomain]; }
    // The engine's topology the geometry stage reads (-1 without one).
    int32_t GetGeometryInputTopology() const { return m_GeometryInput; }
    int32_t GetPatchVertexCount() const { return m_PatchVertices; }
    uint32_t GetClipDistanceMask() const { return m_ClipDistanceMask; }
    const char* GetShaderName() const { return m_ShaderName.c_str(); }
    // The attribute each vertex channel is read from (-1 not read).
    const int32_t* GetChannelAttributes() const { return m_ChannelAttributes; }

    const GpuProgramParameters& GetParameters() const { return m_Parameters; }
    UniformCacheGLES& GetUniformCache() { return m_UniformCache; }
    // The device constant buffer of each of the parameters' constant buffers.
    int32_t GetDeviceConstantBuffer(size_t index) const { return index < m_DeviceBuffers.size() ? m_DeviceBuffers[index] : -1; }
    // How a stream written from the stored parameters maps onto the program's own.
    const StoredParameterMapGLES& MapStored(const GpuProgramParameters& stored);

private:
    static constexpr uint32_t kBindPendingBit = 0x80000000u;
    static constexpr uint32_t kVariantIndexMask = 0x7FFFFFFFu;

    bool Build(GfxDeviceGLES& device, const char* source, GpuProgramCreateArgs& args);
    // Fills a later variant from the uniform indices of the first.
    void ResolveVariantUniforms(GfxDeviceGLES& device, GlslProgramVariant& variant);

    dynamic_array<GlslProgramVariant> m_Variants{kMemGfxDevice};
    uint32_t m_CurrentVariant = 0;
    // Unpatched stage texts and the macro positions in them, kept only for
    // texts that size instancing arrays.
    core::string m_StageTexts[kGlslStageCount];
    dynamic_array<uint32_t> m_MacroPositions[kGlslStageCount];
    bool m_KeepsStageTexts = false;
    core::string m_DebugName{kMemGfxDevice};
    core::string m_ShaderName{kMemGfxDevice};
    GLESVariantUniformIndices* m_VariantIndices = nullptr;
    bool m_WarnedNoVariants = false;
    bool m_StagePresent[kGlslStageCount] = {};
    int32_t m_GeometryInput = -1;
    int32_t m_PatchVertices = 0;
    uint32_t m_ClipDistanceMask = 0;
    int32_t m_ChannelAttributes[kGpuProgramChannelCount];
    GpuProgramParameters m_Parameters;
    UniformCacheGLES m_UniformCache;
    dynamic_array<int32_t> m_DeviceBuffers{kMemGfxDevice};
    StoredParameterMapGLES m_StoredMap;
};

// The stages linked into one program: 0 linked, 1 a stage did not compile,
// 2 the link failed, 3 a stage cannot run here. The vertex attributes are
// bound from the vertex text; `channelMask` and `channelToAttribute` receive
// what was bound unless the context has too few attributes. Exposed for the
// tests of the text edits and the retry.
enum GlslLinkResultGLES : int32_t
{
    kGlslLinked = 0,
    kGlslCompileFailed = 1,
    kGlslLinkFailed = 2,
    kGlslStageUnsupported = 3,
};
GlslLinkResultGLES LinkGlslStages(GfxDeviceGLES& device, const core::string (&stages)[kGlslStageCount], bool highPrecisionFallback,
                                  uint32_t& program, uint32_t& channelMask, int32_t (&channelToAttribute)[kGpuProgramChannelCount]);
