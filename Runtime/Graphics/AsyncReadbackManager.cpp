/*
 * Runs read-back requests for scripts from a pool of nodes that move between three lists: free,
 * pending and done. A request takes a node, starts the read-back in the node's buffer and returns
 * a handle made of the node and its version. Update, registered as a player loop system, moves
 * finished nodes to the done list, calls their callbacks, and recycles them at the start of the
 * next update. All requests are released before a script domain unloads and when the manager is
 * destroyed.
 */
#include "Runtime/Graphics/AsyncReadbackManager.h"
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace
{
const char kSourceFile[] = "Runtime/Graphics/AsyncReadbackManager";
const char kUpdateSystem[] = "EarlyUpdate/UpdateAsyncReadbackManager";
AsyncReadbackManager* gAsyncReadbackManager = nullptr;

void UpdateAsyncReadbackManager()
{
    if (gAsyncReadbackManager)
        gAsyncReadbackManager->Update();
}

void ReleaseAllBeforeDomainUnload()
{
    if (gAsyncReadbackManager)
        gAsyncReadbackManager->ReleaseAll();
}
} // namespace

// The list is a ring closed by its head, so no end needs a special case. The node is unlinked
// first, which makes this a move from whichever list held it.
void AsyncReadbackManager::List::PushBack(ReadbackListNode& node)
{
    node.RemoveFromList();
    node.m_Prev = head.m_Prev;
    node.m_Next = &head;
    head.m_Prev->m_Next = &node;
    head.m_Prev = &node;
}

void AsyncReadbackManager::List::PushFront(ReadbackListNode& node)
{
    node.RemoveFromList();
    node.m_Prev = &head;
    node.m_Next = head.m_Next;
    head.m_Next->m_Prev = &node;
    head.m_Next = &node;
}

uint32_t AsyncReadbackManager::Count(const List& list)
{
    uint32_t count = 0;
    for (const ReadbackListNode* node = list.head.m_Next; node != &list.head; node = node->m_Next)
        ++count;
    return count;
}

void AsyncReadbackManager::Create()
{
    if (gAsyncReadbackManager)
        return;
    void* memory = AllocateMemory(sizeof(AsyncReadbackManager), alignof(AsyncReadbackManager), kMemDefault, 0, kSourceFile, __LINE__);
    gAsyncReadbackManager = new (memory) AsyncReadbackManager();
    RegisterPlayerLoopSystem(kUpdateSystem, &UpdateAsyncReadbackManager);
    GlobalCallbacks::Get().beforeDomainUnload.Register(&ReleaseAllBeforeDomainUnload);
}

void AsyncReadbackManager::Destroy()
{
    if (!gAsyncReadbackManager)
        return;
    // Both hooks are taken away before the object they reach through the global pointer is
    // destroyed.
    GlobalCallbacks::Get().beforeDomainUnload.Unregister(&ReleaseAllBeforeDomainUnload);
    RegisterPlayerLoopSystem(kUpdateSystem, nullptr);
    gAsyncReadbackManager->~AsyncReadbackManager();
    FreeMemory(gAsyncReadbackManager, kMemDefault);
    gAsyncReadbackManager = nullptr;
}

AsyncReadbackManager* AsyncReadbackManager::Get()
{
    return gAsyncReadbackManager;
}

AsyncReadbackManager::AsyncReadbackManager() = default;

AsyncReadbackManager::~AsyncReadbackManager()
{
    // Moves pending and done nodes to the free list, so the loop below reaches every node on the
    // three lists.
    ReleaseAll();
    while (!m_Free.IsEmpty())
    {
        ManagedReadbackRequest& node = NodeOf(m_Free.head.m_Next);
        // Unlinking comes before freeing, or the head would go on pointing at released memory.
        node.RemoveFromList();
        node.~ManagedReadbackRequest();
        FreeMemory(&node, kMemDefault);
    }
}

ManagedReadbackRequest* AsyncReadbackManager::Acquire()
{
    if (!m_Free.IsEmpty())
    {
        ManagedReadbackRequest& node = NodeOf(m_Free.head.m_Next);
        node.RemoveFromList();
        return &node;
    }
    void* memory = AllocateMemory(sizeof(ManagedReadbackRequest), alignof(ManagedReadbackRequest), kMemDefault, 0, kSourceFile, __LINE__);
    return memory ? new (memory) ManagedReadbackRequest() : nullptr;
}

// Dispose blocks if the device is still working on the request. The version bump makes older
// handles stale: one made at version 3 no longer matches the node at version 4. PushBack also
// unlinks the node from its present list, which is what lets the emptying loops end.
void AsyncReadbackManager::Recycle(ManagedReadbackRequest& node)
{
    node.buffer.Dispose();
    ++node.version;
    node.callback.ReleaseAndClear();
    m_Free.PushBack(node);
}

