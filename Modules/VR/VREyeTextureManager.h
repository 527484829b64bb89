#pragma once
// The render textures the cameras render the two eyes into while a VR device
// is active. Device sets (one per image of the device's swap chain) may be
// backed by surfaces the device supplies; when the engine cannot render
// straight into them (a render scale on a device that keeps its native size,
// a stereo mode the device does not take, or a device that forbids it) the
// cameras render into one intermediate set, copied into the device set every
// frame. Main thread only.
#include <cstdint>
#include "Modules/VR/VRDistortion.h"
#include "Modules/VR/VRPluginDevice.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/RenderTextureDesc.h"

class RenderTexture;
struct RenderSurfaceBase;
struct Rectf;
struct Vector2f;

// The source region (normalised, a slice of an array source) drawn into the
// destination region of the destination (null: the screen) with the built-in
// copy material, both regions taken as they are.
void BlitEyeRegion(RenderTexture* source, const Rectf& sourceRect, int32_t sourceSlice, bool arraySource, RenderTexture* destination,
                   const Rectf& destinationRect, int32_t destinationSlice);
// A source and a destination rectangle (normalised) of equal aspect in
// texels, centred where they were: mode 1 shrinks the destination, any other
// mode crops the source.
void ComputeFitRects(const Vector2f& sourceSize, const Rectf& sourceRect, const Vector2f& destinationSize, const Rectf& destinationRect,
                     int32_t mode, Rectf& sourceOut, Rectf& destinationOut);

// Stereo modes, also used as masks: one texture per eye, one twice as wide
// (left eye on the left), one two-slice array (slice 0 left).
enum VRStereoModeBits : int32_t
{
    kVRStereoMultiPass = 1,
    kVRStereoDoubleWide = 2,
    kVRStereoTextureArray = 4,
};

// Bits of the settings' flags.
enum VREyeTextureFlags : uint32_t
{
    kVREyeTextureNoDirectRendering = 1u << 0,
    kVREyeTextureLinear = 1u << 2,
    kVREyeTextureNativeSize = 1u << 3,
};

struct VREyeTextureSet
{
    RenderTexture* textures[2] = {};
    // Native surfaces the device attached: colour, then depth, per eye.
    const RenderSurfaceBase* nativeColor[2] = {};
    const RenderSurfaceBase* nativeDepth[2] = {};
    int32_t mode = 0;

    // The texture of an eye in the given mode: the first in single-texture modes.
    RenderTexture* ForEye(int32_t eye, int32_t stereoMode) const
    {
        return textures[(stereoMode & (kVRStereoDoubleWide | kVRStereoTextureArray)) != 0 || eye != 1 ? 0 : 1];
    }
};

class VREyeTextureManager
{
public:
    VREyeTextureManager();
    ~VREyeTextureManager();
    VREyeTextureManager(const VREyeTextureManager&) = delete;
    VREyeTextureManager& operator=(const VREyeTextureManager&) = delete;

    // Anti-aliasing below 2 is stored as 1.
    void SetRenderingOptions(int32_t requestedMode, bool sRGB, int32_t antiAliasing);
    void SetTextureSettings(const VREyeTextureDescription& settings) { m_Settings = settings; }

    bool CreateEyeTextures(bool deviceDepth, bool shareDepth, float renderScale);
    // Whether any texture existed. The set list keeps its length.
    bool DestroyEyeTextures();
    void SelectFrame(uint32_t frameIndex);

    RenderTexture* GetCurrentEyeTexture(int32_t eye) const;
    int32_t GetCurrentStereoMode() const { return m_CurrentRenderSet ? m_CurrentRenderSet->mode : 0; }
    RenderTexture* GetCurrentDeviceEyeTexture(int32_t eye) const;
    int32_t ResolveStereoMode() const;

