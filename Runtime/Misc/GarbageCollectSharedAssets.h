#pragma once
// The collection of unused assets: a mark-and-sweep over the engine's objects
// that finds everything still reachable from the running scenes, the global
// managers, script statics and the modules that hold assets, and destroys
// every other asset. Main thread; one collection at a time.
#include <cstdint>
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"

struct UnusedAssetsCollection;

// The marking interface of a running collection: modules mark what they hold
// (collectUsedObjectsForUnload) and object references reach it as the functor
// of the reference-remapping transfer.
class GenericSlowGarbageCollector final : public GenerateIDFunctor
{
public:
    explicit GenericSlowGarbageCollector(UnusedAssetsCollection& collection) : m_Collection(collection) {}

    // Marks the object of the id when it is a candidate not marked yet.
    void MarkInstanceIDAsUsed(int32_t instanceID);
    // Marks and leaves the reference as it is.
    int32_t MapInstanceID(int32_t instanceID, uint32_t metaFlags) override;

private:
    UnusedAssetsCollection& m_Collection;
};

// walkScriptReferences: managed statics and script instances are roots and
// script components are walked through the scripting runtime rather than
// their serialized fields. allNonPersistentAreRoots: every object not from a
// file is kept. A scene's unload passes (true, false).
void GarbageCollectSharedAssets(bool walkScriptReferences, bool allNonPersistentAreRoots);
