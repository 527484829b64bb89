#pragma once
// The realtime GI runtime: the one object that keeps the loaded scenes' GI
// data, makes the solver's update manager hold exactly the systems and probe
// sets the scene mapping asks for, shares the atlas textures the systems'
// output is written into, fills the light probes' realtime coefficients and
// hands the output textures to the lightmap settings. Main thread, except
// the load operations named below, which the loading thread calls.
#include <atomic>
#include <cstdint>
#include <map>
#include "Platform/GI/GIUpdateManager.h"
#include "Runtime/Camera/LightFalloffTable.h"
#include "Runtime/GI/Realtime/GIDataStore.h"
#include "Runtime/GI/Realtime/GIIrradianceFormat.h"
#include "Runtime/GI/Realtime/GILightInput.h"
#include "Runtime/GI/SortedHashArray.h"
#include "Runtime/GI/SortedIdentifierVector.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Modules/GlobalIlluminationInterface.h"
#include "Runtime/Utilities/dynamic_array.h"

class AtlasedSystem;
class GIProbeSet;
class HLRTManager;
class SceneLights;
class Texture2D;
struct AtlasTextureRecord;
struct GIAlbedoReadback;

// Probe-set data hash → index of its first probe in the light probes.
using GIProbeIndexLookup = std::map<Hash128, int32_t, GIHashLess>;

struct GIProbeSetEntry
{
    GIProbeSet* probeSet = nullptr;
    // The probe set's update counter when last looked at.
    int32_t lastSeenState = 0;
};

// What filling a runtime debug texture came to.
enum GIDebugFillResult : int32_t
{
    kGIDebugFillDone = 0,
    kGIDebugFillNoSize = 2,
    kGIDebugFillNotInMapping = 3,
    kGIDebugFillNoAtlas = 4,
    kGIDebugFillNoSource = 5,
    kGIDebugFillNoTarget = 6,
};

class GIRuntimeManager : public IGlobalIllumination
{
public:
    GIRuntimeManager();
    // The light probes drop probeOutput first; then everything is taken out
    // of the solver, the atlases are released and the update manager goes.
    ~GIRuntimeManager() override;
    GIRuntimeManager(const GIRuntimeManager&) = delete;
    GIRuntimeManager& operator=(const GIRuntimeManager&) = delete;

    // IGlobalIllumination.
    // The colour (made linear) becomes the dynamic emission of the
    // renderer's material in its system, applied by the next step; false
    // when the renderer has no system or its buffers cannot be made.
    bool UpdateRendererEmissionColor(Renderer& renderer, const ColorRGBAf& color) override;
    bool UpdateRendererAlbedo(int32_t rendererInstanceID) override;
    void GetSceneGIFolder(const RuntimeScene* scene, core::string& folder) override;
    // Applies the current lightmap settings' mapping (an empty one without them).
    void ActivateSceneGI(int32_t sceneHandle) override;
    void ApplySceneMapping(int32_t sceneHandle, const char* giFolder, const LightmapSceneMapping& mapping) override;
    // Loading thread: touches only the store's pending lists and sceneGILoadPending.
    bool LoadSceneGIData(int32_t sceneHandle, const core::string& folder, const LightmapSceneMapping& mapping) override;
    // Any thread: requests the main thread's next step takes (ApplyLoadingRequests).
    void UpdateAllAlbedo() override;
    void InvalidateEnvironment() override;
    void BeginSceneGILoad() override;
    bool AreAllOutputsReady() override;
    bool GetSolveToConvergence() const override { return solveToConvergence; }
    void SetSolveToConvergence(bool solve) override { solveToConvergence = solve; }
    uint32_t GetEnvironmentResolution() const override { return environmentResolution; }
    bool SetEnvironmentData(const float* data, size_t count) override;
    size_t GetPendingAlbedoUpdateCount() const override { return pendingAlbedoUpdates.size(); }
    bool GetAsyncAlbedoReadback() const override { return asyncAlbedoReadback; }
    void SetAsyncAlbedoReadback(bool allowed) override { asyncAlbedoReadback = allowed; }
    void SetExtraLights(const SharedLightData* const* lights, size_t count) override;

