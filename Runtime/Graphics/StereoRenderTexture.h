#pragma once
// An intermediate render target for mono, shared-stereo or per-eye stereo
// rendering: borrows one or two temporary textures of a description from
// the pool and hands out the texture of each eye. Owned by value; main
// thread only.
#include <cstdint>

class RenderTexture;
struct RenderTextureDesc;

class StereoRenderTexture
{
public:
    StereoRenderTexture() = default;
    // Gives borrowed textures back silently.
    ~StereoRenderTexture();
    StereoRenderTexture(const StereoRenderTexture&) = delete;
    StereoRenderTexture& operator=(const StereoRenderTexture&) = delete;

    // A second texture for xrUsage 1, and for 3 when a VR device cannot
    // share one between the eyes. Logs and keeps its textures when allocated.
    void Allocate(const RenderTextureDesc& desc);
    // Logs when nothing is allocated.
    void Release();
    bool IsEmpty() const { return m_EyeTexture0 == nullptr; }
    bool IsAllocated() const { return m_Allocated; }
    RenderTexture* GetEyeTexture(int32_t eye) const { return m_EyeTexture1 && eye == 1 ? m_EyeTexture1 : m_EyeTexture0; }

private:
    void ReturnTextures();

    RenderTexture* m_EyeTexture0 = nullptr;
    RenderTexture* m_EyeTexture1 = nullptr;
    bool m_Allocated = false;
};
