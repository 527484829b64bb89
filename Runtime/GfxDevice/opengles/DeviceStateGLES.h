#pragma once
// What the OpenGL ES device last set, above the call layer's GL caches:
// textures and sampler states per unit, the program, the vertex streams and
// the attributes bound from a vertex declaration.
#include <cstdint>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

class VertexDeclarationGLES;

constexpr int32_t kGLESSamplerCacheSize = 512;
constexpr int32_t kGLESVertexStreams = 16;

// Sampler-state code: bits 0-1 filter (point, bilinear, trilinear), bits
// 2-3 wrap U, 4-5 wrap V, 6-7 wrap W.
inline uint32_t MakeGLESSamplerCode(int32_t filter, int32_t wrapU, int32_t wrapV, int32_t wrapW)
{
    return static_cast<uint32_t>(filter | (wrapU << 2) | (wrapV << 4) | (wrapW << 6));
}

// A blend state translated to GL once, when the device makes it.
struct GLESBlendState
{
    BlendStateDesc desc;
    struct Target
    {
        uint16_t srcColor = 0, dstColor = 0, srcAlpha = 0, dstAlpha = 0;
        uint16_t colorOp = 0, alphaOp = 0;
    };
    Target targets[kBlendStateTargetCount];
    bool alphaToCoverage = false;
};

// Through the blend-factor and blend-operation tables.
GLESBlendState TranslateBlendState(const BlendStateDesc& desc);

struct VertexStreamGLES
{
    uint32_t buffer = kGLESNoName;
    int32_t stride = 0;
    intptr_t offset = -1;
};

class DeviceStateGLES
{
public:
    explicit DeviceStateGLES(ApiGLES& api);
    ~DeviceStateGLES();
    DeviceStateGLES(const DeviceStateGLES&) = delete;
    DeviceStateGLES& operator=(const DeviceStateGLES&) = delete;

    // A unit past the context's units is reported and ignored.
    void SetTexture(uint32_t name, uint32_t target, int32_t unit, uint32_t samplerCode);
    void UnbindTexture(uint32_t name);
    void SetProgram(uint32_t program, bool hasTessellation, int32_t patchVertices, uint32_t clipDistanceMask);
    void Reset(uint32_t defaultFramebuffer = 0, uint32_t defaultVertexArray = 0);
    // Forgets the streams, then resets.
    void Invalidate(uint32_t defaultFramebuffer = 0, uint32_t defaultVertexArray = 0);
    // The declaration's channels as attributes from the 16 streams: channel c
    // on the attribute the program reads it from (channelToAttribute[c], -1
    // not read), or on attribute c without a table; attributes enabled before
    // and unused now are disabled.
    void BindVertexAttributes(const VertexDeclarationGLES& declaration, const VertexStreamGLES* streams,
                              const int32_t* channelToAttribute = nullptr);

    // The state objects in effect: the defaults after a reset, none after an invalidate.
    const GLESBlendState* GetBlendState() const { return m_BlendState; }
    const DepthStateDesc* GetDepthState() const { return m_DepthState; }
    const RasterStateDesc* GetRasterState() const { return m_RasterState; }

    uint32_t GetUnitTexture(int32_t unit) const { return m_Units[unit].name; }
    // Passed back to SetTexture, it keeps the unit's sampler.
    uint32_t GetUnitSamplerCode(int32_t unit) const { return m_Units[unit].samplerCode; }
    // A sampler bound past the cache: the unit's next SetTexture binds its own again.
    void ForgetUnitSampler(int32_t unit) { m_Units[unit].samplerCode = 0xFFFFFFFFu; }
    int32_t GetUnitsInUse() const { return m_UnitsInUse; }
    bool IsProgramChanged() const { return m_ProgramChanged; }
    VertexStreamGLES& Stream(int32_t index) { return m_Streams[index]; }

private:
    uint32_t SamplerFor(uint32_t code, uint32_t target);

    struct Unit
    {
        uint32_t name = kGLESNoName;
        uint32_t target = 0;
        uint32_t samplerCode = 0xFFFFFFFFu;
    };
    ApiGLES& m_Api;
    Unit m_Units[kGLESTextureUnits];
    int32_t m_ActiveUnit = -1;
    int32_t m_UnitsInUse = 0;
    uint32_t m_Samplers[kGLESSamplerCacheSize] = {};
    VertexStreamGLES m_Streams[kGLESVertexStreams];
    uint32_t m_BoundAttributes = 0;
    bool m_ProgramChanged = false;
    GLESBlendState m_DefaultBlend;
    DepthStateDesc m_DefaultDepth;
    RasterStateDesc m_DefaultRaster;
    const GLESBlendState* m_BlendState = nullptr;
    const DepthStateDesc* m_DepthState = nullptr;
    const RasterStateDesc* m_RasterState = nullptr;
};
