#pragma once
// The quality settings (manager slot 11): the project's list of quality
// levels and the index of the one in force. Readers across rendering take the
// current level and read its fields; applying a level pushes the few values
// that other services keep (texture filtering and quality, LOD bias and
// limit, texture streaming) through QualitySettingsServices.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

// One level, stored as "QualitySetting"; the member initialisers are the
// default record ("Very Low").
struct QualityLevel
{
    static constexpr int32_t kVersion = 2;
    static const char* GetTypeString() { return "QualitySetting"; }

    core::string name = "Very Low";
    // Lights rendered per pixel.
    int32_t pixelLightCount = 0;
    // 0 no shadows, 1 hard only, 2 hard and soft; resolution 0 (low) to 3;
    // 1 stable fit (a cull sphere), 0 close fit; 1, 2 or 4 cascades; the
    // distance they reach; how far shadow maps pull their near plane towards
    // the light; the split fractions of the two- and four-cascade modes.
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    float shadowCascade4Split[3] = {0.06666667f, 0.2f, 0.46666667f};
    // 0 shadow mask, 1 distance shadow mask.
    int32_t shadowmaskMode = 0;
    // The most bones a skinned vertex may use: 1, 2, 4, 255 unlimited.
    int32_t skinWeights = 1;
    // Top mip levels dropped (0..10) and the anisotropic mode (0 off, 1 per
    // texture, 2 forced on), both pushed to the textures.
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    // MSAA samples asked of the back buffer (0 none, 2, 4, 8).
    int32_t antiAliasing = 0;
    // Vertical blanks per presented frame (0..4).
    int32_t vSyncCount = 0;
    // Particles fade against the depth texture; the pass that needs soft
    // vegetation runs; realtime reflection probes refresh at all; billboards
    // face the camera position rather than its plane.
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    // Pushed to the LOD group manager: the bias (above 0.01) and the highest
    // level (0..7) LOD groups may use.
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    // Mip streaming: whether it runs, whether every scene camera counts, the
    // memory budget (MB) its textures share, the renderers refreshed per
    // frame, the most levels it may drop and the loads it keeps in flight.
    bool streamingMipmapsActive = false;
    bool streamingMipmapsAddAllCameras = true;
    float streamingMipmapsMemoryBudget = 512.0f;
    int32_t streamingMipmapsRenderersPerFrame = 512;
    int32_t streamingMipmapsMaxLevelReduction = 2;
    int32_t streamingMipmapsMaxFileIORequests = 1024;
    // The upload ring: time slice (ms), size (MB), kept between uploads.
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 16;
    bool asyncUploadPersistentBuffer = true;
    // Scales the target pixel density of the fixed-DPI resolution scaling.
    float resolutionScalingFixedDPIFactor = 1.0f;

    // Every value clamped or snapped into its range.
    void CheckConsistency();
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// Its name (a core::string) holds no pointer into the record itself.
template <>
struct IsTriviallyRelocatable<QualityLevel> : std::true_type
{
};

// The built-in levels "Very Low" .. "Ultra", in order.
constexpr int32_t kBuiltinQualityLevelCount = 6;
extern const char* const kBuiltinQualityLevelNames[kBuiltinQualityLevelCount];
void MakeBuiltinQualityLevels(dynamic_array<QualityLevel>& levels);

class QualitySettings : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 47;
    static constexpr int32_t kVersion = 5;

    QualitySettings(MemLabelId label, ObjectCreationMode mode);
    ~QualitySettings() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    // Reads the level preference over the stored index, then applies it.
    void AwakeFromLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    // The six built-in levels, "Ultra" current.
    void Reset() override;
    DECLARE_OBJECT_TRANSFER();

    int32_t GetCurrentIndex() const { return m_CurrentQuality; }
    int32_t GetLevelCount() const { return int32_t(m_Levels.size()); }
    // The level in force. Before any level exists (a manager made in code and
    // not yet loaded) the fallback level answers; the changing form then adds
    // it as the only level.
    const QualityLevel& GetCurrent() const;
    QualityLevel& GetCurrentForChange();
    const dynamic_array<QualityLevel>& GetLevels() const { return m_Levels; }
    dynamic_array<QualityLevel>& GetLevelsForChange() { return m_Levels; }
    void SetCurrentIndex(int32_t index) { m_CurrentQuality = index; }
    int32_t GetStrippedMaximumLODLevel() const { return m_StrippedMaximumLODLevel; }
    void SetStrippedMaximumLODLevel(int32_t level) { m_StrippedMaximumLODLevel = level; }
    // Stores max(0, distance) into the current level.
    void SetShadowDistance(float distance);

    // Pushes the current level into the services, in a fixed order: the
    // anisotropic mode, the texture quality (sprites rebuild after a reload),
    // the LOD bias and limit, texture streaming; with compareWithPrevious, a
    // change of anti-aliasing or vSync from levels[previousIndex]
    // re-requests the screen resolution and tells the VR device. Nothing
    // while the list is empty.
    void ApplySettings(int32_t previousIndex, bool compareWithPrevious);

private:
    template <class TransferFunction>
    void TransferOlderLevels(TransferFunction& transfer);

    dynamic_array<QualityLevel> m_Levels;
    int32_t m_CurrentQuality = 0;
    int32_t m_StrippedMaximumLODLevel = 0;
};

// The manager in slot 11; null when none is loaded.
QualitySettings* GetQualitySettings();
// What readers use while no level is loaded (no manager, or one made in code
// and not loaded): hard and soft shadows to 150 units in four cascades, soft
// particles and vegetation, realtime reflection probes, vSync 1.
const QualityLevel& GetFallbackQualityLevel();
