#pragma once
// Scene loads over levels the content builder writes: the test classes the
// levels hold (a probe component, level managers for slots 20-23, assets), a
// built Data folder mounted as the player mounts it, and a log of what the
// load does in order.
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "tests/Support/ContentFolder.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tools/ContentBuilder/ContentBuilder.h"

class PathNamePersistentManager;
class LoadSceneOperation;

// What the load did, in order: "before <mode>", "after <mode>" (the awake
// callbacks), "awake <object name> <mode>" (probes and managers), "destroy
// <object name>" (probes), "level <build index>" (the level message), "post
// load", "did load".
extern std::vector<std::string> gSceneLoadLog;
// Called by every probe as it wakes and as it is destroyed (null: nothing).
extern void (*gSceneLoadProbeWork)();

// A named asset of the test levels, one class per kind (each may be
// registered under a class name of its own); logs "awake <name> <mode>".
template <int Kind>
class SceneLoadAsset : public NamedObject
{
public:
    SceneLoadAsset(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static Type sType;
    static const Type* GetClassType() { return &sType; }
    const Type* GetType() const override { return &sType; }
    void AwakeFromLoad(int32_t mode) override { gSceneLoadLog.push_back("awake " + std::string(GetName()) + " " + std::to_string(mode)); }
};
template <int Kind>
Type SceneLoadAsset<Kind>::sType;

template <class T>
void RegisterSceneLoadClass(const Type* base, const char* name, int32_t classID)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&T::sType, base, name, "", classID, sizeof(T), false);
    desc.init.factory = &ProduceObjectOfClass<T>;
    RegisterRuntimeType(desc);
}

class SceneLoadTest : public ObjectModelTest
{
protected:
    void RegisterTestClasses() override;
    // Levels built beside the fixture's own: (file name, source text).
    virtual std::vector<std::pair<std::string, std::string>> ExtraLevels() const { return {}; }
    void SetUp() override;
    void TearDown() override;

    // The instance id the player's persistent manager gives (file, local id).
    int32_t IDOf(const char* file, int64_t localID);
    // Queues the load of build scene index from "level<index>" and "sharedassets<index>.assets".
    LoadSceneOperation* StartLoad(int32_t buildIndex, int32_t mode, RuntimeScene** scene = nullptr);
    // The same, waiting for it.
    RuntimeScene* Load(int32_t buildIndex, int32_t mode);
    // Frames of UpdatePreloading until the operation is done (at most about two seconds).
    bool RunFramesUntilDone(LoadSceneOperation& operation);
    // Entries of the log containing the text.
    size_t CountLogged(const std::string& text) const;

    ContentFolder m_Folder;
    ContentBuildResult m_Result;
    std::unique_ptr<PathNamePersistentManager> m_Manager;
};
