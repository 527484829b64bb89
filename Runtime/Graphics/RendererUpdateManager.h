#pragma once
// Keeps the world matrices and bounds of renderers current. Each renderer
// kind registers once with its callbacks and gets a transform change system
// named after it; a pass asks the change dispatch for the transforms that
// moved since the last pass and runs each kind's update on them in three
// phases (every kind prepares, then every kind updates, then every kind
// finalizes). A single renderer can be brought up to date on its own, and
// each kind may have a callback run once per rendered frame.
// Main thread; the updates may run as jobs, each on its own transforms.
#include <cstdint>
#include "Runtime/Graphics/BaseRenderer.h"

class Renderer;
class RendererScene;
struct SceneNode;
struct TransformAccess;

// The job data of one pass over a kind. Each kind's record starts with these
// words; the manager writes the two masks after the kind prepared it.
struct RendererUpdateJobData
{
    // The renderer scene's nodes the update may write to; the manager clears
    // it for a single renderer that is not in the scene.
    SceneNode* sceneNodes = nullptr;
    // Every renderer kind's change system.
    uint64_t systemsMask = 0;
    // The bit of the kind being updated.
    uint64_t kindSystemBit = 0;
};

// label is the memory label identifier to allocate the job data under: the
// manager passes 1 (TempAlloc) for every pass it runs.
using RendererUpdatePrepareFunction = RendererUpdateJobData* (*)(RendererScene& scene, int32_t label, RendererKind kind);
using RendererUpdatePrepareSingleFunction = RendererUpdateJobData* (*)(RendererScene& scene, Renderer& renderer, int32_t label);
// Completes the pass on the main thread and releases the job data.
using RendererUpdateFinalizeFunction = void (*)(RendererUpdateJobData* data, int32_t label);
// The changed transforms of the kind's renderers with the change bits they had.
using RendererUpdateFunction = void (*)(RendererUpdateJobData& data, const TransformAccess* accesses, const uint64_t* changeBits,
                                        uint32_t count);
using RendererPerFrameFunction = void (*)(RendererScene& scene, uint32_t frameIndex);

class RendererUpdateManager
{
public:
    RendererUpdateManager();
    // Unregisters the change system of every registered kind.
    ~RendererUpdateManager();
    RendererUpdateManager(const RendererUpdateManager&) = delete;
    RendererUpdateManager& operator=(const RendererUpdateManager&) = delete;

    // Registers the change system named after the kind (change kinds 15) and
    // keeps the callbacks; extra change bits also make the kind's data stale.
    // Registering a kind again registers another system and replaces the entry.
    void RegisterRendererKind(RendererKind kind, uint64_t extraChangeBits, RendererUpdateFunction update,
                              RendererUpdatePrepareFunction prepare, RendererUpdatePrepareSingleFunction prepareSingle,
                              RendererUpdateFinalizeFunction finalize);
    // The class clean-up of a kind: its system goes and the entry is empty again.
    void UnregisterRendererKind(RendererKind kind);
    bool IsKindRegistered(RendererKind kind) const { return m_Kinds[kind].registered; }
    // -1 until the kind registered.
    int32_t GetKindSystem(RendererKind kind) const { return m_Kinds[kind].systemIndex; }
    uint64_t GetSystemsMask() const { return m_SystemsMask; }
    // Registration leaves it empty; null removes it.
    void SetPerFrameCallback(RendererKind kind, RendererPerFrameFunction callback) { m_Kinds[kind].perFrame = callback; }

    // Every kind's per-frame callback in kind order, with the frame index.
    void OncePerFrameUpdate(RendererScene& scene);
    uint32_t GetFrameIndex() const { return m_FrameIndex; }
    // Once per rendered frame, by the player loop.
    void AdvanceFrameIndex() { ++m_FrameIndex; }

    // The three-phase pass over every registered kind.
    void UpdateRendererBoundingVolumes(RendererScene& scene);
    // The same pass for one kind; nothing when it is not registered.
    void UpdateKindBoundingVolumes(RendererScene& scene, RendererKind kind);
    // Registered kind, transform tracked by its system and none of the kind's change bits set.
    bool IsRendererUpToDate(const Renderer& renderer) const;
    // Nothing when up to date or when the kind has no single-renderer callback.
    void UpdateSingleRendererBounds(Renderer& renderer, RendererScene& scene);
    // Sets the renderer systems the transform is interested in as changed and queues its hierarchy.
    void MarkRendererDirty(Renderer& renderer);
    // Sets (clears) the kind system's interest on the renderer's transform;
    // tracking marks it dirty. Nothing for a kind without a system.
    void SetRendererTracked(Renderer& renderer);
    void SetRendererUntracked(Renderer& renderer);

private:
    struct KindEntry
    {
        bool registered = false;
        RendererPerFrameFunction perFrame = nullptr;
        int32_t systemIndex = -1;
        uint64_t changeMask = 0;
        RendererUpdatePrepareFunction prepare = nullptr;
        RendererUpdatePrepareSingleFunction prepareSingle = nullptr;
        RendererUpdateFinalizeFunction finalize = nullptr;
        RendererUpdateFunction update = nullptr;
    };

    const KindEntry& EntryOf(const Renderer& renderer) const;
    RendererUpdateJobData* Prepare(RendererScene& scene, RendererKind kind);
    void Gather(const KindEntry& entry, RendererUpdateJobData& data);
    void RefreshSystemsMask();

    KindEntry m_Kinds[kRendererKindCount];
    uint64_t m_SystemsMask = 0;
    uint32_t m_FrameIndex = 0;
};

RendererUpdateManager& GetRendererUpdateManager();
