/*
 * Recycles temporary render textures and graphics buffers between requests with equal
 * descriptions. Free resources sit in hash tables, one ring per description, where the slot points
 * at the newest entry and its next is the oldest. Textures in use hang on another ring, closed by
 * the sentinel m_InUse. A texture keeps its entry from creation to destruction and moves it
 * between those rings, while a buffer has an entry just while parked. GarbageCollect advances the
 * frame counters that date the entries and frees the stale ones. InitializeClass has to run before
 * entries can be allocated.
 */
#include "Runtime/Shaders/RenderBufferManager.h"
#include <xxhash.h>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Graphics/CurrentView.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
const char* const kSourceFile = "Runtime/Graphics/RenderBufferManager";
RenderBufferManager* gRenderBufferManager = nullptr;
// The entries linked into the manager's rings are allocated from these two pools, so the pools
// have to outlive the rings.
MemoryPool* gTextureEntryPool = nullptr;
MemoryPool* gBufferEntryPool = nullptr;
constexpr uint32_t kHideFlagsTempTexture = 125;
// Compute targets get a compute buffer id.
constexpr uint32_t kComputeTargetBits = 0x1f0;

// Places the entry right after the position.
template <class Entry>
void InsertAfter(Entry* entry, Entry* position)
{
    entry->prev = position;
    entry->next = position->next;
    // The old successor has to be relinked before position->next changes; with these two lines
    // swapped, the entry's prev would point to itself.
    position->next->prev = entry;
    position->next = entry;
}

// Leaves the entry as a ring of one, so unlinking it twice does no harm. Code that holds a head
// pointer to this entry must move the head first, because the neighbours can no longer be reached
// from the entry afterwards.
template <class Entry>
void UnlinkEntry(Entry* entry)
{
    entry->prev->next = entry->next;
    entry->next->prev = entry->prev;
    entry->next = entry->prev = entry;
}

RenderTexture* ResolveTexture(const TempTextureEntry* entry)
{
    // The cast gives null when the id belongs to some other kind of object, so callers test the
    // result before using it.
    return dynamic_cast<RenderTexture*>(Object::IDToPointer(entry->instanceID));
}

// Takes the newest entry of a slot (the table's value). A slot left empty
// stays with no entry, so that a descriptor handed out and given back every
// frame never churns the table.
template <class Entry>
Entry* TakeHead(Entry*& head)
{
    Entry* taken = head;
    // With A, B and C parked in that order the head is C, C->next is A and C->prev is B. Taking C
    // makes B the head, and unlinking then joins B->next to A, so the order by age is kept.
    head = taken->next == taken ? nullptr : taken->prev;
    UnlinkEntry(taken);
    return taken;
}

// Parks the entry as the slot's newest, inserting a slot for a new key.
template <class Table, class Key, class Entry>
void Park(Table& table, const Key& key, Entry* entry)
{
    // A freshly allocated entry has no usable links yet, and a ring of one is what the first entry
    // of a slot must be.
    entry->next = entry->prev = entry;
    Entry** head = table.find_or_insert(key);
    if (!head)
        return;
    if (!*head)
    {
        *head = entry;
        return;
    }
    // Placing the entry between the old head and the oldest entry keeps head->next the oldest once
    // the head moves to the new one.
    InsertAfter(entry, *head);
    *head = entry;
}

