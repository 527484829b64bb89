#pragma once
// The null solver's solution space: one system's output size, the GPU
// textures its two outputs go to (attached only when the texture's updater
// takes the format the solver writes), and the last solution until it is
// handed out; a solution equal to the one handed out last is new output
// no more.
#include <atomic>
#include "Platform/GI/GIInterfaces.h"

class GINullSolutionSpace : public GISolutionSpace
{
public:
    // Logs "SetGpuTexture: incompatible texture format" for a texture whose
    // updater refuses its output's format, and leaves that output unattached.
    GINullSolutionSpace(int32_t width, int32_t height, int32_t irradianceOutputFormat, GIGpuTexture* irradiance,
                        GIGpuTexture* directionality);

    bool HasNewOutput() const override { return m_HasNewOutput; }
    void HandOutput() override;
    bool IsOutputValid(GIOutputKind kind) const override;
    void TakeSolution(const float irradiance[3]) override;

    // The format the solver writes into output kind's destination.
    int32_t GetOutputTextureFormat(GIOutputKind kind) const;
    bool IsAttached(GIOutputKind kind) const { return m_Textures[kind] != nullptr; }

private:
    int32_t m_Width;
    int32_t m_Height;
    int32_t m_IrradianceOutputFormat;
    GIGpuTexture* m_Textures[kGIOutputKindCount] = {nullptr, nullptr};
    float m_Solution[3] = {0.0f, 0.0f, 0.0f};
    bool m_HasNewOutput = false;
    bool m_HasHandedOutput = false;
    // Written on the solver's thread, read by the main thread's readiness test.
    std::atomic<bool> m_Valid[kGIOutputKindCount] = {};
};
