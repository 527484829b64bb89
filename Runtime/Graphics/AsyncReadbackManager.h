#pragma once
// The read-backs scripts ask for: a pool of request nodes, each with its
// read-back buffer and script callback, polled once a frame by
// "EarlyUpdate/UpdateAsyncReadbackManager". A finished request's callback
// runs in the update that sees it finished, oldest request first; its
// storage stays for the rest of that frame and the node is recycled at the
// next update, which moves the node's version on. Before the scripting
// domain unloads every request is dropped without callbacks. Main thread only.
#include <cstdint>
#include "Runtime/Containers/IntrusiveListLinks.h"
#include "Runtime/Graphics/AsyncGPUReadbackBuffer.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"

struct ReadbackListNode : IntrusiveListLinks<ReadbackListNode>
{
};

struct ManagedReadbackRequest : ReadbackListNode
{
    AsyncGPUReadbackBuffer buffer;
    // Empty, or the script callback held strongly while the request runs.
    ScriptingGCHandle callback;
    // Moves on each time the node is recycled.
    int32_t version = 0;
};

// What scripts hold of a request: valid while the node's version is unchanged.
struct AsyncGPUReadbackRequest
{
    ManagedReadbackRequest* node = nullptr;
    int32_t version = 0;

    bool IsValid() const { return node && node->version == version; }
};

class AsyncReadbackManager
{
public:
    // Graphics start-up: the manager, its player-loop update and its
    // before-domain-unload release.
    static void Create();
    // Graphics shut-down: the two unhooked, every request dropped, the nodes freed.
    static void Destroy();
    // Null outside Create and Destroy.
    static AsyncReadbackManager* Get();

    // (null, 0) after a refused request; otherwise a pending node, whatever
    // the device made of the request.
    AsyncGPUReadbackRequest RequestBuffer(const ComputeBuffer* buffer, uint32_t size, uint32_t offset);
    AsyncGPUReadbackRequest RequestTexture(const Texture* texture, uint32_t mip, uint32_t x, uint32_t width, uint32_t y, uint32_t height,
                                           uint32_t z, uint32_t depth, uint32_t destinationFormat);
    // Keeps the callback for a request in progress; one that finished or
    // failed already is called at once.
    void SetCallback(ManagedReadbackRequest* node, ScriptingObjectPtr callback);

    void Update();
    // Recycles every request without calling back.
    void ReleaseAll();

    uint32_t GetPendingCount() const { return Count(m_Pending); }
    uint32_t GetDoneCount() const { return Count(m_Done); }
    uint32_t GetFreeCount() const { return Count(m_Free); }

    AsyncReadbackManager();
    ~AsyncReadbackManager();
    AsyncReadbackManager(const AsyncReadbackManager&) = delete;
    AsyncReadbackManager& operator=(const AsyncReadbackManager&) = delete;

private:
    struct List
    {
        ReadbackListNode head;
        List() { head.m_Prev = head.m_Next = &head; }
        bool IsEmpty() const { return head.m_Next == &head; }
        void PushBack(ReadbackListNode& node);
        void PushFront(ReadbackListNode& node);
    };
    static uint32_t Count(const List& list);
    static ManagedReadbackRequest& NodeOf(ReadbackListNode* links) { return *static_cast<ManagedReadbackRequest*>(links); }

    ManagedReadbackRequest* Acquire();
    // A node with storage of that size, at the end of the pending list.
    ManagedReadbackRequest* AcquirePending(uint64_t bytes);
    void Recycle(ManagedReadbackRequest& node);

    List m_Pending;
    List m_Done;
    List m_Free;
};

// Calls the callback object's "Invoke" with the request; an exception it
// throws is reported and the caller goes on.
void InvokeReadbackCallback(const AsyncGPUReadbackRequest& request, ScriptingObjectPtr callback);
