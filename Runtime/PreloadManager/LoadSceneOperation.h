#pragma once
// The load of one scene: the loading thread reads the scene's preloaded
// assets, its shared assets and its level file; the main thread integrates
// the assets in time slices and then, in one step, replaces or joins the
// loaded scenes, wakes the scene's objects and completes the scene's load.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

class RuntimeScene;
struct Type;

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
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }

    RuntimeScene* GetScene() const { return m_Scene; }
    int32_t GetLoadMode() const { return m_LoadMode; }
    const core::string& GetLevelPath() const { return m_LevelPath; }
    AwakeFromLoadQueue& GetAwakeQueue() { return m_AwakeQueue; }

private:
    static void OnObjectLoadedForTimeSlice(Object* object, void* userData);
    void CloseFiles();
    void IntegrateSingle();
    void IntegrateAdditive();
    void IntegrateFirstScene();
    void IntegrateSceneObjects();
    void ExtractAndAwake();

    RuntimeScene* m_Scene;
    core::string m_LevelPath;
    AwakeFromLoadQueue m_AwakeQueue;
    int32_t m_LoadMode;
    bool m_AllowSceneActivation;
    bool m_HeldOnce;
    bool m_MustCompleteNextFrame;
    // Classes whose objects go to the time slices as soon as they are read.
    const Type* m_TimeSlicedTypes[4] = {};
};
