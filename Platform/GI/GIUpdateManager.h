#pragma once
// Our null solver: an update manager that holds systems, probe sets, lights
// and one environment, and solves every system to the ambient light of its
// environment (the environment's mean colour, zero without one).
//
// Requests come from one thread (the engine's main thread). The first update
// step starts the manager's worker thread; from then on every queued request
// runs on the worker in the order made, and before that (and after Stop) at
// once on the caller. The worker starts the thread group when it begins, runs
// each step's three phases on it and stops it when it ends. Queries marked
// "at once" answer from what was requested, without waiting for the worker.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Platform/GI/GIInterfaces.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/dynamic_array.h"

class GIProbeSet;
class GIThreadGroup;
class GITaskLimiter;
struct GIRadSystemCore;
struct GIRadProbeSetCore;
struct GICommand;
enum class GICommandKind : uint8_t;

// The record the manager is made with; every field not named keeps its value.
struct GIUpdateManagerProperties
{
    int32_t reserved[2] = {0, 0};
    int32_t m_IrradianceOutputFormat = kGIIrradianceOutputRGB9E5;
    int32_t m_CubemapOutputFormat = 0;
    int32_t m_OutputFormatByteOrder = 1;
    // 1 directional output, 0 irradiance only.
    int32_t m_SolveType = 0;
    int32_t reservedAfterSolveType = 4;
    void* m_StatsProfile = nullptr;
    // Made with GINew; the manager deletes it (null: phases run on the worker).
    GIThreadGroup* m_ThreadGroup = nullptr;
    GITaskLimiter* m_Limiter = nullptr;
    void* m_ThreadCreationCommand = nullptr;
    uint64_t m_WorkerThreadAffinity = ~uint64_t(0);
    int32_t m_InputLightingPrecisionHint = 0;
    bool m_UseEntireProbeSetSolver = false;
    bool m_UseProbeSetLod = false;
};

// The solver settings the worker steps with; the words not named are the
// solver's own and carry no meaning here.
struct GIWorkerProperties
{
    // Update steps the worker may hold queued and unfinished.
    int32_t maxQueuedSteps = 1;
    float indirectOutputScale = 1.0f;
    float bounceScale = 0.9f;
    float runtimeScale = 1.0f;
    float fifth = 0.0625f;
    float sixth = 1.0f;
    float seventh = 0.0f;
    uint8_t flags = 0x3C;
};

enum GILightKind : int32_t
{
    kGILightSpot = 0,
    kGILightDirectional = 1,
    kGILightPoint = 2,
};

// The samples of one light's falloff curve.
constexpr int32_t kGILightFalloffSampleCount = 16;

// One light as the solver takes it. The falloff curve is copied in: the
// table it came from may be pruned while the solver still holds the light.
struct GILightCommand
{
    Hash128 identifier;
    int32_t kind = kGILightPoint;
    float position[4] = {0, 0, 0, 1};
    float direction[4] = {0, 0, 1, 1};
    float colour[4] = {0, 0, 0, 0};
    float range = 0.0f;
    float outerAngle = 0.0f;
    float innerAngle = 0.0f;
    bool hasFalloff = false;
    float falloff[kGILightFalloffSampleCount] = {};
};

using GISystemParameterSetter = void (GISystemBase::*)(const Hash128& value);
using GISystemAlbedoSetter = void (GISystemBase::*)(const GISystemAlbedoData& value);
using GIProbeSetParameterSetter = void (GIProbeSet::*)(const Hash128& value);

class GIUpdateManager
{
public:
    explicit GIUpdateManager(const GIUpdateManagerProperties& properties);
    // Runs what is queued, stops the worker, frees what it still holds and
    // deletes the thread group.
    virtual ~GIUpdateManager();
    GIUpdateManager(const GIUpdateManager&) = delete;
    GIUpdateManager& operator=(const GIUpdateManager&) = delete;

    // Returns once every request made before it has run.
    void FlushAndWait();
    // Queues one solve step of every system and probe set, unless as many
    // steps as allowed are unfinished; starts the worker.
    void UpdateStep();
    // At once: as many steps are queued and unfinished as the worker
    // properties last sent allow.
    bool IsBusy() const;
    // Runs what is queued, then ends the worker (it stops the thread group).
    void Stop();
    bool IsWorkerRunning() const { return m_WorkerRunning; }

    // At once.
    bool HoldsSystem(const Hash128& identifier) const;
    bool HoldsProbeSet(const Hash128& identifier) const;

    // A new system named by the workspace, or null (no workspace, or one
    // that names nothing). Flags are the solver's; 1 is the only one used.
    GISystemBase* AllocateSystem(const GIInputWorkspace* workspace, const GIVisibilityData* visibility, int32_t flags);
    // A system that was never added, or was refused.
    void DestroyUnaddedSystem(GISystemBase* system);
    // The outputs of a system of that core; null without a core.
    GISolutionSpace* AllocateSolutionSpace(const GIRadSystemCore* core, GIGpuTexture* irradiance, GIGpuTexture* directionality,
                                           int32_t irradianceOutputFormat);
    // Queued; false at once (nothing queued) for null or a held identifier.
    bool AddSystem(GISystemBase* system);
    // Queued; the system is destroyed when it runs.
    void RemoveSystem(const Hash128& identifier);
    // Queued; each space is freed, and detached from any system that holds it.
    void ReleaseSolutionSpaces(GISolutionSpace* const* spaces, int32_t count);

