// Resolving scene names and build indices, and starting loads.
#include <cstdio>
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/PreloadManager/LoadSceneOperation.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/UnloadUnusedAssetsOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/SceneManager/SceneLoading";

// Both formats used here take a single %d, so index 3 gives "level3" or "sharedassets3.assets".
// The longest possible number still fits the 64 characters; a longer format would be cut by
// snprintf without any error.
core::string IndexedName(const char* format, int32_t index)
{
    char text[64];
    snprintf(text, sizeof(text), format, static_cast<int>(index));
    return core::string(text, kMemString);
}

void LogLoadError(const char* message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, line));
}
} // namespace

// Index -1 asks for a lookup by name, while a different index is taken as given and the name is
// ignored. With three scenes in the build, index 2 gives the third path, "level2" and
// "sharedassets2.assets"; index 3 gives false.
bool GetSceneLoadInfo(const char* name, int32_t buildIndex, SceneLoadInfo& out)
{
    // Reset first, so that a failed call leaves build index -1 and empty texts instead of what an
    // earlier call wrote.
    out = SceneLoadInfo();
    const BuildSettings* settings = GetBuildSettingsPtr();
    // Without build settings the count is 0. Every index then fails the range checks below, which
    // is why settings can be used further down without another null check.
    const uint64_t sceneCount = settings ? settings->GetScenes().size() : 0;
    // No asset bundle ever holds a scene in this build: names go to the build settings.
    int32_t index = buildIndex;
    if (index == -1)
        index = settings && name ? settings->GetSceneBuildIndex(TextSpan(name)) : -1;
    else if (static_cast<uint32_t>(index) >= sceneCount)
        return false;
    // A name that was not found arrives here as -1 and skips the block, so out keeps its empty
    // texts and the next test rejects it.
    if (index >= 0 && static_cast<uint64_t>(index) < sceneCount)
    {
        out.path = settings->GetScenes()[static_cast<uint64_t>(index)];
        out.levelFile = IndexedName("level%d", index);
        out.buildIndex = index;
    }
    if (out.path.empty() && out.levelFile.empty())
        return false;
    out.sharedAssetsFile = IndexedName("sharedassets%d.assets", out.buildIndex);
    return true;
}

// Resolves the scene first and creates nothing until that has succeeded. Callers must expect null,
// either after the error logged here or when the manager could not create the scene or its
// operation.
LoadSceneOperation* LoadSceneAsyncByNameOrIndex(const char* name, int32_t buildIndex, bool additive, uint32_t physicsFlags,
                                                bool mustCompleteNextFrame)
{
    SceneLoadInfo info;
    if (!GetSceneLoadInfo(name, buildIndex, info))
    {
        char message[1024];
        // The order picks the message: a given index is named even if a name came with it, then
        // the name, and last the case where neither is usable. A very long name is cut at the
        // buffer's end.
        if (buildIndex >= 0)
            snprintf(message, sizeof(message),
                     "Scene with build index: %d couldn't be loaded because it has not been added to the build settings.\nTo add a "
                     "scene to the build settings use the menu File->Build Settings...",
                     static_cast<int>(buildIndex));
        else if (name && *name)
            snprintf(message, sizeof(message),
                     "Scene '%s' couldn't be loaded because it has not been added to the build settings or the AssetBundle has not "
                     "been loaded.\nTo add a scene to the build settings use the menu File->Build Settings...",
                     name);
        else
            snprintf(message, sizeof(message), "Cannot load scene: Invalid scene name (empty string) and invalid build index %d",
                     static_cast<int>(buildIndex));
        LogLoadError(message, __LINE__);
        return nullptr;
    }
    SceneLoadRequest request;
    request.loadMode = additive ? kLoadSceneAdditive : kLoadSceneSingle;
    request.physicsFlags = physicsFlags;
    request.mustCompleteNextFrame = mustCompleteNextFrame;
    return GetSceneManager().LoadSceneAsync(info.path.c_str(), info.levelFile.c_str(), info.sharedAssetsFile.c_str(), GUID(),
                                            info.buildIndex, request, nullptr);
}

// Creates the scene record and queues the operation that fills it. The returned operation carries
// a reference for the caller, which LoadScene() gives back with Release().
LoadSceneOperation* RuntimeSceneManager::LoadSceneAsync(const char* path, const char* levelFile, const char* sharedAssetsFile,
                                                        const GUID& guid, int32_t buildIndex, const SceneLoadRequest& request,
                                                        RuntimeScene** outScene)
{
    RuntimeScene* scene = RuntimeScene::Create(kMemSceneLoad, path, sharedAssetsFile, guid, buildIndex);
    if (!scene)
        return nullptr;
    // The list takes over the reference from Create(); RemoveScene() releases it again, also in
    // the failure path below.
    m_Scenes.push_back(scene);
    scene->CreateLocalPhysicsScenes(request.physicsFlags);

    LoadSceneOperation* operation = LoadSceneOperation::Create(scene, levelFile, request.loadMode, request.mustCompleteNextFrame);
    if (!operation)
    {
        RemoveScene(scene);
        return nullptr;
    }
    scene->SetLoadState(RuntimeScene::kLoading);
    // A second reference, for the loading list. RemoveFromLoadingScenes() gives it back, so the
    // two lists can drop the scene in either order.
    scene->Retain();
    m_LoadingScenes.push_back(scene);
    // Queued only once the scene has its state, physics scenes and list entries, since the
    // operation may be worked on from here on.
    GetPreloadManager().AddToQueue(operation);
    // The unused assets go after the scene that replaces the others.
    if (request.loadMode == kLoadSceneSingle)
    {
        if (UnloadUnusedAssetsOperation* unload = UnloadUnusedAssetsOperation::Create(true, false))
            unload->Release();
    }
    if (outScene)
        *outScene = scene;
    return operation;
}

// Runs the asynchronous load and blocks until it ends. The scene returned is still owned by the
// scene list, so the caller must not release it.
RuntimeScene* RuntimeSceneManager::LoadScene(const char* path, const char* levelFile, const char* sharedAssetsFile, const GUID& guid,
                                             int32_t buildIndex, const SceneLoadRequest& request)
{
    SceneLoadRequest forced = request;
    forced.mustCompleteNextFrame = true;
    RuntimeScene* scene = nullptr;
    LoadSceneOperation* operation = LoadSceneAsync(path, levelFile, sharedAssetsFile, guid, buildIndex, forced, &scene);
    if (!operation)
        return nullptr;
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    // Read before the Release() below, which may destroy the operation.
    const bool loaded = operation->IsDone();
    if (!loaded)
    {
        // Its load was cancelled (the wait said why): the scene would stay
        // loading for ever, and a loading scene cannot be unloaded.
        RemoveFromLoadingScenes(scene);
        // This drops the second of the two list references, so the scene may be gone afterwards
        // and null is returned in its place.
        RemoveScene(scene);
    }
    operation->Release();
    return loaded ? scene : nullptr;
}
