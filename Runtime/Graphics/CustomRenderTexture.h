#pragma once
// A render texture whose content a material makes: once at initialisation
// (from a colour, a texture or an initialisation material), then on update,
// on request or every update period, only inside its update zones when it has
// them, double-buffered when the shader reads the previous content.
// CustomRenderTextureManager renders them. This holds what the manager reads
// and the plainest form of the per-texture steps it calls (time update,
// change handling, double-buffer sync, draw target, textures used): the
// zone preparation, second-buffer keeping and dependency tracking that fill
// these fields.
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

    static constexpr int32_t kMaxZonesPerGroup = 16;

    // Adds the time to the time since the last update, creates the texture,
    // prepares the zones when they changed, keeps the second buffer in step
    // and handles a change of either material.
    virtual void UpdateTime(float deltaTime);
    // When the update material's state (or, initialising from a material,
    // that one's) differs from the last seen: both states are recorded, the
    // dependencies on other custom render textures found again and one
    // initialisation queued.
    virtual void HandleChange();
    // Double-buffered with a second buffer: its content copied into this texture.
    virtual void SyncDoubleBuffer();
    // The second buffer when double-buffered, else the texture.
    virtual RenderTexture* GetDrawTarget();
    // The custom render textures this one's materials read.
    virtual const dynamic_array<CustomRenderTexture*>& GetUsedTextures() const { return m_UsedTextures; }
    // Those whose materials read this one.
    const dynamic_array<CustomRenderTexture*>& GetUsingTextures() const { return m_UsingTextures; }
    // Instance ids of every custom render texture this one reads, directly
    // or through others, each once (uses that go round in a circle included).
    void CollectAllUsedTextureIDs(dynamic_array<int32_t>& ids) const;

    // The zones to update; they are prepared at the next update.
    void SetUpdateZones(const CustomRenderTextureZone* zones, size_t count);
    // The prepared zone arrays and groups from the zones (or one zone over the
    // whole texture without any), with their wrapped copies when wrapping.
    void PrepareUpdateZones();
    // Double-buffered: a second buffer like this texture, named "<name>_2",
    // made anew when this one's shape changed; else none.
    void KeepSecondBuffer();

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
    // Zones wrap round the texture's edges.
    bool m_WrapUpdateZones = false;
    bool m_ZonesDirty = true;
    bool m_DoubleBuffered = false;
    // Owned: released with the texture.
    PPtr<RenderTexture> m_SecondBuffer;
    int32_t m_UpdateCount = 0;
    // The material states last handled.
    uint32_t m_MaterialHash = 0;
    uint32_t m_InitMaterialHash = 0;

protected:
    // Both directions of every use between custom render textures.
    void AddUsedTexture(CustomRenderTexture& used);
    void ClearUsedTextures();

    dynamic_array<CustomRenderTexture*> m_UsedTextures;
    dynamic_array<CustomRenderTexture*> m_UsingTextures;

private:
    void AddPreparedZone(const Vector3f& center, const Vector3f& size, float rotation, int32_t pass, bool needSwap,
                         float primitiveID);
    void AddWrappedZoneCopies(const CustomRenderTextureZone& zone, float primitiveID);
    bool PassesMatch(int32_t a, int32_t b) const;
    bool HaveMaterialsChanged() const;
    void FindUsedTextures();
};
