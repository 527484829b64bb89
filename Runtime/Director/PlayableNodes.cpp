#include "Runtime/Director/PlayableNodes.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "Runtime/Utilities/dynamic_block_array.h"

namespace
{
constexpr uint32_t kVersionStep = 2; // the lowest bit belongs to the handles

struct PlayableNodePool
{
    dynamic_block_array<PlayableNode, 64> nodes{kMemDirector};
    dynamic_array<PlayableNode*> free{kMemDirector};
};

RuntimeStatic<PlayableNodePool> gPlayableNodes(kMemDirector, "Director", "PlayableNodes", RuntimeStaticCreation::kOnFirstUse);

const char kInvalidPlayableMessage[] = "The Playable is invalid. It has either been Disposed or was never created.";
const char kNullPlayableParameter[] = "The Playable is null.";
} // namespace

HPlayable CreatePlayableNode(ScriptingClassPtr managedType)
{
    PlayableNodePool& pool = *gPlayableNodes;
    PlayableNode* node;
    if (!pool.free.empty())
    {
        node = pool.free.back();
        pool.free.pop_back();
    }
    else
    {
        node = &pool.nodes.emplace_back();
        node->m_Version = kVersionStep;
    }
    const uint32_t version = node->m_Version;
    *node = PlayableNode();
    node->m_Version = version;
    node->m_ManagedType = managedType;
    node->m_Alive = true;
    return HPlayable{node, node->m_Version};
}

void DestroyPlayableNode(const HPlayable& handle)
{
    if (!PlayableHandleIsValid(handle))
        return;
    PlayableNodePool& pool = *gPlayableNodes;
    PlayableNode* node = handle.m_Node;
    if (!node->m_Alive)
        return;
    node->m_Alive = false;
    node->m_ManagedType = nullptr;
    node->m_Version += kVersionStep;
    pool.free.push_back(node);
}

bool PlayableHandleIsValid(const HPlayable& handle)
{
    return handle.m_Node != nullptr && handle.m_Node->m_Version == (handle.m_Version & ~1u);
}

bool PlayableValidityChecks(const HPlayable& handle, ScriptingExceptionPtr* exception)
{
    if (PlayableHandleIsValid(handle) || IsNullPlayableHandle(handle))
        return true;
    *exception = Scripting::CreateArgumentException("%s", kInvalidPlayableMessage);
    return false;
}

ScriptingObjectPtr GetPlayableTypeOf(const HPlayable& handle, ScriptingExceptionPtr* exception)
{
    if (!PlayableValidityChecks(handle, exception))
        return nullptr;
    if (IsNullPlayableHandle(handle))
    {
        *exception = Scripting::CreateArgumentNullException(kNullPlayableParameter);
        return nullptr;
    }
    ScriptingClassPtr type = handle.m_Node->m_ManagedType;
    return type ? Scripting::ClassToSystemType(type) : nullptr;
}
