#pragma once
// The unload of unused assets queued behind every single-mode scene load:
// the loading thread closes the serialized files nothing loaded uses any
// more and waits; the main thread then collects the unused assets.
#include "Runtime/PreloadManager/PreloadManagerOperation.h"

class UnloadUnusedAssetsOperation : public LoadOperation
{
public:
    // Made with one reference for the caller and queued at once.
    static UnloadUnusedAssetsOperation* Create(bool walkScriptReferences, bool allNonPersistentAreRoots);
    UnloadUnusedAssetsOperation(MemLabelId label, bool walkScriptReferences, bool allNonPersistentAreRoots);

    void Perform() override;
    bool IntegrateTimeSliced(int32_t) override { return true; }
    void IntegrateMainThread() override;
    bool CanPerformWhileObjectsLoading() override { return false; }

private:
    bool m_WalkScriptReferences;
    bool m_AllNonPersistentAreRoots;
};
