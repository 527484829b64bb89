/*
 * Keeps one record per GL context, holding what belongs to that context alone: its framebuffer
 * object and vertex array. Records are sorted by handle and made the first time a context becomes
 * current; the first one made becomes the main record. MakeContextCurrent keeps the call layer's
 * context and the map's current record in step, and the getters read that record.
 * DestroyAllContexts gives up the GL objects, while the map's destructor frees the memory.
 */
#include "Runtime/GfxDevice/opengles/ContextRecordsGLES.h"
#include <algorithm>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
const char* const kContextRecordsFile = "Runtime/GfxDevice/opengles/ContextRecordsGLES";

ContextRecordGLES** FindSlot(ContextMapGLES& map, GLESContextHandle handle)
{
    // Gives the matching record's place, or the place where a new handle belongs. Callers must
    // check for the end and compare the handle.
    return std::lower_bound(map.records.begin(), map.records.end(), handle,
                            [](const ContextRecordGLES* record, GLESContextHandle wanted) { return record->handle < wanted; });
}

ContextRecordGLES* NewContextRecord(ContextMapGLES& map, ApiGLES& api, GLESContextHandle handle)
{
    void* memory = AllocateMemory(sizeof(ContextRecordGLES), alignof(ContextRecordGLES), kMemGfxDevice, 0, kContextRecordsFile, __LINE__);
    ContextRecordGLES* record = new (memory) ContextRecordGLES();
    record->handle = handle;
    record->api = &api;
    void* frameBuffer = AllocateMemory(sizeof(FrameBufferGLES), alignof(FrameBufferGLES), kMemGfxDevice, 0, kContextRecordsFile, __LINE__);
    // The framebuffer is built from the record itself, so the record's handle and api are filled
    // in first.
    record->frameBuffer = new (frameBuffer) FrameBufferGLES(map.device, *record);
    if (api.capsGLES->hasVertexArrayObject)
        record->vertexArray = api.CreateVertexArray();
    return record;
}

// The record's GL objects; only meaningful while its context is current
// (names of other contexts are skipped by the call layer).
void ReleaseRecordObjects(ContextRecordGLES& record)
{
    record.frameBuffer->ReleaseObjects();
    if (record.vertexArray.name != 0 && record.vertexArray.name != kGLESNoName)
        record.api->DeleteVertexArray(record.vertexArray);
    // Reset to no name in a dead context, so the stale name is not deleted a second time.
    record.vertexArray = GLESObjectPair{0, kGLESDeadContext};
}
} // namespace

ContextMapGLES::~ContextMapGLES()
{
    for (ContextRecordGLES* record : records)
    {
        // Destroyed ahead of its record, which it was constructed with.
        record->frameBuffer->~FrameBufferGLES();
        FreeMemory(record->frameBuffer, kMemGfxDevice);
        record->~ContextRecordGLES();
        FreeMemory(record, kMemGfxDevice);
    }
    records.clear();
}

ContextRecordGLES* FindContextRecord(const ContextMapGLES& map, GLESContextHandle handle)
{
    // The search does not modify the map; the cast is there because FindSlot returns a writable
    // slot for insertion.
    ContextRecordGLES** slot = FindSlot(const_cast<ContextMapGLES&>(map), handle);
    return slot != map.records.end() && (*slot)->handle == handle ? *slot : nullptr;
}

// Switches the call layer to the handle's context and returns its record, creating one on first
// sight. The special platform handle takes whatever context the platform reports and, once a main
// record exists, pairs it with that main record without a search.
ContextRecordGLES* MakeContextCurrent(ContextMapGLES& map, ApiGLES& api, GLESContextHandle handle)
{
    if (handle == kGLESPlatformCurrentContext)
    {
        const GLESContextHandle platform = api.QueryPlatformContext();
        api.SetCurrentContext(platform != 0 ? platform : kGLESDeadContext);
        if (map.main)
        {
            map.currentHandle = map.mainHandle;
            map.current = map.main;
            return map.current;
        }
        // Without records the platform's context (when it has one) is the first.
        if (platform != 0)
            handle = platform;
    }
    // Comes before any record is created, because a new record may create a vertex array, and that
    // must belong to this context.
    api.SetCurrentContext(handle);
    // Repeating the current handle skips the search.
    if (handle != map.currentHandle || !map.current)
    {
        ContextRecordGLES** slot = FindSlot(map, handle);
        ContextRecordGLES* record = slot != map.records.end() && (*slot)->handle == handle ? *slot : nullptr;
        if (!record)
        {
            record = NewContextRecord(map, api, handle);
            // Creating the record does not touch the map's array, so the slot found above is still
            // the right place to insert and the order holds.
            map.records.insert(slot, record);
            if (!map.main)
            {
                map.main = record;
                map.mainHandle = handle;
            }
        }
        map.current = record;
        map.currentHandle = handle;
    }
    return map.current;
}

FrameBufferGLES* GetCurrentFrameBuffer(const ContextMapGLES& map)
{
    return map.current ? map.current->frameBuffer : nullptr;
}

GLESObjectPair GetCurrentVertexArray(ContextMapGLES& map)
{
    ContextRecordGLES* record = map.current;
    if (!record)
        return GLESObjectPair{0, kGLESDeadContext};
    // Replaces a vertex array the call layer no longer accepts, for instance after
    // DestroyAllContexts reset the pair, so callers get a usable one without tracking its loss.
    if (record->api->capsGLES->hasVertexArrayObject && !record->api->IsVertexArray(record->vertexArray))
        record->vertexArray = record->api->CreateVertexArray();
    return record->vertexArray;
}

GLESObjectPair GetCurrentDefaultFramebuffer(const ContextMapGLES& map)
{
    return map.current ? map.current->frameBuffer->GetDefaultFramebuffer() : GLESObjectPair{0, kGLESDeadContext};
}

void DestroyAllContexts(ContextMapGLES& map)
{
    for (ContextRecordGLES* record : map.records)
        ReleaseRecordObjects(*record);
    // The records stay in the map without their GL objects. Clearing the current one makes the
    // next MakeContextCurrent look its record up again.
    map.current = nullptr;
    map.currentHandle = 0;
}
