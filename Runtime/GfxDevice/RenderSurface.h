#pragma once
// The render-surface record every device back end extends, the description a
// surface is made from, and the render-target set-up a pass binds.
#include <cstdint>

// Names a texture across the devices; 0 is none.
using TextureID = uint32_t;

// Bits of RenderSurfaceBase::flags.
constexpr uint32_t kSurfaceHasMips = 0x2;
// Memoryless bit of a depth surface: its contents never leave tile memory.
constexpr uint32_t kSurfaceDepthMemoryless = 0x20;
// A surface whose stored store action stays after its targets are set from it (same bit).
constexpr uint32_t kSurfaceKeepStoreAction = 0x20;
// Set when the surface's device objects could not be made; with a render
// thread the worker marks it while the main thread may read the flags.
constexpr uint32_t kSurfaceNoStorage = 0x40;
constexpr uint32_t kSurfaceDynamicallyScaled = 0x100;
constexpr uint32_t kSurfaceNeverScaledDepth = 0x1000;
// Memoryless bit of a colour surface: its contents need never be loaded or stored.
constexpr uint32_t kSurfaceColorMemoryless = 0x2000;

// Load and store actions of an attachment.
constexpr uint8_t kLoadActionLoad = 0;
constexpr uint8_t kLoadActionClear = 1;
constexpr uint8_t kLoadActionDontCare = 2;
constexpr uint8_t kStoreActionStore = 0;
constexpr uint8_t kStoreActionResolve = 1;
constexpr uint8_t kStoreActionStoreAndResolve = 2;
constexpr uint8_t kStoreActionDontCare = 3;

struct RenderSurfaceBase
{
    TextureID textureID = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint16_t scaledWidth = 0;
    uint16_t scaledHeight = 0;
    uint16_t depth = 1;
    uint8_t samples = 1;
    uint8_t mipCount = 1;
    uint32_t flags = 0;
    int32_t dimension = 2;
    uint8_t loadAction = kLoadActionLoad;
    uint8_t storeAction = kStoreActionStore;
    bool colorSurface = true;
    bool backBuffer = false;
    uint8_t clientRecord = 0;
    RenderSurfaceBase* resolveSurface = nullptr;
};

// The flags of a surface whose creation-failure mark another thread may set.
inline uint32_t LoadSurfaceFlags(const RenderSurfaceBase& surface)
{
    return __atomic_load_n(&surface.flags, __ATOMIC_ACQUIRE);
}

// The creation-failure mark, set so that a concurrent LoadSurfaceFlags sees all or nothing.
inline void MarkSurfaceWithoutStorage(RenderSurfaceBase& surface)
{
    __atomic_fetch_or(&surface.flags, kSurfaceNoStorage, __ATOMIC_RELEASE);
}

// Whether the surface's memoryless bit (the one of its role) is set.
inline bool IsMemorylessSurface(const RenderSurfaceBase& surface)
{
    return (surface.flags & (surface.colorSurface ? kSurfaceColorMemoryless : kSurfaceDepthMemoryless)) != 0;
}

// What a surface is made from.
struct RenderSurfaceDesc
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t samples = 1;
    int32_t format = 0;
    uint32_t flags = 0;
};

constexpr int32_t kMaxColorAttachments = 8;

// The surfaces a pass draws into, with the actions of each attachment.
struct RenderTargetSetup
{
    RenderSurfaceBase* color[kMaxColorAttachments] = {};
    int32_t colorCount = 0;
    RenderSurfaceBase* depth = nullptr;
    uint8_t colorLoad[kMaxColorAttachments] = {};
    uint8_t colorStore[kMaxColorAttachments] = {};
    uint8_t depthLoad = kLoadActionLoad;
    uint8_t depthStore = kStoreActionStore;
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    int32_t depthSlice = 0;
    // kRenderTargetFlagRenderPass, kRenderTargetFlagSubPassDepth (RenderPassSetup.h).
    uint32_t flags = 0;
};