// Frees the slot's entries older than the age, oldest first; true when the slot emptied.
template <class Entry, class FreeEntry>
bool CollectSlot(Entry*& head, uint32_t frame, int32_t maximumAge, FreeEntry freeEntry)
{
    // The head must not be null. Entries are stamped on release and parked as newest at the same
    // time, so ages do not rise on the way from head->next to the head, and the first entry young
    // enough ends the walk.
    Entry* candidate = head->next;
    for (;;)
    {
        // The unsigned subtraction survives a wrap of the counter: frame 2 minus stamp 0xFFFFFFFF
        // gives 3. An entry stamped in frame 10 has age 1 in frame 11 and age 2 in frame 12, so a
        // maximumAge of 1 frees it in frame 12.
        const int32_t age = int32_t(frame - candidate->lastUsedFrame);
        if (age >= 0 && age <= maximumAge)
            return false;
        // Both values are read before the entry is unlinked and freed, since either step destroys
        // the links they come from.
        const bool alone = candidate->next == candidate;
        Entry* following = candidate->next;
        if (candidate == head)
            head = candidate->prev;
        UnlinkEntry(candidate);
        freeEntry(candidate);
        // The last entry freed was also the head, so the head now holds a dead address and the
        // caller must erase the slot.
        if (alone)
            return true;
        candidate = following;
    }
}
template <class Table>
uint32_t CountParked(const Table& table)
{
    uint32_t count = 0;
    for (const auto& slot : table)
    {
        const auto* entry = slot.second;
        if (!entry)
            continue;
        // A ring has at least one entry, so the test comes after the step; testing first would
        // stop at once, because the walk starts at its own end point.
        do
        {
            ++count;
            entry = entry->next;
        } while (entry != slot.second);
    }
    return count;
}
} // namespace

size_t RenderTextureDescHash::operator()(const RenderTextureDesc& desc) const
{
    // Hashes raw bytes, so two descriptors share a slot only when they match byte for byte, any
    // padding included. A new field has to be filled in the same way by every path that builds a
    // key.
    return XXH32(&desc, sizeof(desc), 0);
}

size_t TempBufferKeyHash::operator()(const TempBufferKey& key) const
{
    return XXH32(&key, sizeof(key), 0);
}

RenderTextureDesc MakeTempBufferDesc(int32_t width, int32_t height, int32_t volumeDepth, uint32_t depthFormat, int32_t colorFormat,
                                     uint32_t flags, int32_t antiAliasing, uint32_t memoryless)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.antiAliasing = antiAliasing;
    desc.volumeDepth = volumeDepth;
    desc.mipCount = -1;
    desc.colorFormat = colorFormat;
    desc.depthFormat = depthFormat;
    // The cube bit wins when the array bit is set as well, and with neither the texture is 2D.
    desc.dimension = (flags & kTempBufferCube) ? kTexDimCube : (flags & kTempBufferArray) ? kTexDim2DArray : kTexDim2D;
    desc.shadowSamplingMode = 2;
    desc.xrUsage = 0;
    desc.memoryless = memoryless;
    desc.flags = kRenderTextureInvertProjectionWhenActive;
    struct FlagMapping
    {
        uint32_t request;
        uint32_t descriptor;
    };
    constexpr FlagMapping kMappings[] = {
        {kTempBufferFromScript, kRenderTextureDescFromScript},   {kTempBufferDepthSurfaceOption, kRenderTextureDepthSurfaceOption},
        {kTempBufferRandomWrite, kRenderTextureEnableRandomWrite}, {kTempBufferDynamicScale, kRenderTextureUseDynamicScale},
        {kTempBufferBindMS, kRenderTextureBindMS},                 {kTempBufferMipMap, kRenderTextureMipMap},
    };
    for (const FlagMapping& mapping : kMappings)
        desc.SetFlag(mapping.descriptor, (flags & mapping.request) != 0);
    // This request bit works the other way round from the mapped ones: automatic mips are on
    // unless the caller opts out.
    desc.SetFlag(kRenderTextureAutoGenerateMips, !(flags & kTempBufferNoAutoMips));
    desc.SetFlag(kRenderTextureSRGB, IsSRGBFormat(uint32_t(colorFormat)));
    return desc;
}

RenderBufferManager::RenderBufferManager()
{
    // The sentinel points at itself while no texture is in use, so inserting and unlinking need no
    // null checks, and walks end on reaching it again.
    m_InUse.next = m_InUse.prev = &m_InUse;
    m_InUse.lastUsedFrame = 0;
    m_InUse.instanceID = 0;
}

