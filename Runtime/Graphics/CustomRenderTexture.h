#pragma once
// A render texture whose content a material makes: once at initialisation
// (from a colour, a texture or an initialisation material), then on update,
// on request or every update period, only inside its update zones when it has
// them, double-buffered when the shader reads the previous content.
// CustomRenderTextureManager renders them. This holds what the manager reads
// and the plainest form of the per-texture steps it calls (time update,
// change handling, double-buffer sync, draw target, textures used); the zone
// preparation, second-buffer keeping and dependency tracking that fill these
// fields are the steps' own and override them.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class Material;

struct CustomRenderTextureZone
{
    Vector3f center{0.5f, 0.5f, 0.5f};
    Vector3f size{1.0f, 1.0f, 1.0f};
    float rotation = 0.0f;
    // -1: the texture's default pass.
    int32_t pass = -1;
    bool needSwap = false;
};

// A run of zones drawn with one pass: {pass or -1, zone count, swap the
// double buffer before it}.
struct CustomRenderTextureZoneGroup
{
    int32_t pass = -1;
    int32_t zoneCount = 0;
    bool swapBefore = false;
};

class CustomRenderTexture : public RenderTexture
{
public:
    static constexpr int32_t kInitSourceTextureAndColor = 0;
    static constexpr int32_t kInitSourceMaterial = 1;
    static constexpr int32_t kZoneSpaceNormalized = 0;
    static constexpr int32_t kZoneSpacePixel = 1;
    // Initialisation mode 1 is never queued for initialisation; update mode 1
    // is never queued for update and follows the update period instead.
    static constexpr int32_t kModeRealtime = 1;

    CustomRenderTexture(MemLabelId label, ObjectCreationMode mode);

    // Leaves the manager's lists before the render texture goes.
    void CleanupBeforeDelete() override;

    // Adds the time to the time since the last update.
    virtual void UpdateTime(float deltaTime);
    // Records the materials' state and tells the textures that depend on this one.
    virtual void HandleChange() {}
    // Double-buffered with a second buffer: its content copied into this texture.
    virtual void SyncDoubleBuffer();
    // The second buffer when double-buffered, else the texture.
    virtual RenderTexture* GetDrawTarget();
    // The custom render textures this one's materials read.
    virtual const dynamic_array<CustomRenderTexture*>& GetUsedTextures() const { return m_UsedTextures; }

    PPtr<Material> m_Material;
    // The pass of zones whose pass is -1.
    int32_t m_ShaderPass = 0;
    int32_t m_InitSource = kInitSourceTextureAndColor;
    PPtr<Material> m_InitMaterial;
    ColorRGBAf m_InitColor{1.0f, 1.0f, 1.0f, 1.0f};
    PPtr<Texture> m_InitTexture;
    int32_t m_InitMode = 0;
    int32_t m_UpdateMode = 0;
    // Seconds.
    float m_UpdatePeriod = 0.0f;
    float m_TimeSinceLastUpdate = 0.0f;
    int32_t m_ZoneSpace = kZoneSpaceNormalized;
    dynamic_array<CustomRenderTextureZone> m_Zones;
    dynamic_array<CustomRenderTextureZoneGroup> m_ZoneGroups;
    // One entry per prepared zone, in group order.
    dynamic_array<Vector4f> m_ZoneCenters;
    dynamic_array<Vector4f> m_ZoneSizesAndRotations;
    dynamic_array<float> m_ZonePrimitiveIDs;
    // Bit n: cube face n.
    uint32_t m_CubeFaceMask = 0x3F;
    bool m_DoubleBuffered = false;
    PPtr<RenderTexture> m_SecondBuffer;
    int32_t m_UpdateCount = 0;

protected:
    dynamic_array<CustomRenderTexture*> m_UsedTextures;
};
