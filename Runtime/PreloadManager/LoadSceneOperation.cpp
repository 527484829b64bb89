// The scene load on the loading thread.
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Modules/GlobalIlluminationInterface.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/BaseClasses/RuntimeScene.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PreloadData.h"

namespace
{
const char* const kSourceFile = "Runtime/PreloadManager/LoadSceneOperation";
constexpr float kLoadedProgress = 0.9f;
constexpr int64_t kPreloadDataLocalID = 1;

CallbackArray<const SceneLoadTimeRecord&, const core::string&> gSceneLoadTimeCallbacks;

// The asset kinds the awake feed sorts by, found by name: AnimationClip
// and AudioClip belong to modules above the loading code. The first four
// are integrated in time slices as soon as they are read; Material and
// Sprite are left to the time slices by scene loads. So is the level's
// Shader: its materials wake in the time slices and bind their shader then,
// so a shader held back for the scene's awake queue would leave them on the
// error shader.
enum AssetKind
{
    kAssetKindAnimationClip,
    kAssetKindTexture,
    kAssetKindAudioClip,
    kAssetKindMesh,
    kAssetKindMaterial,
    kAssetKindSprite,
    kAssetKindShader,
    kAssetKindCount,
};
constexpr int kTimeSlicedAssetKindCount = kAssetKindMesh + 1;
const char* const kAssetKindNames[kAssetKindCount] = {"AnimationClip", "Texture", "AudioClip", "Mesh", "Material", "Sprite", "Shader"};

// Looked up again whenever the types change; each thread keeps its own copy.
struct AssetKindTypes
{
    uint32_t generation = 0;
    const Type* types[kAssetKindCount] = {};
};

const AssetKindTypes& GetAssetKindTypes()
{
    thread_local AssetKindTypes cached;
    const uint32_t generation = GetTypeGeneration();
    if (cached.generation != generation)
    {
        for (int kind = 0; kind < kAssetKindCount; ++kind)
            cached.types[kind] = FindTypeByNameGlobal(kAssetKindNames[kind], 0);
        cached.generation = generation;
    }
    return cached;
}

// Whether the runtime type index is, or derives from, one of the kinds [first, last).
bool IsOfAssetKind(uint32_t runtimeTypeIndex, int first, int last)
{
    const AssetKindTypes& kinds = GetAssetKindTypes();
    for (int kind = first; kind < last; ++kind)
    {
        const Type* type = kinds.types[kind];
        if (type && Type::IsDerivedFromRuntimeIndex(runtimeTypeIndex, type))
            return true;
    }
    return false;
}

// Objects of the scene itself: its game objects, their components and the level managers.
bool IsSceneOwnedType(const Type* type)
{
    return type && (type->IsDerivedFrom(GameObject::GetClassType()) || type->IsDerivedFrom(Component::GetClassType()) ||
                    type->IsDerivedFrom(LevelGameManager::GetClassType()));
}

// The preloaded assets the shared-assets file lists in its PreloadData.
void CollectPreloadAssets(PersistentManager& persistent, const core::string& sharedAssets, dynamic_array<int32_t>& out)
{
    if (sharedAssets.empty())
        return;
    const int32_t id = persistent.GetInstanceIDFromPathAndLocalID(sharedAssets.c_str(), kPreloadDataLocalID);
    if (id == 0)
        return;
    LockObjectCreation();
    Object* object = Object::IDToPointer(id);
    UnlockObjectCreation();
    if (!object)
    {
        // Read into the loading set, to be integrated with the other assets.
        persistent.LoadObjectsThreaded(&id, 1, nullptr, false);
        object = persistent.FindLoadedObject(id);
    }
    if (!object || !object->Is<PreloadData>())
        return;
    for (const PPtr<Object>& asset : static_cast<PreloadData*>(object)->GetAssets())
    {
        if (asset.GetInstanceID() != 0)
            out.push_back(asset.GetInstanceID());
    }
}

// The scene's GI data files go into the GI runtime's store while it loads.
void LoadSceneGI(IGlobalIllumination& gi, const RuntimeScene& scene, AwakeFromLoadQueue& queue)
{
    const LightmapSettings* settings = nullptr;
    for (int32_t bucket = 0; bucket < AwakeFromLoadQueue::kBucketCount && !settings; ++bucket)
        for (const AwakeFromLoadItem& item : queue.GetBucket(bucket))
            if (item.object && item.object->Is<LightmapSettings>())
            {
                settings = static_cast<const LightmapSettings*>(item.object);
                break;
            }
    core::string folder(kMemString);
    gi.GetSceneGIFolder(&scene, folder);
    const LightmapSceneMapping none;
    gi.LoadSceneGIData(scene.GetHandle(), folder, settings ? settings->GetSceneMapping() : none);
    // The render pipeline is asked on the main thread only: here the scene's own switch decides.
    if (settings && settings->GetGISettings().m_EnableRealtimeLightmaps)
    {
        gi.UpdateAllAlbedo();
        gi.InvalidateEnvironment();
    }
}
} // namespace