    // The intermediate set into this frame's device set (nothing while the
    // cameras render straight into it); the native plug-ins are told first.
    void CopyToDeviceTextures(bool copyDepth);
    // Multisampled eye targets resolved, or plain ones copied, into the current set.
    void ResolveIntoEyeTextures(RenderTexture* left, RenderTexture* right);
    // The eye targets' depth into the current set (an array target's two slices into its first texture).
    void CopyIntoEyeTextures(RenderTexture* left, RenderTexture* right);
    void ClearAllEyeTextures(uint32_t clearFlags);
    // The current set's eyes into the destination (null: the screen), as
    // PlanMirrorView lays them out; the lens distortion of mode 5 clears the
    // destination first.
    void RenderMirrorView(const VRPluginDevice& device, int32_t mirrorMode, bool fitWholeEye, const Rectf& leftViewport,
                          const Rectf& rightViewport, RenderTexture* destination);
    // The record's own mirror mode and fit, to the screen.
    void RenderDefaultMirrorView(const VRPluginDevice& device, const Rectf& leftViewport, const Rectf& rightViewport);
    const VRDistortionResources& GetDistortionResources() const { return m_Distortion; }

    // A non-positive width or height takes the scaled size (twice the eye width).
    RenderTextureDesc GetEyeTextureDesc(int32_t width = 0, int32_t height = 0) const;
    RenderTextureDesc GetRenderTextureDesc() const;

    // A native surface of one of the device sets' textures, kept per eye by
    // kind; the eye, the set and whether the device forbids direct rendering.
    bool AttachNativeTexture(const RenderSurfaceBase* record, int32_t* eye, int32_t* setIndex, bool* noDirect);
    bool FindAttachedNativeTexture(const RenderSurfaceBase* record, int32_t* eye, int32_t* setIndex) const;

    // Depth buffer bits of the settings' depth key; an unknown key logs and takes 24 bits.
    uint32_t GetDepthBufferFormat() const;

    const VREyeTextureDescription& GetSettings() const { return m_Settings; }
    float GetRenderScale() const { return m_RenderScale; }
    int32_t GetAntiAliasing() const { return m_AntiAliasing; }
    int32_t GetRequestedMode() const { return m_RequestedMode; }
    bool UsesIntermediate() const { return m_UseIntermediate; }
    const dynamic_array<VREyeTextureSet>& GetDeviceSets() const { return m_DeviceSets; }
    const VREyeTextureSet& GetIntermediateSet() const { return m_IntermediateSet; }

private:
    bool CanRenderDirectly() const;
    bool CreateDeviceSets(int32_t modes, int32_t antiAliasing, bool deviceDepth, bool shareDepth);
    bool CreateSet(VREyeTextureSet& set, int32_t modes, bool device, int32_t index, int32_t antiAliasing, bool sRGB, bool deviceDepth,
                   bool shareDepth);
    bool CreateEyeTexture(VREyeTextureSet& set, int32_t slot, int32_t eye, const char* name, int32_t width, int32_t height, int32_t xrUsage,
                          bool array, bool device, int32_t antiAliasing, bool sRGB, bool deviceDepth, bool shareDepth);
    RenderTextureDesc BaseDesc(int32_t width, int32_t height, uint32_t flagWord) const;
    int32_t Scaled(uint32_t side) const;

    dynamic_array<VREyeTextureSet> m_DeviceSets;
    VREyeTextureSet m_IntermediateSet;
    const VREyeTextureSet* m_CurrentRenderSet = nullptr;
    const VREyeTextureSet* m_CurrentDeviceSet = nullptr;
    int32_t m_RequestedMode = 0;
    VREyeTextureDescription m_Settings = {};
    RenderSurfaceBase* m_NativeColor[2] = {};
    RenderSurfaceBase* m_NativeDepth[2] = {};
    float m_RenderScale = 1.0f;
    int32_t m_AntiAliasing = 1;
    bool m_UseIntermediate = false;
    bool m_SRGB = false;
    VRDistortionResources m_Distortion;
};
