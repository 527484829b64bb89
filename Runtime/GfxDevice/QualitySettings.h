#pragma once
// The quality settings (manager slot 11) with the one quality level this
// build carries: its asynchronous upload settings and the soft-vegetation
// switch. Applying a level's rendering settings goes through the graphics
// hooks until the rendering systems exist.
#include <cstdint>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"

struct QualityLevel
{
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;
    bool asyncUploadPersistentBuffer = true;
    bool softVegetation = true;
    // MSAA samples asked of the back buffer (0 or 1: none).
    int32_t antiAliasing = 0;
    // Scales the target pixel density of the fixed-DPI resolution scaling.
    float resolutionScalingFixedDPIFactor = 1.0f;
    // Vertical blanks per presented frame.
    int32_t vSyncCount = 1;
    // What camera rendering reads: particles fade against the depth
    // texture, billboards face the camera position rather than its plane;
    // shadows: 1 stable fit (a cull sphere), 0 close fit; the distance they
    // reach; 0 shadow mask, 1 distance shadow mask.
    bool softParticles = true;
    bool billboardsFaceCameraPosition = false;
    int32_t shadowProjection = 1;
    float shadowDistance = 150.0f;
    int32_t shadowmaskMode = 1;
    // 0 no shadows, 1 hard only, 2 hard and soft; resolution 0 (low) to 3;
    // 1, 2 or 4 cascades with the split fractions of the two- and
    // four-cascade modes; how far shadow maps pull their near plane towards
    // the light.
    int32_t shadows = 2;
    int32_t shadowResolution = 2;
    int32_t shadowCascades = 4;
    float shadowCascade2Split = 1.0f / 3.0f;
    float shadowCascade4Split[3] = {0.06666667f, 0.2f, 0.46666667f};
    float shadowNearPlaneOffset = 3.0f;
    // The most bones a skinned vertex may use: 1, 2, 4 (3 reads as 4), more unlimited.
    int32_t skinWeights = 4;
    // Whether realtime reflection probes refresh at all.
    bool realtimeReflectionProbes = true;
    // Mip streaming: whether it runs, whether every scene camera counts, the
    // memory budget (MB) its textures share, the renderers refreshed per
    // frame, the most levels it may drop and the loads it keeps in flight.
    bool streamingMipmapsActive = false;
    bool streamingMipmapsAddAllCameras = true;
    float streamingMipmapsMemoryBudget = 512.0f;
    int32_t streamingMipmapsRenderersPerFrame = 512;
    int32_t streamingMipmapsMaxLevelReduction = 2;
    int32_t streamingMipmapsMaxFileIORequests = 1024;
};

class QualitySettings : public GlobalGameManager
{
public:
    static constexpr int32_t kPersistentTypeID = 47;

    QualitySettings(MemLabelId label, ObjectCreationMode mode);
    ~QualitySettings() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    void CheckConsistency() override;
    DECLARE_OBJECT_TRANSFER();

    int32_t GetCurrentIndex() const { return m_CurrentQuality; }
    const QualityLevel& GetCurrent() const { return m_Level; }
    QualityLevel& GetCurrentForChange() { return m_Level; }

private:
    int32_t m_CurrentQuality = 0;
    QualityLevel m_Level;
};

// The manager in slot 11; null when none is loaded.
QualitySettings* GetQualitySettings();
// Applies a quality level's settings; -1 keeps the current level.
void ApplyQualityLevel(QualitySettings& settings, int32_t level, int32_t flags);
