/*
 * Turns texture requests into render textures in batches. Requests go into two atomic rings, which
 * lets threads other than the main one ask, and ProcessRequests drains them when the graphics
 * fence has passed. It sets up and creates new textures, fills in their native pointers and only
 * then destroys. Provider-owned surfaces reach the graphics device through a handle queue that the
 * legacy VR callbacks pop, so the order of setup and the order of creation must match. DestroyAll
 * empties the manager through the same path.
 */
#include "Modules/XR/Subsystems/Display/XRTextureManager.h"
#include <atomic>
#include <cstring>
#include <new>
#include "Modules/XR/Shim/VRDeviceShim.h"
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/MultiWriterSingleReaderAtomicCircularBuffer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
// A create record takes 56 bytes, so 1024 bytes hold at most 18 of them; 128 bytes hold at most 32
// four-byte ids. When Reserve finds no room, the request returns false.
constexpr int32_t kCreateQueueBytes = 1024;
constexpr int32_t kDestroyQueueBytes = 128;
constexpr int32_t kHideAndDontSave = 61;
// Device types whose native depth textures cannot be adopted: OpenGL ES 2, 3 and OpenGL Core.
constexpr int32_t kProviderDepthRefusingRenderers[] = {8, 11, 17};
// Shim entries of the legacy operations CreateEyeSurfaceResource (12) and ReleaseEyeSurfaceResource (13).
constexpr int32_t kCreateEyeSurfaceEntry = VRDeviceShimEntryForSlot(12);
constexpr int32_t kReleaseEyeSurfaceEntry = VRDeviceShimEntryForSlot(13);

// Copied through the ring as raw bytes; the explicit padding puts desc at offset 8.
struct CreateRecord
{
    uint32_t id;
    uint32_t padding;
    XRTextureDesc desc;
};
static_assert(sizeof(CreateRecord) == 56, "one create request");

// Shared by all managers of the process, so two managers do not hand out the same id. Counting
// starts at 1.
std::atomic<uint32_t> gNextTextureId{1};

// Provider textures waiting for the render texture being created: inserted
// at the front, taken from the back, so each creation takes its own in order.
dynamic_array<void*>& NativeTextureQueue()
{
    // One queue for the whole process, which is why TakeNativeTexture can be static.
    static dynamic_array<void*> queue(kMemVR);
    return queue;
}

// Graphics formats of colour formats 0, 1 and 2, without and with sRGB.
int32_t ColorGraphicsFormat(uint32_t colorFormat, bool sRGB)
{
    // The index is not checked here; SetupRenderTexture calls this only for formats below
    // kXRColorFormatShared. Format 0 gives 8, or 4 with sRGB, while format 2 gives 69 either way.
    static constexpr int32_t kFormats[3][2] = {{8, 4}, {59, 57}, {69, 69}};
    return kFormats[colorFormat][sRGB ? 1 : 0];
}

MultiWriterSingleReaderAtomicCircularBuffer* NewRing(int32_t size)
{
    // Built by placement new in kMemVR memory, so it must end in DeleteRing, which runs the
    // destructor and frees under the same label; a plain delete would not match.
    void* memory = AllocateMemory(sizeof(MultiWriterSingleReaderAtomicCircularBuffer), alignof(MultiWriterSingleReaderAtomicCircularBuffer),
                                  kMemVR, 0, "Modules/XR/Subsystems/Display/XRTextureManager.cpp", __LINE__);
    return new (memory) MultiWriterSingleReaderAtomicCircularBuffer(size);
}

void DeleteRing(MultiWriterSingleReaderAtomicCircularBuffer* ring)
{
    ring->~MultiWriterSingleReaderAtomicCircularBuffer();
    FreeMemory(ring, kMemVR);
}

// Hands the device the oldest waiting provider texture. out carries the address to write to as an
// integer; the handle leaves the queue even when that address is 0. The result is 0 when nothing
// was waiting.
uint64_t CreateEyeTextureResources(void* /*userData*/, uint64_t out, RenderSurfaceBase* /*surface*/, bool* /*outFlag*/, uint64_t /*b*/)
{
    void* handle = XRTextureManager::TakeNativeTexture();
    if (void** destination = reinterpret_cast<void**>(out))
        *destination = handle;
    ConsolePrintf("%s %p\n", "IVRDeviceCallback_CreateEyeTextureResources", handle);
    return handle != nullptr;
}

