#pragma once
// The viewer device's render-thread side: the runtime's swap chain, its
// frames and buffer viewports, driven by the graphics device's VR events and
// the eye framebuffer requests. The main thread hands its frame settings over
// and reads back what the render thread learnt (render size, framebuffer
// index, fields of view); both go through one small lock, as the two threads
// run the sides concurrently when rendering is threaded. The runtime objects
// go with the context: nothing is destroyed on the way out.
#include <cstdint>
#include <mutex>
#include "Modules/VR/Cardboard/VRDaydream.h"

struct VREyeSurfaceDescription;

// What the main thread hands the render thread at each frame start.
struct GvrRenderSettings
{
    const GvrFunctionTable* table = nullptr;
    void* context = nullptr;
    bool daydream = false;
    int32_t antiAliasing = -1;
    bool use32BitDisplayBuffer = true;
    float viewportScale = 1.0f;
    bool viewportScaleChanged = false;
    bool stereoPath = false;
    GvrMatrix headPose = {};
    bool videoLayer = false;
    bool xrDisplay = false;
};

// What the render thread hands back.
struct GvrRenderResults
{
    GvrRect eyeFov[2] = {};
    bool eyeFovKnown = false;   // the render thread has read the viewports
    uint32_t width = 0;         // 0 until the render thread knows the size
    uint32_t height = 0;
    int32_t framebufferIndex = 0;
    bool sizeChanged = false;
    bool multiview = false;
};

class DaydreamSwapChain
{
public:
    static constexpr int32_t kRememberedFramebuffers = 3;

    // Main thread.
    void HandOver(const GvrRenderSettings& settings);
    // The latest results; the size-changed mark is taken with them.
    GvrRenderResults TakeResults();

    // Render thread: the graphics device's VR events, with the native-rendering brackets.
    void OnRenderThreadEvent(int32_t event, uint64_t argument, const void* nativeTable);
    // The framebuffer of the eye's buffer in the held frame; its colour texture to *outNativeTexture.
    uint64_t GetEyeFramebuffer(uint32_t eye, uint32_t textureIndex, const VREyeSurfaceDescription* surface, uint64_t* outNativeTexture);

    // Tests.
    bool HasSwapChainForTests() const { return m_SwapChain != nullptr; }
    bool HoldsFrameForTests() const { return m_Frame != nullptr; }

private:
    void TakeSettings();
    void Publish();
    bool IsGLES() const;
    void RefreshRenderSize();
    void EnsureViewports();
    void UpdateEyeFieldsOfView();
    void ApplyViewportScale();
    void CreateSwapChain(int32_t samples);
    void DestroySwapChain();
    void SubmitFrame();
    void AcquireFrame();

    template <class Function>
    Function Entry(size_t offset) const
    {
        return m_Settings.table && m_Settings.table->loaded ? m_Settings.table->Get<Function>(offset) : nullptr;
    }

    std::mutex m_HandOverLock;
    GvrRenderSettings m_Pending;
    GvrRenderResults m_Shared;

    // Render thread only.
    GvrRenderSettings m_Settings;
    GvrRenderResults m_Results;
    uint64_t m_LastSize = 0;
    int32_t m_Samples = 0;
    void* m_SwapChain = nullptr;
    void* m_Frame = nullptr;
    void* m_ViewportList = nullptr;
    void* m_Viewports[2] = {};
    uint32_t m_FramebufferIds[kRememberedFramebuffers] = {};
    bool m_GLInitialised = false;
    bool m_Paused = false;
};
