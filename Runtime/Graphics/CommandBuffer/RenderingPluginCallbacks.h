#pragma once
// The callbacks plug-in commands of a command buffer call. A command names a
// callback by the id it got here, never by address: only code of this
// process registers callbacks, an id is never handed out twice, and an id
// that is not registered (never was, or no longer is) makes its command do
// nothing. Registration and lookups may come from any thread.
#include <cstddef>
#include <cstdint>

// Bytes of the custom-blit parameter block.
constexpr size_t kRenderingPluginBlitBlockBytes = 48;

// Code 41: the event id.
using RenderingPluginEventCallback = void (*)(int32_t eventID);
// Code 48: the event id and the user data the command carries.
using RenderingPluginEventAndDataCallback = void (*)(int32_t eventID, void* data);
// Code 49: the 48-byte custom-blit block.
using RenderingPluginCustomBlitCallback = void (*)(const uint8_t* block);
// Code 50: what the device passes to texture-update callbacks.
using RenderingPluginTextureUpdateCallback = void (*)(int32_t eventID, void* data);

// The id (never 0) under which commands name the callback; 0 for a null one.
uint64_t RegisterRenderingPluginEvent(RenderingPluginEventCallback callback);
uint64_t RegisterRenderingPluginEventAndData(RenderingPluginEventAndDataCallback callback);
uint64_t RegisterRenderingPluginCustomBlit(RenderingPluginCustomBlitCallback callback);
uint64_t RegisterRenderingPluginTextureUpdate(RenderingPluginTextureUpdateCallback callback);
void UnregisterRenderingPluginCallback(uint64_t id);

// The registered callback of that kind, null for any other id.
RenderingPluginEventCallback FindRenderingPluginEvent(uint64_t id);
RenderingPluginEventAndDataCallback FindRenderingPluginEventAndData(uint64_t id);
RenderingPluginCustomBlitCallback FindRenderingPluginCustomBlit(uint64_t id);
RenderingPluginTextureUpdateCallback FindRenderingPluginTextureUpdate(uint64_t id);