// Reports success without freeing anything, so the provider's texture is left as it is.
bool ReleaseEyeTextureResources(void* /*userData*/, RenderSurfaceBase* /*surface*/)
{
    return true;
}

// The shim stores untyped function pointers, so the compiler cannot check these signatures against
// the shim's calls; change them only together with the shim.
void InstallLegacyCallbacks(void* userData)
{
    IVRDeviceShim& shim = GetIVRDeviceShim();
    shim.SetCallback(kCreateEyeSurfaceEntry, {reinterpret_cast<void (*)()>(&CreateEyeTextureResources), userData});
    shim.SetCallback(kReleaseEyeSurfaceEntry, {reinterpret_cast<void (*)()>(&ReleaseEyeTextureResources), userData});
}

void ClearLegacyCallbacks()
{
    IVRDeviceShim& shim = GetIVRDeviceShim();
    shim.ResetCallback(kCreateEyeSurfaceEntry);
    shim.ResetCallback(kReleaseEyeSurfaceEntry);
}

void* NativeTextureOf(TextureID id)
{
    return id != 0 && IsGfxDeviceCreated() ? GetGfxDevice().GetNativeTexturePointer(id) : nullptr;
}

// The depth buffer's own texture: the secondary id where depth has one, the
// texture itself for a depth texture, else the colour texture.
TextureID DepthTextureOf(const RenderTexture& texture)
{
    return texture.DepthUsesSecondaryID() ? texture.GetSecondaryTextureID() : texture.GetTextureID();
}
} // namespace

XRTextureManager::XRTextureManager()
    : m_CreateQueue(NewRing(kCreateQueueBytes)), m_DestroyQueue(NewRing(kDestroyQueueBytes)), m_Textures(kMemVR)
{
}

// Unregistering keeps the frame list from calling into a dead manager. The render textures
// themselves are destroyed by DestroyAll, not here.
XRTextureManager::~XRTextureManager()
{
    if (m_Registered)
    {
        Unregister();
        ClearLegacyCallbacks();
    }
    DeleteRing(m_CreateQueue);
    DeleteRing(m_DestroyQueue);
}

void* XRTextureManager::TakeNativeTexture()
{
    dynamic_array<void*>& queue = NativeTextureQueue();
    if (queue.empty())
        return nullptr;
    void* handle = queue.back();
    queue.pop_back();
    return handle;
}

void XRTextureManager::ProcessRequestsCallback(void* manager)
{
    static_cast<XRTextureManager*>(manager)->ProcessRequests();
}

// The frame list is main-thread state: a request from another thread leaves
// the registration to the display's next main-thread call (RegisterPending).
void XRTextureManager::EnsureRegistered()
{
    if (!IsMainThread())
    {
        m_RegistrationPending.store(true, std::memory_order_release);
        return;
    }
    // Registering twice would run ProcessRequests twice per fence. Code past the thread check runs
    // on the main thread, so a plain bool is enough.
    if (m_Registered)
        return;
    GetXRFrameCallbacks().graphicsFencePassed.Register(&ProcessRequestsCallback, this);
    m_Registered = true;
}

void XRTextureManager::RegisterPending()
{
    // The exchange takes the flag and clears it in one step, so a request arriving just afterwards
    // sets it again and is not lost.
    if (m_RegistrationPending.exchange(false, std::memory_order_acq_rel))
        EnsureRegistered();
}

void XRTextureManager::Unregister()
{
    GetXRFrameCallbacks().graphicsFencePassed.Unregister(&ProcessRequestsCallback, this);
    m_Registered = false;
}

