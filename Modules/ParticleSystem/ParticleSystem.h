#pragma once
// The particle emitter component. It owns its main settings, its 22 modules,
// its particle buffers and its runtime state; it plays, stops and culls, and
// takes part in the frame update of all systems (ParticleSystemManager.h)
// while it is in the live list.
#include <cstdint>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Jobs/JobTypes.h"

struct ParticleEmitParams;
struct ParticleScriptRecord;
struct ParticleSystemModules;
struct ParticleSystemParticles;
struct ParticleSystemReadOnlyState;
struct ParticleSystemState;
class MinMaxCurve;
class Transform;
struct ColorRGBA;

struct ParticleStateSnapshot
{
    float position[3];
    uint32_t color; // r, g, b, a bytes
    float agePercent;
    float invStartLifetime;
    uint32_t randomSeed;
};

enum ParticleSystemStopBehavior : int32_t
{
    kParticleStopEmittingAndClear = 0,
    kParticleStopEmitting = 1,
};

class ParticleSystem : public Component
{
public:
    ParticleSystem(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystem() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void CleanupBeforeDelete() override;
    void AwakeFromLoad(int32_t mode) override;
    void CheckConsistency() override;
    void AfterReset() override;
    void Deactivate(int32_t mode) override;

    // One system; nothing without an active GameObject.
    void Play(bool allowPrewarm);
    void Stop(int32_t behavior);
    void StopAndClear();
    // The walks the scripts reach: the system, then with children every
    // system below it; sub-emitters of a played system are not played again.
    void PlayWithChildren(bool withChildren);
    void StopWithChildren(bool withChildren, int32_t behavior);
    // Emits count particles now, at the current cycle time; negative counts
    // emit nothing. A stopped system plays without emitting on its own.
    void Emit(int32_t count);
    void StartForEmission();
    // One given particle; a lifetime of 0 or less only raises maxSize.
    void EmitParticle(const ParticleScriptRecord& particle);
    // count particles with the start values the params do not set.
    void EmitWithParams(const ParticleEmitParams& params, int32_t count);
    // Plays the system for t seconds at once and leaves it paused and off
    // the live list; with restart it starts over and simulates only the last
    // window that can hold living particles. An explicit time is simulated
    // whole in steps of the update's length (after a restart's prewarm, in a
    // second update). A time that is not finite is refused. The bounds of
    // its sub-emitters are brought up to date.
    void Simulate(float t, bool restart, bool fixedTimeStep, bool explicitTime = false);
    // A new seed under autoRandomSeed, then the emission state and the
    // modules reseeded from it.
    void ResetRandomSeeds();
    int32_t GetSimulateCount() const { return m_SimulateCount; }

    bool IsPlaying() const;
    bool IsAlive() const;
    bool CullStillRelevant(double now) const;
    int32_t GetEffectiveCullingMode() const;
    void Cull();
    void TryCullInvisible();
    void Uncull();
    void EvaluateStartDelay();
    // The renderer's camera visibility: a culled system resumes (catching up
    // when its culling mode says so); an invisible one is culled unless its
    // culling mode keeps simulating.
    void RendererBecameVisible() { Uncull(); }
    void RendererBecameInvisible() { TryCullInvisible(); }
    // Whether the system's transform reports its changes.
    void SetTransformChangeInterest(bool interested);

    // What the renderer's geometry reads. The particles' colours as they are
    // drawn, tinted by the colour modules, into out (count entries),
    // converted to linear when asked.
    void ComputeRenderColors(ColorRGBA* out, bool linear) const;
    // The same for particles and modules a geometry job holds (the system
    // may be gone); meshCount is the job's number of particle meshes.
    static void ComputeRenderColors(const ParticleSystemModules& modules, const ParticleSystemParticles& particles, ColorRGBA* out,
                                    bool linear, int32_t meshCount);
    // Gives the particles rotation axes when they carry none.
    void EnsureAxisOfRotation();
    // The shape module takes its shape from another renderer.
    bool ShapeUsesOtherTransform() const;
    // One particle's state for per-particle evaluation.
    ParticleStateSnapshot GatherParticleState(int32_t index) const;

    float GetStartDelayMultiplier() const;
    // The delay's scalar, held at 0 or more, evaluated anew; the particles
    // are no longer procedural.
    void SetStartDelayMultiplier(float multiplier);
    // After a change to the curve: scalars held at 0 or more, rebuilt, delay evaluated.
    MinMaxCurve& GetStartDelayCurve();
    void RefreshStartDelay();
    float GetSimulationSpeed() const;
    void SetSimulationSpeed(float speed);
    bool GetLooping() const;
    void SetLooping(bool looping);
    float GetDuration() const;
    void SetPlayOnAwakeRecursively(bool playOnAwake);
    void GetTextureSheetTiles(int32_t& tilesX, int32_t& tilesY) const;
    int32_t GetParticleCount() const;

    ParticleSystemParticles& GetParticles() { return *m_Particles; }
    ParticleSystemReadOnlyState& GetReadOnlyState() { return *m_ReadOnlyState; }
    const ParticleSystemReadOnlyState& GetReadOnlyState() const { return *m_ReadOnlyState; }
    ParticleSystemState& GetState() { return *m_State; }
    const ParticleSystemState& GetState() const { return *m_State; }
    ParticleSystemModules& GetModules() { return *m_Modules; }
    const ParticleSystemModules& GetModules() const { return *m_Modules; }
    Transform* GetTransformPtr() const;
    // -1 while not in the live list.
    int32_t GetLiveIndex() const { return m_LiveIndex; }
    bool IsUpdatePending() const { return m_UpdatePending != 0; }
    // The world-collision rays granted for this frame's job.
    int32_t GetRayBudget() const { return m_RayBudget; }
    const JobFence& GetUpdateFence() const { return m_UpdateFence; }

    DECLARE_OBJECT_TRANSFER();

private:
    // One update of time seconds (0 unless playing) on the calling thread.
    void SimulateUpdate(uint32_t flags, float time);
    void RefreshSubEmitterBounds();
    void ResetOwnRandomSeeds();
    friend class ParticleSystemManager;
    friend struct ParticleSystemDriver;
    friend struct ParticleRayBudget;

    void FreeRecords();

    ParticleSystemParticles* m_Particles;
    ParticleSystemReadOnlyState* m_ReadOnlyState;
    ParticleSystemState* m_State;
    ParticleSystemModules* m_Modules;
    int32_t m_CollisionQuality;
    int32_t m_RayBudgetInterval;
    int32_t m_RayBudgetCountdown;
    int32_t m_RayBudget;
    int32_t m_LiveIndex;
    uint8_t m_UpdatePending;
    JobFence m_UpdateFence;
    void* m_JobFunction;
    void* m_JobData;
    int32_t m_SimulateCount;
};
