#pragma once
// The reflection-probe manager and the engine's side of the scripted
// run-time reflection system. The manager keeps the enabled probes, runs the
// refresh of realtime probes in steps (immediate requests at once, at most
// one time-sliced step per frame), pools the cubemaps used while rendering
// and publishes the probe data that culling and blending read. The scripted
// system is reached through the core module's methods by name: the built-in
// one is created and installed first, and every tick goes through the
// settings' wrapper, so a system a script installs takes over. Main thread
// only, except the probe data, which readers take under its mutex.
#include <cstdint>
#include "Runtime/Camera/ReflectionProbeBlending.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/ReflectionProbeData.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class ReflectionProbe;
class RenderTexture;
class Texture;

enum ReflectionProbeStepKind : int32_t
{
    kReflectionProbeStepRenderFaces = 0,
    kReflectionProbeStepFilterFirstMip = 1,
    kReflectionProbeStepFilterRemainingMips = 2,
    kReflectionProbeStepCompleteRefresh = 3,
};

constexpr uint32_t kReflectionProbeAllFaces = 63;
constexpr int32_t kReflectionProbeMinResolution = 16;
constexpr int32_t kReflectionProbeMaxResolution = 2048;

struct ReflectionProbeRefreshStep
{
    ReflectionProbe* probe;
    uint32_t faceMask;
    int32_t kind;
};

// A pooled pair of cubemaps, keyed by what decides their format.
struct ReflectionProbeTargetSet
{
    uint64_t key[2] = {0, 0};
    bool isFree = false;
    // By id: the object model may destroy the textures first at shutdown.
    PPtr<RenderTexture> textures[2];
    bool ownsTextures = false;
};

// What executing the steps draws with: the faces through the capture camera,
// the mip filtering and the copy into the result. Tests install recorders.
struct ReflectionProbeCaptureCalls
{
    void (*renderFaces)(ReflectionProbe& probe, Camera& camera, RenderTexture& target, uint32_t faceMask) = nullptr;
    int32_t (*convolve)(RenderTexture* source, RenderTexture* other, int32_t copyMode, uint32_t faceMask, int32_t firstMip, int32_t lastMip,
                        bool finalBlur) = nullptr;
    bool (*blend)(Texture* a, Texture* b, RenderTexture* destination, float factor) = nullptr;
};
// Null restores the calls installed from the start.
void SetReflectionProbeCaptureCalls(const ReflectionProbeCaptureCalls* calls);

// Sees every probe event the managed side is told of (0 added, 1 removed).
using ReflectionProbeEventListener = void (*)(ReflectionProbe& probe, int32_t event);
void SetReflectionProbeEventListener(ReflectionProbeEventListener listener);

class ReflectionProbes
{
public:
    ReflectionProbes() = default;
    // Free sets go without destroying their textures.
    ~ReflectionProbes();
    ReflectionProbes(const ReflectionProbes&) = delete;
    ReflectionProbes& operator=(const ReflectionProbes&) = delete;

    // Within "ReflectionProbes.Update": requests the every-frame realtime
    // probes, rebuilds the probe data and runs this frame's steps. True when
    // a finishing step ran.
    bool BuiltinUpdate();

    void AddProbe(ReflectionProbe& probe);
    // Its steps go (the others keep their order), its set returns to the pool.
    void RemoveProbe(ReflectionProbe& probe);
    bool IsRegistered(const ReflectionProbe& probe) const;
    const dynamic_array<ReflectionProbe*>& GetProbes() const { return m_Probes; }

    // The instance id of the texture the probe shows now (0 for none or an unknown mode).
    int32_t GetTexture(const ReflectionProbe& probe) const;
    // Requests a realtime refresh; the render id is the frame it was asked in.
    int32_t RenderProbe(ReflectionProbe& probe, int32_t timeSlicing, Texture* target, bool force);
    void ScheduleRefresh(int32_t kind, ReflectionProbe& probe, uint32_t faceMask);
    // This frame's steps; true when a finishing step ran.
    bool Update();

    void SetDefaultReflection(Texture* texture, float intensity);
    int32_t GetDefaultReflectionID() const { return m_DefaultReflection.GetInstanceID(); }
    float GetDefaultReflectionIntensity() const { return m_DefaultReflectionIntensity; }
    // The default reflection, or the black cube (usedFallback set) when none resolves.
    Texture* GetDefaultReflectionTexture(bool& usedFallback) const;
    const ReflectionProbeBlendInfo& GetDefaultReflectionData() const { return m_DefaultReflectionData; }
    void UpdateProbeData();
    // The hidden capture camera, made again when it was destroyed.
    Camera* GetProbeCamera();
    // A change of active scene: free sets leave the pool.
    void ClearFreeTargetSets();
    // A free pooled set of the probe's key, else a new one.
    ReflectionProbeTargetSet* AcquireTargetSet(ReflectionProbe& probe);

    // The render settings' bounce count (1 while no render settings exist).
    void SetReflectionBounces(int32_t bounces) { m_ReflectionBounces = bounces; }
    int32_t GetReflectionBounces() const { return m_ReflectionBounces; }

    int32_t GetProbeCount() const { return static_cast<int32_t>(m_ProbeData.GetProbeCount()); }
    // What culling reads of the registered probes.
    ReflectionProbeData& GetProbeData() { return m_ProbeData; }
    const dynamic_array<ReflectionProbeRefreshStep>& GetImmediateRequests() const { return m_ImmediateRequests; }
    const dynamic_array<ReflectionProbeRefreshStep>& GetTimeSlicedSteps() const { return m_TimeSliced; }
    uint32_t GetTargetSetCount() const { return static_cast<uint32_t>(m_Pool.size()); }

    // Forgets probes, steps, the pool (destroying owned textures) and the camera.
    void Clear();

private:
    void ExecuteStep(const ReflectionProbeRefreshStep& step);
    void RenderFaces(ReflectionProbe& probe, uint32_t faceMask);
    void FilterMips(ReflectionProbe& probe, bool remaining);
    void FinishProbe(ReflectionProbe& probe);
    void WriteProbeRecord(const ReflectionProbe& probe);
    void ComputeDefaultReflectionData();
    void PointProbesAtBlackCube();

    dynamic_array<ReflectionProbe*> m_Probes{kMemRenderer};
    dynamic_array<ReflectionProbeTargetSet*> m_Pool{kMemRenderer};
    dynamic_array<ReflectionProbeRefreshStep> m_ImmediateRequests{kMemRenderer};
    dynamic_array<ReflectionProbeRefreshStep> m_TimeSliced{kMemRenderer};
    ReflectionProbeData m_ProbeData;
    ReflectionProbeBlendInfo m_DefaultReflectionData;
    PPtr<Texture> m_DefaultReflection;
    float m_DefaultReflectionIntensity = 1.0f;
    int32_t m_ProbeCamera = 0;
    int32_t m_RealtimeProbesEnabled = -1;
    int32_t m_ReflectionBounces = 1;
    bool m_Accepting = true;
};

ReflectionProbes& GetReflectionProbes();

// The flag a script raises when it installs another reflection system.
void SetReflectionSystemInstanceDirty();
bool IsReflectionSystemInstanceDirty();
void ClearReflectionSystemInstanceDirty();

// Makes the built-in system and installs it as the settings' system; false
// when the core module lacks the methods.
bool InstallBuiltinRuntimeReflectionSystem();
// Ticks the installed system through the settings' wrapper: false without
// a wrapper, a system or the methods.
bool TickRuntimeReflectionSystem();