bool XRTextureManager::RequestCreateTexture(const XRTextureDesc& desc, uint32_t* id)
{
    ConsolePrintf("%s\n", "RequestCreateTexture");
    void* record = m_CreateQueue->Reserve(sizeof(CreateRecord));
    if (!record)
        return false;
    // The id is drawn only once ring space is reserved, so a full ring uses none up. The caller
    // gets the id before the texture exists; lookups fail until ProcessRequests has run.
    CreateRecord request = {gNextTextureId.fetch_add(1, std::memory_order_relaxed), 0, desc};
    m_CreateQueue->Commit(record, &request, 0, sizeof(request));
    *id = request.id;
    // Must follow the commit: a callback registered earlier could find both rings empty and
    // unregister, leaving the request stranded.
    EnsureRegistered();
    return true;
}

// Accepts any id; an unknown one is skipped when the ring is drained.
bool XRTextureManager::RequestDestroyTexture(uint32_t id)
{
    ConsolePrintf("%s\n", "RequestDestroyTexture");
    void* record = m_DestroyQueue->Reserve(sizeof(id));
    if (!record)
        return false;
    m_DestroyQueue->Commit(record, &id, 0, sizeof(id));
    EnsureRegistered();
    return true;
}

// Gives the stored description, in which native pointers requested as 0 have been filled in once
// the texture was created.
bool XRTextureManager::QueryTextureDesc(uint32_t id, XRTextureDesc* out) const
{
    auto it = m_Textures.find(id);
    if (it == m_Textures.end())
        return false;
    *out = it->second.desc;
    return true;
}

RenderTexture* XRTextureManager::GetTexture(uint32_t id) const
{
    auto it = m_Textures.find(id);
    return it == m_Textures.end() ? nullptr : it->second.texture;
}

bool XRTextureManager::HasOwnDepthBuffer(uint32_t id) const
{
    auto it = m_Textures.find(id);
    return it != m_Textures.end() && it->second.ownDepth;
}