CallbackArray<const SceneLoadTimeRecord&, const core::string&>& GetSceneLoadTimeCallbacks()
{
    return gSceneLoadTimeCallbacks;
}

LoadSceneOperation* LoadSceneOperation::Create(RuntimeScene* scene, const char* levelFile, int32_t loadMode, bool mustCompleteNextFrame)
{
    return NewThreadShared<LoadSceneOperation>(kMemFile, kSourceFile, __LINE__, scene, levelFile, loadMode, mustCompleteNextFrame);
}

LoadSceneOperation::LoadSceneOperation(MemLabelId label, RuntimeScene* scene, const char* levelFile, int32_t loadMode,
                                       bool mustCompleteNextFrame)
    : LoadOperation(label, kMemDynamicArray)
    , m_Scene(scene)
    , m_LevelPath(levelFile ? levelFile : "", kMemString)
    , m_AwakeQueue(kMemDynamicArray)
    , m_LoadMode(loadMode)
    , m_AllowSceneActivation(true)
    , m_HeldOnce(false)
    , m_MustCompleteNextFrame(mustCompleteNextFrame)
    , m_Unload(kMemDynamicArray)
    , m_DontDestroyMarks(kMemDynamicArray)
{
    if (m_Scene)
        m_Scene->Retain();
}

LoadSceneOperation::~LoadSceneOperation()
{
    m_AwakeQueue.Clear();
    if (m_Scene)
        m_Scene->Release();
}

void LoadSceneOperation::ReportTimings(float performMs, float integrationMs, float timeSlicedMs, float totalMs)
{
    const SceneLoadTimeRecord record{m_Scene ? m_Scene->GetBuildIndex() : -1, performMs, integrationMs, timeSlicedMs, totalMs};
    const core::string name(m_Scene ? m_Scene->GetName() : core::string(kMemString));
    gSceneLoadTimeCallbacks.Invoke(record, name);
}

bool IsTimeSlicedAssetType(const Type& type)
{
    return IsOfAssetKind(type.GetRuntimeTypeIndex(), 0, kTimeSlicedAssetKindCount);
}

bool IsSceneTimeSlicedAssetType(const Type& type)
{
    return IsOfAssetKind(type.GetRuntimeTypeIndex(), kAssetKindMaterial, kAssetKindCount) || IsTimeSlicedAssetType(type);
}

bool QueueObjectAfterUpload(TimeSliceAwakeFromLoadQueue* queue, int32_t instanceID, const AsyncUploadHandle& handle)
{
    return queue->AddUpload(handle, instanceID);
}

void QueueLoadedObjectForAwake(Object* object, TimeSliceAwakeFromLoadQueue* queue)
{
    const int32_t id = object->GetInstanceID();
    const AsyncUploadHandle upload = GetAsyncUploadHandle(object);
    bool queued = false;
    // An object whose upload still runs waits for it, whatever its kind.
    if (upload.HasUpload())
        queued = QueueObjectAfterUpload(queue, id, upload);
    else if (IsOfAssetKind(object->GetRuntimeTypeIndex(), 0, kTimeSlicedAssetKindCount))
        queued = queue->AddInstanceID(id);
    // A dropped object stays for the sweep after the read.
    if (queued)
        GetPersistentManager().MarkScheduledForIntegration(id, kStreamMutexHeld);
}

