#pragma once
// Framebuffers and vertex arrays belong to one GL context: the device keeps
// one record per context it has rendered with, holding that context's frame
// buffer manager and vertex array. The map finds the record of a platform
// context handle and knows the current and the main (first) context.
//
//     ContextRecordGLES* record = MakeContextCurrent(map, api, kGLESPlatformCurrentContext);
//     FrameBufferGLES& framebuffers = *GetCurrentFrameBuffer(map);
#include <cstdint>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Utilities/dynamic_array.h"

class FrameBufferGLES;
class GfxDeviceGLES;

// Stands for the context the platform reports as current.
constexpr GLESContextHandle kGLESPlatformCurrentContext = 1;

struct ContextRecordGLES
{
    GLESContextHandle handle = kGLESDeadContext;
    ApiGLES* api = nullptr;
    FrameBufferGLES* frameBuffer = nullptr;
    // Name 0 of no context where vertex arrays are not supported.
    GLESObjectPair vertexArray{0, kGLESDeadContext};
};

struct ContextMapGLES
{
    explicit ContextMapGLES(GfxDeviceGLES& device) : device(device) {}
    ~ContextMapGLES();
    ContextMapGLES(const ContextMapGLES&) = delete;
    ContextMapGLES& operator=(const ContextMapGLES&) = delete;

    GfxDeviceGLES& device;
    // Sorted by handle; each record is owned.
    dynamic_array<ContextRecordGLES*> records{kMemGfxDevice};
    GLESContextHandle currentHandle = kGLESDeadContext;
    ContextRecordGLES* current = nullptr;
    GLESContextHandle mainHandle = kGLESDeadContext;
    ContextRecordGLES* main = nullptr;
};

// Tells the call layer the handle and answers its record, made on first
// use (the first one made is the main context). The platform-current
// handle answers the main record once one exists. The caller then
// re-synchronises the call layer's binding caches.
ContextRecordGLES* MakeContextCurrent(ContextMapGLES& map, ApiGLES& api, GLESContextHandle handle);
// Null before a context was made current.
FrameBufferGLES* GetCurrentFrameBuffer(const ContextMapGLES& map);
// A vertex array the context lost is made anew.
GLESObjectPair GetCurrentVertexArray(ContextMapGLES& map);
// Name 0 of no context before a context was made current.
GLESObjectPair GetCurrentDefaultFramebuffer(const ContextMapGLES& map);
// The record of the handle, null when there is none.
ContextRecordGLES* FindContextRecord(const ContextMapGLES& map, GLESContextHandle handle);
// Every record's GL objects go; the records stay until the map goes.
void DestroyAllContexts(ContextMapGLES& map);