// Configures the render texture and queues provider handles, but creates no surface yet;
// ProcessRequests does that once the whole batch is set up.
void XRTextureManager::SetupRenderTexture(uint32_t id, const XRTextureDesc& desc, Entry& entry)
{
    RenderTexture* texture = NewRenderTextureObject(4, kMemBaseObject);
    texture->SetHideFlags(kHideAndDontSave);
    entry.texture = texture;
    entry.desc = desc;
    entry.colorOverride = entry.depthOverride = nullptr;
    texture->SetWidth(int32_t(desc.width));
    texture->SetHeight(int32_t(desc.height));
    if ((desc.flags & kXRTextureUseQualityAntiAliasing) != 0)
    {
        const QualitySettings* quality = GetQualitySettings();
        const GraphicsSettings* graphics = GetGraphicsSettings();
        const GraphicsCaps& caps = GetGraphicsCaps();
        const int32_t antiAliasing = quality ? quality->GetCurrent().antiAliasing : 1;
        const int32_t path = graphics ? graphics->GetTierSettings(caps.activeTier).renderingPath : 0;
        // Array textures need the device's support for multisampled arrays as well. Without
        // quality settings the level is 1, which fails the test for 2 or more, so the texture's
        // own setting stays.
        const bool msaa = desc.arrayLength != 0 ? caps.hasMultiSample && caps.msaaTextureArrays : caps.hasMultiSample;
        if (antiAliasing >= 2 && path != 2 && path != 3 && msaa)
            texture->SetAntiAliasing(antiAliasing);
    }
    texture->SetAutoGenerateMips(false);
    texture->SetEyeTexture(true);
    texture->SetXRUsage(3);
    // A length of 0 or 1 leaves the dimension and XR usage as set above.
    if (desc.arrayLength >= 2)
    {
        texture->SetDimension(5);
        texture->SetVolumeDepth(int32_t(desc.arrayLength));
        texture->SetXRUsage(2);
    }
    // Shared and provider surfaces keep the projection as it is set.
    RenderTextureDesc shape = texture->GetRenderTextureDesc();
    shape.SetFlag(kRenderTextureInvertProjectionWhenActive, false);
    texture->SetRenderTextureDesc(shape);

    const bool sRGB = (desc.flags & kXRTextureSRGB) != 0;
    const bool tableColor = desc.colorFormat < kXRColorFormatShared;
    // For a shared colour format nativeColor is the id of another texture of this manager, not a
    // native handle. The other texture's whole description replaces the one built so far, size
    // included, so that both fit the same surface.
    if (desc.colorFormat == kXRColorFormatShared)
    {
        auto other = m_Textures.find(uint32_t(desc.nativeColor));
        if (other != m_Textures.end() && other->second.texture)
        {
            texture->SetRenderTextureDesc(other->second.texture->GetRenderTextureDesc());
            entry.colorOverride = other->second.texture->GetColorSurface();
        }
    }
    else if (tableColor)
        texture->SetColorFormat(ColorGraphicsFormat(desc.colorFormat, sRGB));

    auto sharedDepth = desc.depthFormat == kXRDepthFormatShared ? m_Textures.find(uint32_t(desc.nativeDepth)) : m_Textures.end();
    if (sharedDepth != m_Textures.end() && sharedDepth->second.texture)
    {
        texture->SetRenderTextureDesc(sharedDepth->second.texture->GetRenderTextureDesc());
        // The copied description brought the depth owner's colour format along, so this texture's
        // own has to be set again.
        if (tableColor)
            texture->SetColorFormat(ColorGraphicsFormat(desc.colorFormat, sRGB));
        entry.depthOverride = sharedDepth->second.texture->GetDepthSurface();
    }
    else
    {
        // A shared depth id that is not found ends up here too: it gets the 24-bit minimum format,
        // and ownDepth stays false.
        if (desc.colorFormat == kXRColorFormatNone)
            texture->SetColorFormat(kGraphicsFormatDepthAuto);
        texture->SetDepthFormat(desc.depthFormat == kXRDepthFormat16 ? kDepthFormatMin16 : kDepthFormatMin24);
        entry.ownDepth = desc.depthFormat == kXRDepthFormat24 || desc.depthFormat == kXRDepthFormat16;
    }

    // A shared format is excluded because its value is an id; queued as a handle, it would reach
    // the device as a bogus pointer.
    entry.colorFromProvider = desc.nativeColor != 0 && desc.colorFormat != kXRColorFormatShared && desc.colorFormat != kXRColorFormatNone;
    bool depthAdoptable = true;
    if (IsGfxDeviceCreated())
        for (int32_t renderer : kProviderDepthRefusingRenderers)
            depthAdoptable = depthAdoptable && GetGfxDevice().GetRenderer() != renderer;
    entry.depthFromProvider =
        desc.nativeDepth != 0 && desc.depthFormat != kXRDepthFormatShared && desc.depthFormat != kXRDepthFormatNone && depthAdoptable;
    // Colour goes in before depth and is therefore taken first. After a texture with C1 and D1 and
    // another with C2, the queue reads C2, D1, C1 from the front, and pops give C1, D1, C2.
    dynamic_array<void*>& queue = NativeTextureQueue();
    if (entry.colorFromProvider)
        queue.insert(queue.begin(), reinterpret_cast<void*>(uintptr_t(desc.nativeColor)));
    if (entry.depthFromProvider)
        queue.insert(queue.begin(), reinterpret_cast<void*>(uintptr_t(desc.nativeDepth)));
    texture->SetAllocateWithVRDevice(entry.colorFromProvider, entry.depthFromProvider);

    ConsolePrintf("SetupRenderTextureFromXRRequest (id: %d col: %p d: %p)\n", int32_t(id), reinterpret_cast<void*>(uintptr_t(desc.nativeColor)),
                  reinterpret_cast<void*>(uintptr_t(desc.nativeDepth)));
    texture->SetName(Format("XR Texture [%d]", int32_t(id)).c_str());
}