RenderBufferManager::~RenderBufferManager() = default;

// Does nothing while a manager exists. AllocateMemory returns raw storage, so the objects are
// built in place, and CleanupClass has to call their destructors itself before freeing the memory.
void RenderBufferManager::InitializeClass()
{
    if (gRenderBufferManager)
        return;
    void* textures = AllocateMemory(sizeof(MemoryPool), alignof(MemoryPool), kMemTexture, 0, kSourceFile, __LINE__);
    gTextureEntryPool =
        new (textures) MemoryPool(kMemTexture, true, "RenderBufferManager::Textures::TextureEntry", sizeof(TempTextureEntry), 1536);
    void* buffers = AllocateMemory(sizeof(MemoryPool), alignof(MemoryPool), kMemGfxDevice, 0, kSourceFile, __LINE__);
    gBufferEntryPool =
        new (buffers) MemoryPool(kMemGfxDevice, true, "RenderBufferManager::Buffers::BufferEntry", sizeof(TempBufferEntry), 2048);
    void* memory = AllocateMemory(sizeof(RenderBufferManager), alignof(RenderBufferManager), kMemTexture, 0, kSourceFile, __LINE__);
    gRenderBufferManager = new (memory) RenderBufferManager();
}

// The manager is emptied first because DestroyAll gives its entries back to the pools. Each block
// is freed under the label it was allocated with: kMemTexture for the manager and the texture
// pool, kMemGfxDevice for the buffer pool. The pointers are nulled, so a repeated call does
// nothing and InitializeClass can run again.
void RenderBufferManager::CleanupClass()
{
    if (gRenderBufferManager)
    {
        gRenderBufferManager->DestroyAll();
        gRenderBufferManager->~RenderBufferManager();
        FreeMemory(gRenderBufferManager, kMemTexture);
        gRenderBufferManager = nullptr;
    }
    if (gTextureEntryPool)
    {
        gTextureEntryPool->~MemoryPool();
        FreeMemory(gTextureEntryPool, kMemTexture);
        gTextureEntryPool = nullptr;
    }
    if (gBufferEntryPool)
    {
        gBufferEntryPool->~MemoryPool();
        FreeMemory(gBufferEntryPool, kMemGfxDevice);
        gBufferEntryPool = nullptr;
    }
}

RenderBufferManager* RenderBufferManager::Get()
{
    return gRenderBufferManager;
}

RenderBufferManager* GetRenderBufferManager()
{
    return gRenderBufferManager;
}

RenderTexture* RenderBufferManager::GetTempBuffer(int32_t width, int32_t height, int32_t volumeDepth, uint32_t depthFormat,
                                                  int32_t colorFormat, uint32_t flags, int32_t antiAliasing, uint32_t memoryless)
{
    RenderTextureDesc desc = MakeTempBufferDesc(width, height, volumeDepth, depthFormat, colorFormat, flags, antiAliasing, memoryless);
    return GetTempBufferFromDesc(desc);
}

