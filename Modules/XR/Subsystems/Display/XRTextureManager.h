#pragma once
// The render textures an XR display provider renders into. The provider asks
// for them from any thread; the requests wait in two lock-free rings and are
// turned into engine render textures once per frame on the main thread
// (XR frame callback list 9, while the graphics thread is idle). Textures are
// named by ids from one process-wide counter, starting at 1, never reused.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include "Runtime/Containers/hash_map.h"

class MultiWriterSingleReaderAtomicCircularBuffer;
class RenderTexture;
struct RenderSurfaceBase;

// Provider ABI, 48 bytes.
struct XRTextureDesc
{
    // 0, 1, 2: the formats of the colour table; 3: the colour buffer of the
    // texture whose id is in the low bits of nativeColor; 4: no colour buffer.
    uint32_t colorFormat;
    uint32_t padding0;
    // The provider's own texture; 0 lets the engine allocate.
    uint64_t nativeColor;
    // 0: own 24-bit depth, 1: own 16-bit depth, 2: the depth of the texture
    // whose id is in the low bits of nativeDepth, 3: none.
    uint32_t depthFormat;
    uint32_t padding1;
    uint64_t nativeDepth;
    uint32_t width;
    uint32_t height;
    // 0 or 1: one 2D texture; more: a 2D array of that many slices.
    uint32_t arrayLength;
    uint32_t flags;
};
static_assert(sizeof(XRTextureDesc) == 48, "XRTextureDesc is provider ABI");
static_assert(offsetof(XRTextureDesc, nativeDepth) == 24 && offsetof(XRTextureDesc, flags) == 44, "XRTextureDesc is provider ABI");

enum XRTextureFlags : uint32_t
{
    kXRTextureUseQualityAntiAliasing = 0x2,
    kXRTextureSRGB = 0x10,
};

enum XRTextureColorFormat : uint32_t
{
    kXRColorFormatShared = 3,
    kXRColorFormatNone = 4,
};
enum XRTextureDepthFormat : uint32_t
{
    kXRDepthFormat24 = 0,
    kXRDepthFormat16 = 1,
    kXRDepthFormatShared = 2,
    kXRDepthFormatNone = 3,
};

class XRTextureManager
{
public:
    // Requests that wait between two processing passes at most.
    static constexpr uint32_t kMaxPendingCreates = 17;
    static constexpr uint32_t kMaxPendingDestroys = 15;

    XRTextureManager();
    ~XRTextureManager();
    XRTextureManager(const XRTextureManager&) = delete;
    XRTextureManager& operator=(const XRTextureManager&) = delete;

    // Any thread. False, with no id taken, when the queue is full.
    bool RequestCreateTexture(const XRTextureDesc& desc, uint32_t* id);
    bool RequestDestroyTexture(uint32_t id);

    // The description with the native handles the engine filled in; false for an unknown id.
    bool QueryTextureDesc(uint32_t id, XRTextureDesc* out) const;
    RenderTexture* GetTexture(uint32_t id) const;
    bool HasOwnDepthBuffer(uint32_t id) const;

    // Main thread, graphics thread idle: creations, then destructions, in request order.
    void ProcessRequests();
    // Every texture destroyed, the queues emptied.
    void DestroyAll();

    // Main thread: the registration a request from another thread left pending.
    void RegisterPending();
    bool IsProcessingRegistered() const { return m_Registered; }
    size_t GetTextureCount() const { return m_Textures.size(); }

    // A surface's provider texture waiting for the render texture being created
    // (the legacy VR device's eye-surface callback); null when none waits.
    static void* TakeNativeTexture();

private:
    struct Entry
    {
        RenderTexture* texture = nullptr;
        XRTextureDesc desc = {};
        RenderSurfaceBase* colorOverride = nullptr;
        RenderSurfaceBase* depthOverride = nullptr;
        bool colorFromProvider = false;
        bool depthFromProvider = false;
        bool ownDepth = false;
    };

    void EnsureRegistered();
    void Unregister();
    void SetupRenderTexture(uint32_t id, const XRTextureDesc& desc, Entry& entry);
    static void ProcessRequestsCallback(void* manager);

    MultiWriterSingleReaderAtomicCircularBuffer* m_CreateQueue;
    MultiWriterSingleReaderAtomicCircularBuffer* m_DestroyQueue;
    core::hash_map<uint32_t, Entry> m_Textures;
    bool m_Registered = false;
    std::atomic<bool> m_RegistrationPending{false};
};
