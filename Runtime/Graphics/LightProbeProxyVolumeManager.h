#pragma once
// Light probe proxy volumes: each samples the scene's light probes over a 3D
// grid of cells placed on a box and writes the SH of every cell into a pair of
// 3D float textures (double-buffered), so that large objects are lit per cell
// rather than by one probe. The manager refreshes its volumes before every
// camera render and publishes one render record per volume.
#include <cstdint>
#include <limits>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
class Renderer;
struct GraphicsCaps;

enum LightProbeProxyVolumeBoundingMode : int32_t
{
    kProxyVolumeAutomaticLocal = 0,
    kProxyVolumeAutomaticWorld = 1,
    kProxyVolumeCustom = 2,
};

constexpr uint32_t kProxyVolumeMaxCells = 32;
// Cells one sampling job writes.
constexpr uint32_t kProxyVolumeCellsPerJob = 64;
// Four 32-bit float channels.
constexpr uint32_t kProxyVolumeTextureFormat = 52;

// What the manager needs of a volume component.
struct LightProbeProxyVolume
{
    GameObject* gameObject = nullptr;
    int32_t boundingBoxMode = kProxyVolumeAutomaticLocal;
    // 0 automatic from the density, 1 the custom counts.
    int32_t resolutionMode = 0;
    // 0 on changes, 1 every update, other values only when dirty outside play.
    int32_t refreshMode = 0;
    // 1: objects lit by the volume still get their own probe SH.
    int32_t quality = 1;
    int32_t customResolution[3] = {4, 4, 4};
    float probeDensity = 1.0f;
    // +infinity: never set.
    Vector3f customBoxSize{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::infinity()};
    Vector3f customBoxOrigin{0.0f, 0.0f, 0.0f};
    // 0 cell corners, else cell centres.
    int32_t probePositionMode = 0;
    Vector3f boxCenter{0.0f, 0.0f, 0.0f};
    Vector3f boxExtents{0.0f, 0.0f, 0.0f};
    float lastWorldBox[6] = {};
    uint32_t resolution[3] = {1, 1, 1};
    int16_t index = -1;
    bool dirty = true;
    // Instance ids: combined pair 0 and 1, realtime pair 0 and 1 (0 none).
    int32_t textures[4] = {0, 0, 0, 0};
    uint32_t currentPair = 0;
};

struct LightProbeProxyVolumeRenderData
{
    uint32_t combinedTexture = 0;
    uint32_t realtimeTexture = 0;
    float texelSize = 1.0f;
    Vector3f boxCenter{0.0f, 0.0f, 0.0f};
    Vector3f boxExtents{std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::infinity()};
    Matrix4x4f worldToVolume = Matrix4x4f::identity;
    bool localSpace = true;
    bool perObjectSH = true;
};

// What one refresh depends on outside the volumes.
struct LightProbeProxyVolumeEnvironment
{
    bool lightProbesPresent = false;
    bool supported = false;
    bool tierEnabled = false;
    bool worldPlaying = false;
    bool realtimeGI = false;
    // The SH the probe context answers (the ambient light without probes).
    SphericalHarmonicsL2 ambient{};
    // The texture id of the default 3D texture.
    uint32_t default3DTexture = 0;
};

// A device type of the list, 3D textures and sampling of the float format.
bool IsLightProbeProxyVolumeSupported(int32_t deviceType, const GraphicsCaps& caps);
// The automatic cell count of one axis: the nearer power of two (ties go up), 1 below 2.
uint32_t ComputeProxyVolumeCellCount(float size, float density);

class LightProbeProxyVolumeManager
{
public:
    LightProbeProxyVolumeManager();
    ~LightProbeProxyVolumeManager();
    LightProbeProxyVolumeManager(const LightProbeProxyVolumeManager&) = delete;
    LightProbeProxyVolumeManager& operator=(const LightProbeProxyVolumeManager&) = delete;

    // What a refresh depends on outside the volumes, as the engine stands now.
    static LightProbeProxyVolumeEnvironment GatherEnvironment();

    void Add(LightProbeProxyVolume& volume);
    // Destroys the volume's textures.
    void Remove(LightProbeProxyVolume& volume);
    // Empties the records and decides whether volumes are in use: the scene's
    // light probes hold probes, the device supports volumes and the current
    // graphics tier enables them.
    void Refresh();
    void Refresh(const LightProbeProxyVolumeEnvironment& environment);
    // Before every camera render, with the engine's own environment: a
    // refresh, then every volume's box, resolution and textures and its record.
    void Update();
    void Update(const LightProbeProxyVolumeEnvironment& environment);
    // Marks the volumes that refresh on changes (every volume outside play).
    void OnLightProbesChanged(bool worldPlaying);

    bool IsEnabled() const { return m_Enabled; }
    // The default record for -1 or an index past the records.
    const LightProbeProxyVolumeRenderData& GetRenderData(int32_t index) const;
    const dynamic_array<LightProbeProxyVolumeRenderData>& GetRenderRecords() const { return m_RenderData; }
    // The volume index the renderer's game object (or its override object) has; -1 none or disabled.
    int32_t FindProxyVolumeIndex(const GameObject* gameObject, const GameObject* overrideObject) const;
    // The volume a renderer with light-probe usage 2 samples: its game
    // object's, else its override object's; -1 for other usages, without a
    // volume or while volumes are not in use. Any thread: nothing is loaded.
    int32_t FindProxyVolumeForRenderer(const Renderer& renderer) const;
    // The volume of the loaded object the id names (a game object, or a
    // component's game object); -1 without one or while not in use.
    int32_t FindProxyVolumeForObject(int32_t instanceID) const;

private:
    dynamic_array<LightProbeProxyVolume*> m_Volumes;
    dynamic_array<LightProbeProxyVolumeRenderData> m_RenderData;
    LightProbeProxyVolumeRenderData m_DefaultRecord;
    bool m_Enabled = false;
};

// Null before start-up and after shutdown.
LightProbeProxyVolumeManager* GetLightProbeProxyVolumeManager();
// The destination becomes a copy of the manager's records.
void CopyProxyVolumeRecords(dynamic_array<LightProbeProxyVolumeRenderData>& destination, const LightProbeProxyVolumeManager& manager);