// Brings the caller's descriptor into its final form in place, because that form is the lookup
// key: sizes are resolved and Normalize has run before the table is searched. A cube without an
// explicit size, a relative size without a current camera, and a sample count below 1 all give
// null.
RenderTexture* RenderBufferManager::GetTempBufferFromDesc(RenderTextureDesc& desc)
{
    desc.SetFlag(kRenderTextureSRGB, IsSRGBFormat(uint32_t(desc.colorFormat)));
    if (desc.width < 1 || desc.height < 1)
    {
        if (desc.dimension == kTexDimCube)
            return nullptr;
        const Camera* camera = GetCurrentViewCamera();
        if (!camera)
            return nullptr;
        const Rectf viewport = GetCurrentViewScreenRect(*camera);
        const int32_t cameraWidth = int32_t(viewport.width);
        const int32_t cameraHeight = int32_t(viewport.height);
        // Zero takes the full camera size and a negative number divides it: in a 1920 by 1080
        // view, -2 by -4 becomes 960 by 270.
        desc.width = desc.width < 0 ? cameraWidth / -desc.width : cameraWidth;
        desc.height = desc.height < 0 ? cameraHeight / -desc.height : cameraHeight;
    }
    // The division can round down to nothing, as 3 pixels divided by 4 do, so the result is raised
    // to 1.
    desc.width = desc.width < 1 ? 1 : desc.width;
    desc.height = desc.height < 1 ? 1 : desc.height;
    if (desc.dimension == kTexDimCube && (desc.width != desc.height || !IsPowerOfTwoSize(desc.width)))
        return nullptr;
    if (desc.antiAliasing < 1)
        return nullptr;
    desc.Normalize();
    // The check gets a copy, so whatever it may adjust cannot alter the key used for the search
    // below.
    RenderTextureDesc checked = desc;
    const bool valid = RenderTexture::CheckDescForCreation(checked, GetGraphicsCaps(), nullptr);

    RenderTexture* texture = nullptr;
    const auto slot = m_FreeTextures.find(desc);
    // A slot whose last entry was taken stays in the table with a null head, so finding the key is
    // not enough; TakeHead reads through the head.
    if (slot != m_FreeTextures.end() && slot->second)
    {
        TempTextureEntry* entry = TakeHead(slot->second);
        InsertAfter(entry, &m_InUse);
        texture = ResolveTexture(entry);
        if (texture)
            texture->PrepareForReuse(desc.HasFlag(kRenderTextureDescFromScript));
    }
    else
        texture = CreateTempTexture(desc, valid);
    if (texture && !desc.HasFlag(kRenderTextureDepthSurfaceOption))
        texture->SurfaceRegionHook(14, 0, 1, 0, 1.0f);
    return texture;
}

RenderTexture* RenderBufferManager::CreateTempTexture(RenderTextureDesc& desc, bool valid)
{
    ++m_CreatedCount;
    const Type* type = RenderTexture::GetClassType();
    RenderTexture* texture = static_cast<RenderTexture*>(Object::Produce(type, type, 0, kMemBaseObject, kCreateRegistered));
    if (!texture)
        return nullptr;
    texture->Reset();
    texture->SetHideFlags(kHideFlagsTempTexture);
    texture->SetName(Format("TempBuffer %d %ix%i", m_CreatedCount, desc.width, desc.height).c_str());
    texture->SetRenderTextureDesc(desc);
    texture->SetUseDynamicScale(desc.HasFlag(kRenderTextureUseDynamicScale) && GetGraphicsCaps().hasDynamicResolution);
    texture->AwakeFromLoad(4);
    // A descriptor that failed the check still yields a texture object; just the Create call is
    // left out, as it is for descriptors that come from script.
    if (!desc.HasFlag(kRenderTextureDescFromScript) && valid)
        texture->Create();
    if (desc.mipCount == 0)
        desc.mipCount = -1;
    TempTextureEntry* entry = static_cast<TempTextureEntry*>(gTextureEntryPool->Allocate());
    entry->lastUsedFrame = m_TextureFrame;
    entry->instanceID = texture->GetInstanceID();
    entry->next = entry->prev = entry;
    InsertAfter(entry, &m_InUse);
    // ReleaseTempBuffer and ForgetTempBuffer find the entry through this pointer, and its absence
    // marks a texture as not temporary.
    texture->SetTempBufferEntry(entry);
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (!texture)
        return;
    TempTextureEntry* entry = texture->GetTempBufferEntry();
    if (!entry)
    {
        LogEntry log = MakeLogEntry("Attempting to release a non-temporary RenderTexture as a temporary texture.", kLogModeError, kSourceFile,
                                    __LINE__);
        log.instanceID = texture->GetInstanceID();
        SubmitLogEntry(log);
        return;
    }
    entry->lastUsedFrame = m_TextureFrame;
    const RenderTextureDesc& desc = texture->GetRenderTextureDesc();
    const auto slot = m_FreeTextures.find(desc);
    // An entry that already heads its slot was released before and not taken since, so just its
    // stamp is renewed. Unlinking it here would cut the slot's other entries off from the table.
    // In all other cases the entry leaves its present ring, normally m_InUse, and becomes the
    // newest.
    if (slot == m_FreeTextures.end() || slot->second != entry)
    {
        UnlinkEntry(entry);
        Park(m_FreeTextures, desc, entry);
    }
    texture->SurfaceHook(false);
}

