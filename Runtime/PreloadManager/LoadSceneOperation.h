#pragma once
// The load of one scene: the loading thread reads the scene's preloaded
// assets, its shared assets and its level file; the main thread integrates
// the assets in time slices and then replaces or joins the loaded scenes,
// wakes the scene's objects and completes the scene's load. That last
// integration goes in the same order whether it runs whole or spread over
// time slices (the previous scenes' game objects destroyed, the new objects
// registered and woken a slice at a time).
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Misc/SceneUnload.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

class Object;
class RuntimeScene;
struct AsyncUploadHandle;
struct Type;

// The loaded-asset feed of the load operations' time-sliced awake queues.
// AnimationClip, Texture, AudioClip and Mesh, with the classes derived from
// them, are integrated in time slices as soon as they are read.
bool IsTimeSlicedAssetType(const Type& type);
// Those, Material and Sprite (and the level's Shader), with their derived
// classes: a scene load leaves them to the time slices rather than waking
// them with the scene's objects.
bool IsSceneTimeSlicedAssetType(const Type& type);
// Loading thread, for every object the persistent manager produces: an
// object whose upload still runs goes to the upload queue, one of the
// time-sliced kinds to the instance-id queue, others stay pending. A queued
// object is marked scheduled with the persistent manager.
void QueueLoadedObjectForAwake(Object* object, TimeSliceAwakeFromLoadQueue* queue);
// False when the entry was dropped.
bool QueueObjectAfterUpload(TimeSliceAwakeFromLoadQueue* queue, int32_t instanceID, const AsyncUploadHandle& handle);
// The form of a load-progress callback, the queue as its user data.
inline void QueueLoadedObjectForAwakeCallback(Object* object, void* queue)
{
    QueueLoadedObjectForAwake(object, static_cast<TimeSliceAwakeFromLoadQueue*>(queue));
}

// What a completed scene load reports to the load-time listeners.
struct SceneLoadTimeRecord
{
    int32_t buildIndex;
    float loadingThreadMs;
    float integrationMs;
    float timeSlicedIntegrationMs;
    float totalMs;
};

// (record, scene name); the analytics subsystem listens here.
CallbackArray<const SceneLoadTimeRecord&, const core::string&>& GetSceneLoadTimeCallbacks();

class LoadSceneOperation : public LoadOperation
{
public:
    // Takes a reference on the scene; queued by the caller.
    static LoadSceneOperation* Create(RuntimeScene* scene, const char* levelFile, int32_t loadMode, bool mustCompleteNextFrame);
    LoadSceneOperation(MemLabelId label, RuntimeScene* scene, const char* levelFile, int32_t loadMode, bool mustCompleteNextFrame);
    ~LoadSceneOperation() override;

    bool GetAllowSceneActivation() override { return m_AllowSceneActivation; }
    void SetAllowSceneActivation(bool allow) override { m_AllowSceneActivation = allow; }
    void ReportTimings(float performMs, float integrationMs, float timeSlicedMs, float totalMs) override;
    void Perform() override;
    // The time slices, and once they are drained after the perform, one
    // more step before the main-thread integration.
    bool IntegrateTimeSliced(int32_t budgetMs) override;
    void IntegrateMainThread() override;
    bool IntegrateMainThreadInSlice(TimeSlice& slice) override;
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    RuntimeScene* GetScene() const { return m_Scene; }
    int32_t GetLoadMode() const { return m_LoadMode; }
    const core::string& GetLevelPath() const { return m_LevelPath; }
    AwakeFromLoadQueue& GetAwakeQueue() { return m_AwakeQueue; }

protected:
    // Scripts only ask a finished scene load whether it is done.
    bool IsNeededByScriptOnceDone() const override { return false; }

private:
    // The stages of the main-thread integration, in order; the unload only
    // for single and first-scene loads.
    enum IntegrationStage : uint8_t
    {
        kIntegrationStart,
        kIntegrationUnloading,
        kIntegrationUnloaded,
        kIntegrationRegistering,
        kIntegrationBeforeAwake,
        kIntegrationAwakening,
        kIntegrationAfterAwake,
        kIntegrationQueueReleased,
        kIntegrationComplete,
        kIntegrationDone,
    };

    void CloseFiles();
    IntegrationStage NextStage(IntegrationStage stage) const;
    void RunIntegrationPiece(IntegrationStage stage);
    void StartIntegration();
    void FinishUnload();
    void BeforeAwake();
    void FinishIntegration();
    bool ReplacesScenes() const;

    RuntimeScene* m_Scene;
    core::string m_LevelPath;
    AwakeFromLoadQueue m_AwakeQueue;
    int32_t m_LoadMode;
    bool m_AllowSceneActivation;
    bool m_HeldOnce;
    bool m_MustCompleteNextFrame;
    // The main-thread integration's progress.
    IntegrationStage m_IntegrationStage = kIntegrationStart;
    bool m_UnloadInterrupted = false;
    GameSceneUnload m_Unload;
    AwakeFromLoadCursor m_AwakeCursor;
    // DontDestroyOnLoad objects given the don't-save flag for the unload.
    dynamic_array<int32_t> m_DontDestroyMarks;
};
