#pragma once
// The scene-bound lightmap settings (manager slot 22): the baked lightmaps of
// the loaded scenes, the light probes, the lightmap mode, the GI switches and
// the realtime GI scene mapping. What render jobs read sits in a shared,
// reference-counted block that every change copies first when anyone else
// holds it, so a holder keeps what it saw until it lets go. Scenes loaded
// additively append their lightmaps; unloading one removes them again.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/SharedLightmapSettingsData.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/dynamic_array.h"

class Texture2D;
class LightProbes;

// One baked lightmap, stored as "LightmapData".
struct LightmapData
{
    static constexpr int32_t kVersion = 2;
    static const char* GetTypeString() { return "LightmapData"; }
    PPtr<Texture2D> m_Lightmap;
    PPtr<Texture2D> m_DirLightmap;
    PPtr<Texture2D> m_ShadowMask;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class LightmapSettings : public LevelGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 157;
    static constexpr int32_t kVersion = 11;
    // 65534 and 65535 are the renderers' "no lightmap" markers.
    static constexpr int32_t kMaxLightmaps = 65533;

    LightmapSettings(MemLabelId label, ObjectCreationMode mode);
    ~LightmapSettings() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    // Rebuilds the texture ids the render jobs read.
    void AwakeFromLoad(int32_t awakeMode) override;
    void Reset() override;
    DECLARE_OBJECT_TRANSFER();

    // The block in force, without a reference; AcquireSharedData adds one
    // that the caller releases.
    const SharedLightmapSettingsData& GetSharedData() const { return *m_Shared; }
    SharedLightmapSettingsData* AcquireSharedData() const;
    // The block made this object's alone first (copied when anyone else
    // holds it; the copy replaces it as the current block when it was).
    SharedLightmapSettingsData& GetSharedDataForChange() { return MakeUnique(); }
    // Makes the block the one render jobs take (the settings are the active ones).
    void InstallAsCurrent() { SetCurrentLightmapSettingsData(m_Shared); }

    const dynamic_array<LightmapData>& GetLightmaps() const { return m_Lightmaps; }
    void SetLightmaps(const dynamic_array<LightmapData>& lightmaps);
    const dynamic_array<LightmapSceneRange>& GetLightmapRanges() const { return m_LightmapRanges; }
    const LightmapSceneMapping& GetSceneMapping() const { return m_Shared->m_SceneMapping; }
    LightmapSceneMapping& GetSceneMappingForChange() { return MakeUnique().m_SceneMapping; }
    const GISettings& GetGISettings() const { return m_Shared->m_GISettings; }
    GISettings& GetGISettingsForChange() { return MakeUnique().m_GISettings; }
    // 0 "Non-Directional", 1 "Directional".
    int32_t GetLightmapsMode() const { return m_Shared->directionalMode; }
    void SetLightmapsMode(int32_t mode) { MakeUnique().directionalMode = mode; }
    bool GetUseShadowmask() const { return m_UseShadowmask; }

    LightProbes* GetLightProbes() const;
    void SetLightProbes(LightProbes* probes);
    int32_t GetLightProbesInstanceID() const { return m_LightProbes.GetInstanceID(); }

    // Appends a scene's lightmaps with its range; refused with an error (and
    // nothing changed) when the list would pass kMaxLightmaps.
    bool AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps);
    // One range, the scene's, over every lightmap (none without lightmaps).
    void SetSingleLightmapRange(int32_t sceneHandle);
    // Removes the scene's lightmaps and range: the shift of the baked indices
    // of later scenes, kNothingMoves when the scene had none or was last.
    LightmapIndexShift RemoveLightmapsForScene(int32_t sceneHandle);
    // The light probes, lightmaps, ranges and mapping of another settings
    // object (not its mode, GI settings or shadow-mask switch).
    void CopyFrom(const LightmapSettings& other);

    // The HDR decode values of the first lightmap's format (kind 0 without one),
    // and those of the realtime lightmaps.
    void GetLightmapDecodeValues(float out[4]) const;
    static void GetRealtimeLightmapDecodeValues(float out[4]);

private:
    SharedLightmapSettingsData& MakeUnique();
    void RebuildLightmapTextures();
    // After every transfer: the legacy mode 2 becomes 1 with baked lightmaps on, realtime off.
    void UpgradeLegacyMode();
    template <class TransferFunction>
    void TransferOlderFields(TransferFunction& transfer);

    SharedLightmapSettingsData* m_Shared = nullptr;
    PPtr<LightProbes> m_LightProbes;
    dynamic_array<LightmapData> m_Lightmaps;
    dynamic_array<LightmapSceneRange> m_LightmapRanges;
    bool m_UseShadowmask = true;
};

// The manager in slot 22; null when none is loaded.
LightmapSettings* GetLightmapSettings();
