/*
 * Holds a scene's path and name, its ordered root transforms, the ids of its level game managers
 * and the handles of its physics scenes. Roots form a circular doubly linked list through nodes
 * supplied by the caller, with m_Roots as the sentinel, so adding, removing and merging allocate
 * nothing. Managers pass through three steps: ExtractLevelGameManagers fills the slots from the
 * load queue or with defaults, InstallLevelGameManagers puts them in the global manager table, and
 * DestroyLevelGameManagers ends them. The destructor handles physics scenes and roots but not
 * managers.
 */
#include "Runtime/BaseClasses/RuntimeScene.h"
#include <cstdio>
#include <new>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/SceneManager/RuntimeScene";

// The last path component without its extension.
core::string NameOfPath(const char* path)
{
    const char* start = path;
    for (const char* c = path; *c; ++c)
    {
        if (*c == '/')
            start = c + 1;
    }
    // The search for the dot starts after the last slash, so dots in folder names don't count. The
    // last dot wins: "Levels/v1.0/Intro.old.unity" gives "Intro.old", and a path ending in a slash
    // gives an empty name.
    const char* end = start;
    const char* dot = nullptr;
    for (; *end; ++end)
    {
        if (*end == '.')
            dot = end;
    }
    return core::string(TextSpan(start, static_cast<uint64_t>((dot ? dot : end) - start)), kMemString);
}

// A handle that is neither -1 nor the module's default scene is the scene's own.
void ReleasePhysicsScene(IPhysicsScenes* physics, int32_t& handle)
{
    if (physics && handle != -1 && handle != physics->GetDefaultPhysicsSceneHandle())
        physics->DestroyPhysicsScene(handle);
    // Reset even when the module is absent or the handle was the default one, so a second release
    // does nothing.
    handle = -1;
}
} // namespace

void SceneRootNode::Unlink()
{
    // A null next marks a node that is already out of the list, which makes a repeated call
    // harmless. Linked nodes always have two neighbours, because the sentinel closes the ring, so
    // no end checks are needed. The owner is kept.
    if (next)
    {
        next->previous = previous;
        previous->next = next;
    }
    next = nullptr;
    previous = nullptr;
    scene = nullptr;
}

RuntimeScene* RuntimeScene::Create(MemLabelId label, const char* path, const char* sharedAssetsPath, const GUID& guid, int32_t buildIndex)
{
    return NewThreadShared<RuntimeScene>(label, kSourceFile, __LINE__, AllocateNextLowestInstanceID(), path, sharedAssetsPath, guid,
                                         buildIndex);
}

RuntimeScene::RuntimeScene(MemLabelId label, int32_t handle, const char* path, const char* sharedAssetsPath, const GUID& guid,
                           int32_t buildIndex)
    : ThreadSharedObject(label)
    , m_Handle(handle)
    , m_Path(kMemString)
    , m_Name(kMemString)
    , m_SharedAssetsPath(sharedAssetsPath ? sharedAssetsPath : "", kMemString)
    , m_Guid(guid)
    , m_BuildIndex(buildIndex)
    , m_LoadingState(kNotLoaded)
    , m_LevelGameManagers{}
    , m_SceneMask(kDefaultSceneMask)
    , m_PhysicsSceneHandle(0)
    , m_PhysicsScene2DHandle(0)
    , m_LoadedObjects(kMemDynamicArray)
{
    // An empty list is the sentinel pointing at itself in both directions; every walk ends on
    // coming back to it.
    m_Roots.next = &m_Roots;
    m_Roots.previous = &m_Roots;
    // NameOfPath reads the string at once, so null must be replaced before the call.
    SetPath(path ? path : "");
}

RuntimeScene::~RuntimeScene()
{
    ReleaseLocalPhysicsScenes();
    // Roots that outlive the scene are left unlinked, never pointing at freed memory.
    DetachAllRoots();
}

void RuntimeScene::SetPath(const char* path)
{
    m_Path = path;
    m_Name = NameOfPath(path);
}

uint64_t RuntimeScene::GetRootCount() const
{
    // Counted by walking the list, as no total is stored; the cost grows with the number of roots.
    uint64_t count = 0;
    for (const SceneRootNode* node = m_Roots.next; node != &m_Roots; node = node->next)
        ++count;
    return count;
}

Transform* RuntimeScene::GetRootAt(uint64_t index) const
{
    uint64_t i = 0;
    // Also a walk from the front, so visiting all roots by index takes quadratic time. An index
    // past the end returns null.
    for (const SceneRootNode* node = m_Roots.next; node != &m_Roots; node = node->next, ++i)
    {
        if (i == index)
            return node->owner;
    }
    return nullptr;
}

void RuntimeScene::AddRoot(Transform& root, SceneRootNode& node)
{
    // A linked node is left where it is, even if it belongs to another scene; unlink it first to
    // move it.
    if (node.IsLinked())
        return;
    node.owner = &root;
    node.scene = this;
    node.previous = m_Roots.previous;
    node.next = &m_Roots;
    // The old tail must be updated before m_Roots.previous is overwritten, since that is the only
    // way to reach it here. Roots therefore keep the order in which they were added.
    m_Roots.previous->next = &node;
    m_Roots.previous = &node;
}

void RuntimeScene::RemoveRoot(SceneRootNode& node)
{
    node.Unlink();
}