    // The update manager, made first when there is none.
    HLRTManager* GetOrCreateUpdateManager();
    // Sends the GI settings' bounce scale, indirect output scale and runtime
    // scale to the solver when forced or when they changed.
    void UpdateGISettings(bool force);
    // Replaces the update manager with one for the current worker count,
    // irradiance format and lightmaps mode, and adds every loaded system
    // and probe set to it again.
    void RecreateUpdateManager();
    bool UpdateManagerNeedsRecreate() const;
    void ClearUpdateManagerContents(bool release);
    void SyncUpdateManagerWithStore(const LightmapSceneMapping& mapping, const GIProbeIndexLookup& lookup);
    // Texture 0, 1 or 2 of the system's atlas; null when any link is missing.
    Texture2D* GetSystemOutputTexture(const Hash128& systemDataHash, int32_t index);
    // Destroys the record's textures unless it is still referenced (logged).
    void ReleaseAtlasTextures(AtlasTextureRecord& record);
    // What the loading thread asked for since the last call.
    void ApplyLoadingRequests();
    // The probe index lookup and probe count of the current light probes.
    static uint32_t BuildProbeIndexLookup(GIProbeIndexLookup& lookup);

    // Light input: the scene's lights and the extra ones in line with the
    // solver, and the shared falloff table of a model and range.
    void UpdateLights();
    QuarnInputLightFalloffTable* GetFalloffTable(int32_t falloffModel, float range);
    // The environment sent when its hash changed (the sky rendered, or no data).
    void UpdateEnvironment();
    // Zero unless realtime environment lighting is on; then the ambient's hash.
    Hash128 GetCurrentEnvironmentHash() const;

    // Albedo queues. Renders pending albedo within the budget (ms); true
    // when the walk reached the list's end (at once: when none is left; with
    // read-backs some may still be in flight).
    bool ProcessAlbedoUpdates(uint32_t budgetMilliseconds, const LightmapSceneMapping& mapping);
    // The system's buffers to the solver; false (logged) when they are missing.
    bool ApplyAlbedo(const Hash128& kitIdentifier);
    // The per-frame step's applies: as many as the budget allows, then, once the
    // list is empty, the mark-all request.
    void ApplyPendingAlbedo(uint32_t budgetMilliseconds);
    // Whether the read-back path renders albedo: the device reads back
    // asynchronously and asyncAlbedoReadback allows it.
    bool UsesAlbedoReadback() const;

    // Runtime debug textures of kinds 1 (albedo), 2 (emission), 3
    // (irradiance), 4 (directionality) and 7 (lit input sample points) of a
    // system of the current scene mapping: a new texture the caller owns, or
    // null (no such system, no data of the kind yet). The key changes with
    // albedoVersion (kinds 1, 2) or outputVersion (3, 4, 7): a caller keeping
    // a texture asks for a new one when it does.
    Texture2D* CreateRuntimeDebugTexture(const Hash128& kitIdentifier, int32_t kind);
    Hash128 GetRuntimeDebugTextureKey(const Hash128& kitIdentifier, int32_t kind) const;
    // The texels of kinds 1, 2 (8 bytes each) and 7 into the destination of
    // that many texels.
    GIDebugFillResult CreateGIRuntimeTextureJob(const Hash128& kitIdentifier, int32_t kind, void* destination, size_t texelCount);

    // The per-frame step.
    void Update();
    // Uploads the atlas textures the solver wrote to; true when any was dirty.
    bool UploadDirtyAtlasTextures();
    // Frees the atlas records no system references any more.
    void ReleaseUnusedAtlases();