void XRTextureManager::ProcessRequests()
{
    // The call after the last batch ends up here and takes the manager off the frame list; the
    // next request registers it again. Until then the legacy callbacks stay installed.
    if (m_CreateQueue->PeekLength() == 0 && m_DestroyQueue->PeekLength() == 0)
    {
        if (m_Registered)
            Unregister();
        ClearLegacyCallbacks();
        return;
    }
    // Has to precede CreateInternal below, which may ask the callbacks for provider handles.
    InstallLegacyCallbacks(this);

    dynamic_array<uint32_t> created(kMemTempAlloc);
    CreateRecord request;
    while (m_CreateQueue->Read(&request))
    {
        Entry* entry = m_Textures.find_or_insert(request.id);
        // The request has already left the ring, so without an entry it is dropped and its id
        // stays unknown.
        if (!entry)
            continue;
        SetupRenderTexture(request.id, request.desc, *entry);
        // Ids are kept instead of entry pointers, because a later insert may move entries. The
        // loops below look them up without a check, as nothing is erased until the end.
        created.push_back(request.id);
    }
    for (uint32_t id : created)
    {
        Entry& entry = m_Textures.find(id)->second;
        ConsolePrintf("RenderTexture->Create\n");
        const size_t waiting = NativeTextureQueue().size();
        entry.texture->CreateInternal(entry.colorOverride, entry.depthOverride, 0);
        // A device that adopts provider surfaces takes this texture's handles
        // while it creates it; what it left must not reach a later texture.
        const size_t taken = waiting - NativeTextureQueue().size();
        // With both surfaces from the provider and one handle taken, left runs from 2 down to 1
        // and one handle is discarded; with none taken, both are.
        for (size_t left = size_t(entry.colorFromProvider) + size_t(entry.depthFromProvider); left > taken; --left)
            TakeNativeTexture();
    }
    for (uint32_t id : created)
    {
        Entry& entry = m_Textures.find(id)->second;
        // A texture that failed to create keeps 0 for the pointers it was asked to allocate, so a
        // query shows that there is none.
        if (!entry.texture->IsCreated())
            continue;
        // Only a 0 is replaced, so provider handles and shared ids stay as they were requested.
        if (entry.desc.colorFormat != kXRColorFormatNone && entry.desc.nativeColor == 0)
            entry.desc.nativeColor = uint64_t(uintptr_t(NativeTextureOf(entry.texture->GetTextureID())));
        if (entry.desc.depthFormat != kXRDepthFormatNone && entry.desc.nativeDepth == 0)
            entry.desc.nativeDepth = uint64_t(uintptr_t(NativeTextureOf(DepthTextureOf(*entry.texture))));
    }

    uint32_t id = 0;
    // Destroying last lets a texture requested and dropped within one batch be found here and
    // removed.
    while (m_DestroyQueue->Read(&id))
    {
        auto it = m_Textures.find(id);
        if (it == m_Textures.end())
            continue;
        if (it->second.texture)
            DestroySingleObject(it->second.texture);
        m_Textures.erase(it);
    }
}

// Drops what is still queued, then destroys the existing textures through the normal request path,
// calling ProcessRequests directly instead of waiting for a fence callback.
void XRTextureManager::DestroyAll()
{
    auto drainGraphics = [] {
        if (IsGfxDeviceCreated())
        {
            GfxDevice& device = GetGfxDevice();
            device.WaitOnCPUFence(device.InsertCPUFence());
        }
    };
    drainGraphics();
    CreateRecord request;
    // Creations still waiting are discarded so that the passes below make no new textures. Queued
    // destroys can go as well, because each texture left in the map is requested again.
    while (m_CreateQueue->Read(&request))
    {
    }
    uint32_t id = 0;
    while (m_DestroyQueue->Read(&id))
    {
    }
    // As many destructions per pass as the queue holds.
    while (!m_Textures.empty())
    {
        // Only queues ids, so the map does not change under the iterator; ProcessRequests does the
        // erasing. Forty textures need at least two passes, since at most 32 ids fit.
        for (auto it = m_Textures.begin(); it != m_Textures.end(); ++it)
            if (!RequestDestroyTexture(it->first))
                break;
        ProcessRequests();
    }
    // Waits for the graphics work queued by the destructions while the legacy callbacks are still
    // installed.
    drainGraphics();
    // The destroy requests above may have registered the manager again, and ProcessRequests
    // unregisters only when it finds both rings empty.
    if (m_Registered)
        Unregister();
    ClearLegacyCallbacks();
}