void RuntimeScene::DetachAllRoots()
{
    while (m_Roots.next != &m_Roots)
        m_Roots.next->Unlink();
}

void RuntimeScene::SpliceRootsFrom(RuntimeScene& source)
{
    // With an empty source, first and last would be the source's own sentinel, which would then be
    // linked into this scene's ring.
    if (&source == this || source.m_Roots.next == &source.m_Roots)
        return;
    // Runs before any relinking, because the walk relies on the source ring still closing at its
    // own sentinel.
    for (SceneRootNode* node = source.m_Roots.next; node != &source.m_Roots; node = node->next)
        node->scene = this;
    SceneRootNode* first = source.m_Roots.next;
    SceneRootNode* last = source.m_Roots.previous;
    // Joins the whole chain after the current tail: A, B here and C, D in the source become A, B,
    // C, D, and the source is left empty.
    first->previous = m_Roots.previous;
    m_Roots.previous->next = first;
    last->next = &m_Roots;
    m_Roots.previous = last;
    source.m_Roots.next = &source.m_Roots;
    source.m_Roots.previous = &source.m_Roots;
}

int32_t RuntimeScene::GetLevelGameManagerID(int32_t slot) const
{
    // Slots are indices into the global manager table, while the array starts at zero:
    // kFirstLevelGameManagerSlot + 2 reads element 2. Slots outside the level range give 0, which
    // means no manager.
    const int32_t index = slot - kFirstLevelGameManagerSlot;
    return index >= 0 && index < kLevelGameManagerCount ? m_LevelGameManagers[index] : 0;
}

Object* RuntimeScene::GetLevelGameManager(int32_t slot) const
{
    const int32_t id = GetLevelGameManagerID(slot);
    return id != 0 ? Object::IDToPointer(id) : nullptr;
}

void RuntimeScene::ExtractLevelGameManagers(AwakeFromLoadQueue& queue)
{
    const GameManagerTable& table = GetGameManagerTable();
    // Only forgets the ids; managers from an earlier load are not destroyed here.
    for (int32_t& id : m_LevelGameManagers)
        id = 0;
    for (int32_t i = 0; i < kLevelGameManagerCount; ++i)
    {
        const Type* type = table.types[kFirstLevelGameManagerSlot + i];
        if (!type)
            continue;
        for (const AwakeFromLoadItem& item : queue.GetBucket(AwakeFromLoadQueue::kManagerBucket))
        {
            // The type must match exactly, so an object of a derived type does not fill the slot.
            if (item.type != type)
                continue;
            // The first manager found keeps the slot. Later ones are logged and skipped, but this
            // method does not take them out of the queue.
            if (GetLevelGameManager(kFirstLevelGameManagerSlot + i))
            {
                char message[256];
                snprintf(message, sizeof(message), "Multiple managers are loaded of type: %s", type->GetName());
                SubmitLogEntry(MakeLogEntry(message, kLogModeError, kSourceFile, __LINE__));
                continue;
            }
            m_LevelGameManagers[i] = item.object->Is<LevelGameManager>() ? item.instanceID : 0;
        }
    }
    for (int32_t i = 0; i < kLevelGameManagerCount; ++i)
    {
        const Type* type = table.types[kFirstLevelGameManagerSlot + i];
        if (!type || GetLevelGameManager(kFirstLevelGameManagerSlot + i))
            continue;
        Object* manager = Object::Produce(type, type, 0, kMemBaseObject, kCreateRegistered);
        if (!manager)
            continue;
        // A default manager does not go through the load queue, so it is reset and awakened here
        // before its id is stored.
        manager->Reset();
        manager->AwakeFromLoad(kAwakeFromLoadDefault);
        manager->SetName(type->GetName());
        m_LevelGameManagers[i] = manager->GetInstanceID();
    }
}

void RuntimeScene::InstallLevelGameManagers()
{
    for (int32_t i = 0; i < kLevelGameManagerCount; ++i)
    {
        // An empty slot makes no call, so this method leaves that table entry as it was.
        if (Object* manager = GetLevelGameManager(kFirstLevelGameManagerSlot + i))
            SetManagerAtIndex(kFirstLevelGameManagerSlot + i, manager);
    }
}

void RuntimeScene::DestroyLevelGameManagers()
{
    for (int32_t& id : m_LevelGameManagers)
    {
        if (Object* manager = id != 0 ? Object::IDToPointer(id) : nullptr)
            DestroyObjectChecked(manager, false);
        // Cleared even if the object was already gone, so a second call finds nothing to destroy.
        id = 0;
    }
}

void RuntimeScene::CreateLocalPhysicsScenes(uint32_t physicsFlags)
{
    // The two flags are independent, and a missing module leaves its handle unchanged.
    if (physicsFlags & kLocalPhysics2D)
    {
        if (IPhysics2D* physics = GetIPhysics2D())
            m_PhysicsScene2DHandle = physics->CreatePhysicsScene();
    }
    if (physicsFlags & kLocalPhysics3D)
    {
        if (IPhysics* physics = GetIPhysics())
            m_PhysicsSceneHandle = physics->CreatePhysicsScene();
    }
}

void RuntimeScene::ReleaseLocalPhysicsScenes()
{
    ReleasePhysicsScene(GetIPhysics2D(), m_PhysicsScene2DHandle);
    ReleasePhysicsScene(GetIPhysics(), m_PhysicsSceneHandle);
}