void LoadSceneOperation::Perform()
{
    if (IVRDevice* device = GetIVRDevice())
        device->BeforeSceneLoad();
    IGlobalIllumination* const gi = GetIGlobalIllumination();
    if (gi)
        gi->BeginSceneGILoad();
    PersistentManager& persistent = GetPersistentManager();

    dynamic_array<int32_t> preload(kMemTempAlloc);
    CollectPreloadAssets(persistent, m_Scene->GetSharedAssetsPath(), preload);

    // The level's objects, global managers left out; where each one goes.
    dynamic_array<int64_t> listed(kMemTempAlloc);
    dynamic_array<const Type*> classes(kMemTempAlloc);
    persistent.Lock(kStreamMutexHeld | kLoadingMutexHeld);
    persistent.GetLoadableObjectsWithClasses(m_LevelPath.c_str(), listed, classes);
    persistent.Unlock(kStreamMutexHeld | kLoadingMutexHeld);
    dynamic_array<int64_t> loadList(kMemTempAlloc);
    dynamic_array<uint8_t> sceneOwned(kMemTempAlloc);
    dynamic_array<uint8_t> awakeQueued(kMemTempAlloc);
    loadList.reserve(listed.size());
    for (uint64_t i = 0; i < listed.size(); ++i)
    {
        const Type* type = classes[i];
        if (type && type->IsDerivedFrom(GlobalGameManager::GetClassType()))
            continue;
        loadList.push_back(listed[i]);
        sceneOwned.push_back(IsSceneOwnedType(type) ? 0 : 1);
        awakeQueued.push_back(type && IsSceneTimeSlicedAssetType(*type) ? 0 : 1);
    }

    LoadProgress progress;
    progress.output = &m_Progress;
    progress.scale = kLoadedProgress;
    progress.total = static_cast<float>(preload.size() + loadList.size());
    progress.AddCallback(&QueueLoadedObjectForAwakeCallback, &m_TimeSliceQueue);
    persistent.LoadObjectsThreaded(preload.data(), preload.size(), &progress, true);

    persistent.SetObjectMemLabel(m_LevelPath.c_str(), m_Scene->GetLabel());
    const core::string& sharedAssets = m_Scene->GetSharedAssetsPath();
    if (!sharedAssets.empty())
        persistent.LoadFileCompletelyThreaded(sharedAssets.c_str(), nullptr, nullptr, -1, 0, &progress);
    QueueLoadedObjectsForTimeSlices();

    dynamic_array<int32_t> instanceIDs(kMemTempAlloc);
    instanceIDs.resize_filled(loadList.size(), 0);
    persistent.LoadFileCompletelyThreaded(m_LevelPath.c_str(), loadList.data(), instanceIDs.data(), static_cast<int64_t>(loadList.size()),
                                          kLoadWithIDBlock, &progress);

    dynamic_array<int32_t>& loadedObjects = m_Scene->GetLoadedObjects();
    dynamic_array<int32_t> awakeIDs(kMemTempAlloc);
    awakeIDs.reserve(instanceIDs.size());
    for (uint64_t i = 0; i < instanceIDs.size(); ++i)
    {
        if (instanceIDs[i] == 0)
            continue;
        if (sceneOwned[i])
            loadedObjects.push_back(instanceIDs[i]);
        if (awakeQueued[i])
            awakeIDs.push_back(instanceIDs[i]);
    }
    persistent.ExtractToAwakeQueue(awakeIDs.data(), awakeIDs.size(), m_AwakeQueue);
    QueueLoadedObjectsForTimeSlices();
    // Scriptable objects stored in the level belong to the scene too.
    for (const AwakeFromLoadItem& item : m_AwakeQueue.GetBucket(AwakeFromLoadQueue::kSortedBucket))
    {
        if (!item.object->Is<KavexBehaviour>())
            continue;
        const int32_t kind = static_cast<KavexBehaviour*>(item.object)->GetScriptType();
        if (kind == kScriptTypeScriptableObject || kind == kScriptTypeScriptableObjectKind)
            loadedObjects.push_back(item.instanceID);
    }
    if (gi)
        LoadSceneGI(*gi, *m_Scene, m_AwakeQueue);

    CloseFiles();
    SetProgress(kLoadedProgress);
}

void LoadSceneOperation::CloseFiles()
{
    PersistentManager& persistent = GetPersistentManager();
    if (!persistent.BelongsToLoadedAssetBundle(m_LevelPath.c_str()))
        persistent.UnloadStream(m_LevelPath.c_str());
    const core::string& sharedAssets = m_Scene->GetSharedAssetsPath();
    if (!sharedAssets.empty() && !persistent.BelongsToLoadedAssetBundle(sharedAssets.c_str()))
        persistent.UnloadStream(sharedAssets.c_str());
}

bool LoadSceneOperation::IntegrateTimeSliced(int32_t budgetMs)
{
    const bool finished = LoadOperation::IntegrateTimeSliced(budgetMs);
    // The step that drains the queues after the perform is not also the one that integrates.
    if (finished && GetState() == kOperationPerformed && !m_HeldOnce)
    {
        m_HeldOnce = true;
        return false;
    }
    return finished;
}