    // The state, in declared order.
    bool solveToConvergence = false;
    SortedIdentifierVector pendingAlbedoUpdates{kMemGI};
    SortedIdentifierVector pendingAlbedoApplies{kMemGI};
    int32_t albedoVersion = 0;
    int32_t outputVersion = 0;
    GIDataStore dataStore;
    int32_t workerThreadCount = 1;
    HLRTManager* updateManager = nullptr;
    GIWorkerProperties workerProperties;
    std::map<Hash128, Hash128, GIHashLess> guidToHash;
    std::map<Hash128, AtlasedSystem*, GIHashLess> systemsByGuid;
    std::map<Hash128, AtlasTextureRecord*, GIHashLess> atlases;
    // The lights the solver knows and those given through SetExtraLights, by key.
    SortedHashArray<GILightRecord> activeLights{kMemGI};
    SortedHashArray<GILightRecord> extraLights{kMemGI};
    std::map<Hash128, GIProbeSetEntry, GIHashLess> probeSetsByGuid;
    // One record per light probe of the current light probes, written by the solver.
    dynamic_array<SphericalHarmonicsL2> probeOutput{kMemGI};
    SortedHashArray<GIHashPair> systems{kMemGI};
    SortedHashArray<GIHashPair> probeSets{kMemGI};
    // The systems whose albedo read-backs are in flight.
    std::map<Hash128, GIAlbedoReadback*, GIHashLess> albedoReadbacks;
    bool asyncAlbedoReadback = true;
    Hash128 environmentHash;
    uint32_t environmentResolution = 8;
    float* environmentBuffer = nullptr;
    int32_t environmentBufferSize = 0;
    Hash128 environmentGuid{0, 8};
    bool updateAtlasTextures = true;
    std::atomic<bool> sceneGILoadPending{false};
    bool allOutputsReady = false;
    uint32_t solverUpdateCount = 0;
    int32_t processorCount;
    // The shared falloff tables, the default one (models 3 and 4) among them.
    LightFalloffTableCache falloffTables;
    int32_t irradianceFormat = kGIIrradianceFormatRGB9E5;
    int32_t lightmapsMode = 0;
    // The scene's lights ("GIRuntime"), listening to the light manager from
    // the first update manager on: a process without realtime GI keeps no
    // record of its lights.
    SceneLights* sceneLights = nullptr;
    // The size of pendingAlbedoUpdates the previous step saw, and the steps
    // since the solver part last ran while albedo work was pending.
    int32_t previousPendingAlbedoCount = 0;
    int32_t deferredStepCounter = 0;

private:
    // What a reconcile last worked from: the same wanted, held and loaded
    // sets (and probe layout) on the same update manager are not tried
    // again, so an item that failed to add is tried (and logged) once until
    // one of them changes.
    struct ReconcileInputs
    {
        Hash128 desired;
        Hash128 held;
        Hash128 layout;
        uint32_t generation = 0;
        bool tried = false;
        bool IsTriedWith(const ReconcileInputs& now) const
        {
            return desired == now.desired && held == now.held && layout == now.layout && generation == now.generation;
        }
    };
    // False when the sets agree or a reconcile already tried these inputs.
    bool ShouldReconcile(ReconcileInputs& inputs, const ReconcileInputs& last) const;
    void NoteReconciled(ReconcileInputs inputs, const Hash128& held, ReconcileInputs& last) const;
    void ReleaseRemovedData(const dynamic_array<Hash128>& removed, void (GIDataStore::*release)(const Hash128&));

    void ReconcileSystems(SortedHashArray<Hash128>& desired, const LightmapSceneMapping& mapping, bool release);
    void AddSystem(const Hash128& dataHash, const LightmapSceneMapping& mapping);
    void RemoveSystem(const Hash128& dataHash);
    void ReconcileProbeSets(SortedHashArray<Hash128>& desired, const GIProbeIndexLookup& lookup, bool release);
    bool AddProbeSet(const Hash128& dataHash, const GIProbeIndexLookup& lookup, Hash128& kitIdentifier);
    void RemoveProbeSet(const Hash128& dataHash);
    void RefreshProbeLayout(GIProbeIndexLookup& lookup);
    void ResizeProbeOutput(uint32_t probeCount);
    // The address of the system's first texel in texture `index` of its
    // atlas, holding one atlas reference; null (no reference held) when the
    // mapping, the atlas or its pixels do not hold the system's output.
    uint8_t* GetAtlasDestination(const Hash128& kitIdentifier, int32_t index, const LightmapSceneMapping& mapping, const RadiosityData& data,
                                 AtlasTextureRecord*& record);
    void PublishOutputTextures();
    void StepSolver();
    bool NoteProbeOutputChanges();
    bool SendLight(const GILightRecord& record);
    void RemoveLights(const dynamic_array<Hash128>& keys);
    bool EnsureEnvironmentBuffer();
    bool ProcessAlbedoUpdatesNow(uint32_t budgetMilliseconds, const LightmapSceneMapping& mapping, uint64_t startTicks);
    bool ProcessAlbedoReadbacks(uint32_t budgetMilliseconds, const LightmapSceneMapping& mapping, uint64_t startTicks);
    // A finished read-back of the system into its buffers; true when they were filled.
    bool CopyAlbedoReadbacks(const Hash128& kitIdentifier, GIAlbedoReadback& readback);
    void ReleaseAlbedoReadback(const Hash128& kitIdentifier);
    // Kinds 3 and 4: the system's rectangle of its atlas texture.
    GIDebugFillResult FillRuntimeDebugOutput(const Hash128& kitIdentifier, int32_t kind, Texture2D& target);

    void ListenToSceneLights();

    // Counts the update managers made, for the reconcile inputs.
    uint32_t m_UpdateManagerGeneration = 0;
    bool m_SceneLightsListening = false;
    ReconcileInputs m_LastSystemsReconcile;
    ReconcileInputs m_LastProbeSetsReconcile;
};

GIRuntimeManager* GetGIRuntimeManager();
// Start-up and shutdown of the process's runtime: the GI allocator, the
// manager as the GI interface, the per-frame step, the shutdown and
// caps-ready callbacks.
void CreateGIRuntime();
void DestroyGIRuntime();

// "<scene folder>/GI/<scene name>" of a scene path; empty for an empty path.
core::string MakeSceneGIFolder(const core::string& scenePath);
