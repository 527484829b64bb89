#pragma once
// The extra textured rectangles a VR device composites over the eyes. Each
// layer owns one to three render textures that callers render into in turn,
// and a pose the device receives with the current texture every frame.
// Registration is open from the device's Update to its next BeginFrame.
// Main thread only.
#include <cstdint>
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class RenderTexture;
struct VRPluginDevice;
struct XRCompositorLayerRegistration;
struct XRCompositorLayerRequestEntry;
struct XRCompositorLayerUpdate;

// What the device's submission entry point receives per layer.
struct XRCompositorLayerSubmission
{
    void* nativeTexture;
    float position[3];
    float scale[3];
    float rotation[4];
    int32_t kind;
    uint8_t flag;
    uint8_t padding[3];
};
static_assert(sizeof(XRCompositorLayerSubmission) == 56, "layer submissions are plug-in ABI");

// Plain data so that the manager's array can hold it: the manager releases
// the textures before a layer goes.
class XRCompositorLayer
{
public:
    static constexpr int32_t kMaxTextures = 3;

    // Keeps the textures and pose when nothing changed; else new textures
    // named "XRLayer_idx<layer>_buf<i>" and the default pose. False (and no
    // textures) when one cannot be made.
    bool Configure(const XRCompositorLayerRequestEntry& entry, int32_t colorFormat, int32_t textureCount, int32_t layerIndex);
    // The next texture in turn; null with an error when there is none.
    RenderTexture* NextTexture();
    void Update(const XRCompositorLayerUpdate& request, int32_t layerIndex);
    void ReleaseTextures();
    // Textures released and every field back to its default.
    void ResetToDefaults();
    void FillSubmission(XRCompositorLayerSubmission& out) const;

    int32_t GetTextureCount() const { return m_TextureCount; }
    // Null for an index outside the textures or a texture destroyed elsewhere.
    RenderTexture* GetTexture(int32_t index) const;
    int32_t GetCurrentTexture() const { return m_CurrentTexture; }
    const Vector3f& GetPosition() const { return m_Position; }
    int32_t GetKind() const { return m_Kind; }

private:
    void ResetPose();

    int32_t m_TextureCount = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Samples = 0;
    int32_t m_ColorFormat = 0;
    // Instance ids: a texture destroyed behind the layer's back is seen as missing.
    int32_t m_Textures[kMaxTextures] = {};
    int32_t m_CurrentTexture = 0;
    int32_t m_Kind = 1;
    Vector3f m_Position = Vector3f(0, 0, -1.5f);
    Vector3f m_Scale = Vector3f(1, 1, 1);
    Quaternionf m_Rotation = Quaternionf(0, 0, 0, 1);
    uint8_t m_Flag = 0;
};

class XRCompositorLayerManager
{
public:
    static constexpr int32_t kDefaultColorFormat = 8;

    XRCompositorLayerManager();
    ~XRCompositorLayerManager();
    XRCompositorLayerManager(const XRCompositorLayerManager&) = delete;
    XRCompositorLayerManager& operator=(const XRCompositorLayerManager&) = delete;

    void Reset();
    void Configure(int32_t maxLayers, int32_t texturesPerLayer);
    // (layers supported, the first colour format offered).
    void GetLimits(int32_t* out) const;
    bool Register(const XRCompositorLayerRegistration& request, int32_t count, const VRPluginDevice& plugin);
    void UpdateLayer(int32_t index, const XRCompositorLayerUpdate& request);
    RenderTexture* GetLayerTexture(int32_t index);
    // Hands the registered layers to the plug-in's submission entry point.
    void Submit(const VRPluginDevice& plugin);

    bool IsRegistrationOpen() const { return m_RegistrationOpen; }
    void SetRegistrationOpen(bool open) { m_RegistrationOpen = open; }
    int32_t GetRegisteredCount() const { return m_RegisteredCount; }
    int32_t GetTexturesPerLayer() const { return m_TexturesPerLayer; }
    int32_t GetLayerCount() const { return static_cast<int32_t>(m_Layers.size()); }
    const XRCompositorLayer& GetLayer(int32_t index) const { return m_Layers[index]; }

private:
    void ReleaseAllTextures();

    dynamic_array<XRCompositorLayer> m_Layers;
    dynamic_array<XRCompositorLayerSubmission> m_Submissions;
    int32_t m_MaxLayers = 0;
    int32_t m_TexturesPerLayer = 1;
    int32_t m_RegisteredCount = 0;
    dynamic_array<int32_t> m_ColorFormats;
    bool m_RegistrationOpen = false;
};
