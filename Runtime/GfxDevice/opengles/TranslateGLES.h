#pragma once
// The tables that turn engine enumerations into GL values: graphics formats,
// texture targets, sampler types, vertex formats, comparisons, debug-label
// object kinds and framebuffer targets. Several rows depend on the context
// level and the capabilities, so the tables are filled once the capabilities
// are known.
#include <cstdint>

struct GraphicsCapsGLES;
struct GLESVertexFormatTranslation;

// Flag bit 0: storage is allocated (immutably) before the upload.
constexpr uint32_t kGLESFormatImmutable = 0x1;

struct GLESFormatTranslation
{
    uint32_t internalFormat = 0;
    uint32_t externalFormat = 0;
    uint32_t type = 0;
    uint32_t flags = 0;
};

class TranslateGLES
{
public:
    static constexpr int32_t kFormatCount = 151;
    static constexpr int32_t kLabelKinds = 11;

    // Fills the format, sampler, vertex, label and framebuffer tables for the level.
    void Init(const GraphicsCapsGLES& caps, int32_t level, GLESVertexFormatTranslation* vertexFormats);

    // Zeros for formats past the table.
    const GLESFormatTranslation& GetFormat(uint32_t format) const;
    // By texture dimension (2 2D ... 7 buffer); a face 0-5 of a cube gives the face's target.
    static uint32_t GetTextureTarget(int32_t dimension, int32_t face = -1);
    // 2 for 2D multisample, 5 for its array, else the dimension whose target
    // or sampler type it is; -1 when none.
    int32_t GetTextureDimensionFromGLTarget(uint32_t targetOrSamplerType) const;
    // 0 disabled, 1 never ... 8 always.
    static uint32_t GetCompareFunction(int32_t compare);
    // Kinds as ApiGLES::SetObjectLabel numbers them; 0 for unknown kinds.
    uint32_t GetObjectLabelType(int32_t kind) const;
    uint32_t GetDrawFramebufferTarget() const { return m_FramebufferTargets[0]; }
    uint32_t GetReadFramebufferTarget() const { return m_FramebufferTargets[1]; }

private:
    void BuildFormatTable(const GraphicsCapsGLES& caps, int32_t level);
    void BuildSamplerTypeMap();

    struct SamplerType
    {
        uint32_t type;
        int32_t dimension;
    };
    static constexpr int32_t kSamplerTypeCount = 24;

    GLESFormatTranslation m_Formats[kFormatCount];
    SamplerType m_SamplerTypes[kSamplerTypeCount] = {};
    int32_t m_SamplerTypeCount = 0;
    uint32_t m_LabelTypes[kLabelKinds] = {};
    uint32_t m_FramebufferTargets[2] = {};
};
