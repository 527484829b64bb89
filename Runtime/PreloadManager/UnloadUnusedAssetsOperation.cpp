#include "Runtime/PreloadManager/UnloadUnusedAssetsOperation.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Serialize/PersistentManager.h"

namespace
{
const char* const kSourceFile = "Runtime/PreloadManager/UnloadUnusedAssetsOperation";
}

UnloadUnusedAssetsOperation* UnloadUnusedAssetsOperation::Create(bool walkScriptReferences, bool allNonPersistentAreRoots)
{
    UnloadUnusedAssetsOperation* operation =
        NewThreadShared<UnloadUnusedAssetsOperation>(kMemDefault, kSourceFile, __LINE__, walkScriptReferences, allNonPersistentAreRoots);
    if (operation)
        GetPreloadManager().AddToQueue(operation);
    return operation;
}

UnloadUnusedAssetsOperation::UnloadUnusedAssetsOperation(MemLabelId label, bool walkScriptReferences, bool allNonPersistentAreRoots)
    : LoadOperation(label, kMemDynamicArray), m_WalkScriptReferences(walkScriptReferences), m_AllNonPersistentAreRoots(allNonPersistentAreRoots)
{
}

void UnloadUnusedAssetsOperation::Perform()
{
    GetPersistentManager().UnloadUnusedStreams();
}

void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    GarbageCollectSharedAssets(m_WalkScriptReferences, m_AllNonPersistentAreRoots);
    SetProgress(1.0f);
}