void RenderBufferManager::ForgetTempBuffer(RenderTexture& texture)
{
    TempTextureEntry* entry = texture.GetTempBufferEntry();
    if (!entry)
        return;
    texture.SetTempBufferEntry(nullptr);
    for (auto slot = m_FreeTextures.begin(); slot != m_FreeTextures.end(); ++slot)
    {
        // Only a slot's head is referenced by the table, so a parked entry further down, or one in
        // use, matches nothing and needs just the unlinking below.
        if (slot->second != entry)
            continue;
        // Must come before UnlinkEntry, which makes prev point back to the entry itself.
        slot->second = entry->next == entry ? nullptr : entry->prev;
        break;
    }
    UnlinkEntry(entry);
    gTextureEntryPool->Deallocate(entry);
}

void RenderBufferManager::DestroyTexture(TempTextureEntry* entry)
{
    RenderTexture* texture = ResolveTexture(entry);
    entry->instanceID = 0;
    if (texture)
    {
        // Clearing the back pointer first means that a ForgetTempBuffer call during the
        // destruction finds no entry and returns, so the entry is given back to the pool once,
        // below.
        texture->SetTempBufferEntry(nullptr);
        DestroySingleObject(texture);
    }
    gTextureEntryPool->Deallocate(entry);
}

void RenderBufferManager::GarbageCollect(int32_t maximumAge)
{
    // The counter moves before ages are measured, so an entry released since the last collection
    // already has age 1, and a maximumAge of 0 frees everything parked. One frame here means one
    // call of this method.
    ++m_TextureFrame;
    for (auto slot = m_FreeTextures.begin(); slot != m_FreeTextures.end();)
    {
        if (!slot->second || CollectSlot(slot->second, m_TextureFrame, maximumAge, [this](TempTextureEntry* entry) { DestroyTexture(entry); }))
        {
            // The iterator is not used after the erase, so the scan starts over. Slots already
            // passed are looked at again, but the frame is unchanged and they keep their entries.
            m_FreeTextures.erase(slot);
            slot = m_FreeTextures.begin();
        }
        else
            ++slot;
    }
    ++m_BufferFrame;
    for (auto slot = m_FreeBuffers.begin(); slot != m_FreeBuffers.end();)
    {
        const bool emptied = !slot->second || CollectSlot(slot->second, m_BufferFrame, maximumAge, [](TempBufferEntry* entry) {
            // A device already gone freed the buffer and its id.
            if (IsGfxDeviceCreated())
            {
                // The id is read first, since the buffer may not be touched once it has been
                // deleted.
                const int32_t id = int32_t(entry->buffer->desc.id);
                GetGfxDevice().DeleteBuffer(entry->buffer);
                if (id != 0)
                    GetRealGfxDevice().FreeBufferID(id);
            }
            gBufferEntryPool->Deallocate(entry);
        });
        if (emptied)
        {
            m_FreeBuffers.erase(slot);
            slot = m_FreeBuffers.begin();
        }
        else
            ++slot;
    }
}