    // A probe set named by the core writing into the destination, or null
    // (no core, one that names nothing, another output kind than 9, or a
    // destination smaller than 108 bytes per probe).
    GIProbeSet* AllocateProbeSet(const GIRadProbeSetCore* core, int32_t flags, const void* positions, int32_t outputKind,
                                 float* destination, size_t destinationBytes);
    void DestroyUnaddedProbeSet(GIProbeSet* probeSet);
    // Queued; false at once for null or a held identifier.
    bool AddProbeSet(GIProbeSet* probeSet);
    void RemoveProbeSet(const Hash128& identifier);

    // Queued.
    void RemoveLight(const Hash128& identifier);
    void UpdateLight(const GILightCommand& light);
    void SetWorkerProperties(const GIWorkerProperties& properties);
    // Texels: 6 × resolution² RGBA floats, read now.
    void SetEnvironment(const Hash128& identifier, uint32_t resolution, const float* texels);
    void SetEnvironmentWithoutData(const Hash128& identifier);
    void MarkAll();
    // The value becomes the solve counter of every system and probe set.
    void SetUpdateCounter(int32_t value);
    // A target the manager does not hold when it runs is ignored.
    void SetSystemParameter(const Hash128& target, GISystemParameterSetter setter, const Hash128& value);
    void SetSystemAlbedoData(const Hash128& target, GISystemAlbedoSetter setter, const GISystemAlbedoData& value);
    void SetProbeSetParameter(const Hash128& target, GIProbeSetParameterSetter setter, const Hash128& value);
    // Fills out with the system's lit sample points, RGBA each (nothing for
    // a system not held); the caller waits with FlushAndWait.
    void CopyInputLighting(const Hash128& system, dynamic_array<float>* out);

    // What the worker holds, for tests and tools: call after FlushAndWait.
    size_t GetSystemCount() const { return m_Systems.size(); }
    size_t GetProbeSetCount() const { return m_ProbeSets.size(); }
    size_t GetLightCount() const { return m_Lights.size(); }
    // The held light of that identifier, or null.
    const GILightCommand* FindLight(const Hash128& identifier) const;
    const GIWorkerProperties& GetWorkerProperties() const { return m_WorkerProperties; }
    const GIUpdateManagerProperties& GetProperties() const { return m_Properties; }
    uint32_t GetCompletedStepCount() const { return m_CompletedSteps.load(std::memory_order_acquire); }
    bool HasEnvironment() const { return m_HasEnvironment; }
    const float* GetEnvironmentMean() const { return m_EnvironmentMean; }

protected:
    // The factory of every allocated system, made with GINew (the manager
    // deletes systems with GIDelete); the default makes a system that hands
    // its output on and marks nothing.
    virtual GISystemBase* CreateSystem();

private:
    void Request(GICommand& command);
    void RequestFor(GICommandKind kind, const Hash128& identifier);
    void Run(GICommand& command);
    void StartWorker();
    static void* WorkerMain(void* userData);
    void WorkerLoop();
    // The step itself (GIUpdateManagerStep.cpp).
    void RunStep();
    void CopyInputLightingNow(const Hash128& system, dynamic_array<float>* out) const;
    // The light of that environment: its mean colour, zero for another or none.
    void AmbientOf(const Hash128& environment, float rgb[3]) const;
    void ReleaseEverything();
    void DestroySystem(GISystemBase* system);

    GISystemBase* FindSystem(const Hash128& identifier) const;
    GIProbeSet* FindProbeSet(const Hash128& identifier) const;

    GIUpdateManagerProperties m_Properties;
    // What was requested, kept by the requesting thread.
    dynamic_array<Hash128> m_RequestedSystems;
    dynamic_array<Hash128> m_RequestedProbeSets;
    std::atomic<int32_t> m_StepLimit{1};
    std::atomic<int32_t> m_UnfinishedSteps{0};
    std::atomic<uint32_t> m_CompletedSteps{0};
    bool m_WorkerRunning = false;
    // The system refused the worker once: steps do not ask again.
    bool m_WorkerRefused = false;

    Thread m_Worker;
    Mutex m_QueueLock;
    dynamic_array<GICommand*> m_Queue;
    Semaphore m_WorkAvailable;

    // The solver's state: the worker's while it runs, else the caller's.
    dynamic_array<GISystemBase*> m_Systems;
    dynamic_array<GIProbeSet*> m_ProbeSets;
    dynamic_array<GILightCommand> m_Lights;
    GIWorkerProperties m_WorkerProperties;
    Hash128 m_EnvironmentIdentifier;
    float m_EnvironmentMean[3] = {0.0f, 0.0f, 0.0f};
    bool m_HasEnvironment = false;
    // Whether the thread group's threads exist (between the worker's Start and Stop).
    bool m_GroupStarted = false;
};