ManagedReadbackRequest* AsyncReadbackManager::AcquirePending(uint64_t bytes)
{
    ManagedReadbackRequest* node = Acquire();
    if (!node)
        return nullptr;
    node->buffer.Init(bytes, true);
    m_Pending.PushBack(*node);
    return node;
}

AsyncGPUReadbackRequest AsyncReadbackManager::RequestBuffer(const ComputeBuffer* buffer, uint32_t size, uint32_t offset)
{
    // Checked before a node is taken, so a bad request returns an empty handle and leaves the
    // lists alone.
    const uint32_t bytes = ValidateBufferReadback(buffer, size, offset);
    ManagedReadbackRequest* node = bytes == 0 ? nullptr : AcquirePending(bytes);
    if (!node)
        return AsyncGPUReadbackRequest();
    // The result can be ignored: a node whose request was refused is not in progress, so the next
    // Update moves it to the done list and its callback still runs.
    node->buffer.RequestBuffer(buffer, size, offset);
    return AsyncGPUReadbackRequest{node, node->version};
}

AsyncGPUReadbackRequest AsyncReadbackManager::RequestTexture(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y,
                                                             uint32_t height, uint32_t z, uint32_t depth, uint32_t destinationFormat)
{
    const uint64_t bytes = ValidateTextureReadback(texture, mip, x, width, y, height, z, depth, destinationFormat);
    ManagedReadbackRequest* node = bytes == 0 ? nullptr : AcquirePending(bytes);
    if (!node)
        return AsyncGPUReadbackRequest();
    node->buffer.RequestTexture(texture, mip, x, width, y, height, z, depth, destinationFormat);
    return AsyncGPUReadbackRequest{node, node->version};
}

void AsyncReadbackManager::SetCallback(ManagedReadbackRequest* node, ScriptingObjectPtr callback)
{
    if (!node)
        return;
    node->callback.ReleaseAndClear();
    if (!callback)
        return;
    // Only a request in progress keeps the callback, by a strong reference. Otherwise it is called
    // at once and not stored, so Update does not call it a second time.
    if (node->buffer.GetStatus() == kReadbackInProgress)
    {
        node->callback.AcquireStrong(callback);
        return;
    }
    InvokeReadbackCallback(AsyncGPUReadbackRequest{node, node->version}, callback);
}

void AsyncReadbackManager::Update()
{
    if (m_Pending.IsEmpty() && m_Done.IsEmpty())
        return;
    // Results of the previous update end here: a finished node's data can be read from the update
    // that found it done until the next one.
    while (!m_Done.IsEmpty())
        Recycle(NodeOf(m_Done.head.m_Next));
    // Newest first, each finished one put in front: the done list keeps request order.
    for (ReadbackListNode* links = m_Pending.head.m_Prev; links != &m_Pending.head;)
    {
        // Saved first, because PushFront relinks the node into the other list. With A, B and C
        // finished, C goes in first, then B before it, then A, giving A, B, C.
        ReadbackListNode* older = links->m_Prev;
        ManagedReadbackRequest& node = NodeOf(links);
        if (node.buffer.Update(false) != kReadbackInProgress)
            m_Done.PushFront(node);
        links = older;
    }
    // A callback may make requests of its own: those wait in the pending list.
    for (ReadbackListNode* links = m_Done.head.m_Next; links != &m_Done.head; links = links->m_Next)
    {
        ManagedReadbackRequest& node = NodeOf(links);
        if (!node.callback.HasTarget())
            continue;
        if (ScriptingObjectPtr callback = node.callback.Resolve())
            InvokeReadbackCallback(AsyncGPUReadbackRequest{&node, node.version}, callback);
        // Released even when the target could not be resolved. The node itself stays on the done
        // list, so its data remains available after the callback.
        node.callback.ReleaseAndClear();
    }
}

// Callbacks are dropped without being called, and pending requests are waited for while they are
// recycled.
void AsyncReadbackManager::ReleaseAll()
{
    while (!m_Done.IsEmpty())
        Recycle(NodeOf(m_Done.head.m_Next));
    while (!m_Pending.IsEmpty())
        Recycle(NodeOf(m_Pending.head.m_Next));
}

void InvokeReadbackCallback(const AsyncGPUReadbackRequest& request, ScriptingObjectPtr callback)
{
    if (!callback)
        return;
    ScriptingInvocation invocation(callback, "Invoke");
    // The handle is passed as the callback's single argument, a struct taken by address.
    invocation.Arguments().AddStruct(&request);
    invocation.Invoke();
}