// Destroys parked and in-use textures alike, so pointers handed out earlier are dead afterwards.
// Buffers in use have no entry and are not reached from here.
void RenderBufferManager::DestroyAll()
{
    for (auto& slot : m_FreeTextures)
    {
        TempTextureEntry* head = slot.second;
        if (!head)
            continue;
        // Frees from the oldest on until the head is alone, then the head itself. The slot keeps a
        // dead pointer until the table is cleared after the loop.
        while (head->next != head)
        {
            TempTextureEntry* entry = head->next;
            UnlinkEntry(entry);
            DestroyTexture(entry);
        }
        DestroyTexture(head);
    }
    m_FreeTextures.clear();
    while (m_InUse.next != &m_InUse)
    {
        TempTextureEntry* entry = m_InUse.next;
        UnlinkEntry(entry);
        DestroyTexture(entry);
    }
    for (auto& slot : m_FreeBuffers)
    {
        TempBufferEntry* head = slot.second;
        if (!head)
            continue;
        for (TempBufferEntry* entry = head->next;; entry = head->next)
        {
            // Decided before the entry is unlinked and freed; the break then leaves the loop
            // before its step would read the freed head.
            const bool last = entry == head;
            UnlinkEntry(entry);
            if (IsGfxDeviceCreated())
                GetGfxDevice().DeleteBuffer(entry->buffer);
            gBufferEntryPool->Deallocate(entry);
            if (last)
                break;
        }
    }
    m_FreeBuffers.clear();
}

GfxBuffer* RenderBufferManager::GetTempGfxBuffer(uint64_t size, uint32_t target, uint32_t stride)
{
    const TempBufferKey key{size, target, stride};
    const auto slot = m_FreeBuffers.find(key);
    if (slot != m_FreeBuffers.end() && slot->second)
    {
        TempBufferEntry* entry = TakeHead(slot->second);
        GfxBuffer* buffer = entry->buffer;
        // The entry is needed just while the buffer is parked; ReleaseTempGfxBuffer allocates a
        // new one.
        gBufferEntryPool->Deallocate(entry);
        return buffer;
    }
    GfxBufferDesc desc;
    desc.size = size;
    desc.stride = stride;
    desc.target = target;
    const bool compute = (target & kComputeTargetBits) != 0;
    desc.usage = compute ? 0 : 1;
    // Buffers without a compute target bit get id 0, which GarbageCollect takes as no id to free.
    desc.id = compute ? uint32_t(GetRealGfxDevice().CreateBufferID()) : 0;
    GfxDevice& device = GetGfxDevice();
    GfxBuffer* buffer = device.CreateBuffer(desc);
    if (buffer)
        device.UpdateBuffer(buffer, nullptr, 0);
    return buffer;
}

void RenderBufferManager::ReleaseTempGfxBuffer(GfxBuffer* buffer)
{
    if (!buffer)
        return;
    TempBufferEntry* entry = static_cast<TempBufferEntry*>(gBufferEntryPool->Allocate());
    entry->buffer = buffer;
    entry->lastUsedFrame = m_BufferFrame;
    // The key is rebuilt from the buffer's own descriptor, so size, target and stride there must
    // still be those that were requested for a later GetTempGfxBuffer to find it.
    Park(m_FreeBuffers, TempBufferKey{buffer->desc.size, buffer->desc.target, buffer->desc.stride}, entry);
}

uint32_t RenderBufferManager::GetParkedTextureCount() const
{
    return CountParked(m_FreeTextures);
}

uint32_t RenderBufferManager::GetInUseTextureCount() const
{
    uint32_t count = 0;
    for (const TempTextureEntry* entry = m_InUse.next; entry != &m_InUse; entry = entry->next)
        ++count;
    return count;
}

uint32_t RenderBufferManager::GetParkedBufferCount() const
{
    return CountParked(m_FreeBuffers);
}

void RenderBufferManager::CollectInUseTextures(dynamic_array<RenderTexture*>& out) const
{
    for (const TempTextureEntry* entry = m_InUse.next; entry != &m_InUse; entry = entry->next)
    {
        if (RenderTexture* texture = ResolveTexture(entry))
            out.push_back(texture);
    }
}
