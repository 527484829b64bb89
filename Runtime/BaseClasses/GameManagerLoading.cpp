/*
 * Loads global managers from a data file into the slots of the manager table, in two stages. The
 * first stage takes a fixed list of managers, the second those chosen by a mask and then the
 * assets listed in the PreloadData object. Both stages go through one helper that loads, stores
 * and checks the class. The first error text ends the stage, so a caller must test the result
 * before relying on the table.
 */
#include "Runtime/BaseClasses/GameManagerLoading.h"
#include <cstdio>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PreloadData.h"

namespace
{
// The managers the engine needs before graphics, in load order.
const int32_t kNoGraphicsManagers[] = {
    kManagerPlayerSettings, kManagerInputManager, kManagerBuildSettings,
    kManagerGraphicsSettings, kManagerQualitySettings, kManagerRuntimeInitializeOnLoadManager,
};

core::string FailedToLoadManagerText(int32_t index)
{
    char text[512];
    snprintf(text, sizeof(text),
             "Failed to load %s (internal index #%i).\r\nMost likely data file is corrupted, or built with mismatching\r\neditor and platform "
             "support versions.",
             GetManagerClassName(index), static_cast<int>(index));
    return core::string(text, kMemTempAlloc);
}

// The manager of the slot into the table; the failure text when it is missing
// or of another class, since later code relies on every registered slot.
core::string LoadManagerIntoSlot(const char* path, int32_t index)
{
    Object* manager = LoadGameManagerFromFile(path, index);
    // The object is stored before its class is checked, so an error text does not mean that the
    // slot was left untouched.
    SetManagerAtIndex(index, manager);
    const Type* expected = GetGameManagerTable().types[index];
    if (!manager || !expected || !manager->IsDerivedFrom(expected))
        return FailedToLoadManagerText(index);
    return core::string(kMemTempAlloc);
}
} // namespace

Object* LoadGameManagerFromFile(const char* path, int32_t index)
{
    // Slots count from 0 and local identifiers from 1: slot 0 asks for identifier 1.
    const int32_t instanceID = GetPersistentManager().GetInstanceIDFromPathAndLocalID(path, index + 1);
    Object* object = ResolvePPtrInstanceID(instanceID);
    if (!object || !object->IsDerivedFrom(Object::GetClassType()))
        return nullptr;
    return object;
}

core::string LoadGlobalGameManagersNoGraphics(const char* path)
{
    for (int32_t index : kNoGraphicsManagers)
    {
        core::string error = LoadManagerIntoSlot(path, index);
        if (!error.empty())
            return error;
    }
    return core::string(kMemTempAlloc);
}

core::string LoadGlobalGameManagersGraphics(const char* path, const char* preloadDataPath, uint32_t indexMask)
{
    const GameManagerTable& table = GetGameManagerTable();
    for (int32_t index = 0; index < kGlobalManagerCount; ++index)
    {
        // Bit i of the mask stands for slot i: a mask of 5 (binary 101) loads slots 0 and 2. Slots
        // with no registered type are skipped without an error.
        if ((indexMask & (1u << index)) == 0 || !table.types[index])
            continue;
        // A manager already loaded is found in memory.
        core::string error = LoadManagerIntoSlot(path, index);
        if (!error.empty())
            return error;
    }

    PersistentManager& persistent = GetPersistentManager();
    const int32_t preloadID = persistent.GetInstanceIDFromPathAndLocalID(preloadDataPath, 1);
    Object* object = ResolvePPtrInstanceID(preloadID);
    const Type* preloadType = FindTypeByNameGlobal("PreloadData", 0);
    if (!object || !preloadType || !object->IsDerivedFrom(preloadType))
        return core::string("PreloadData is missing. It should always be there.", kMemTempAlloc);

    dynamic_array<PPtr<Object>>& assets = static_cast<PreloadData*>(object)->GetAssets();
    dynamic_array<int32_t> ids(kMemTempAlloc);
    ids.reserve(assets.size());
    for (const PPtr<Object>& asset : assets)
        ids.push_back(asset.GetInstanceID());
    // The filter gets a bare pointer and a count, so it can change ids in place but cannot shorten
    // the array. The load below therefore passes the same count.
    FilterLoadedInstanceIDs(ids.data(), ids.size());
    persistent.LoadObjectsThreaded(ids.data(), ids.size(), nullptr, true);
    // A result other than zero counts as failure here.
    if (persistent.LoadFileCompletely(preloadDataPath))
        return core::string("PlayerInitEngineGraphics: Loading game manager assets failed", kMemTempAlloc);
    return core::string(kMemTempAlloc);
}
