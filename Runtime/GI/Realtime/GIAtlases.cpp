// The shared output atlases: where in an atlas texture each system's output
// is written, the upload of what the solver wrote, the release of atlases
// nobody uses, and the hand-over of the output textures to the lightmap
// settings.
#include <algorithm>
#include <cstring>
#include "Platform/GI/GIAllocation.h"
#include "Platform/GI/GIDataObjects.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/GI/GISystemTexture.h"
#include "Runtime/GI/Realtime/AtlasTextureRecord.h"
#include "Runtime/GI/Realtime/AtlasedSystem.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/StringConversion.h"

namespace
{
const char* const kSourceFile = "Runtime/GI/Realtime/GIAtlases.cpp";
const char* const kAtlasRecordTag = "AtlasTextureRecord";
// Slot of the record's ID, dirty and valid arrays that receives the texels copied from each
// system's rgbxTexture. PublishOutputTextures hands it on as the entry's shadow mask.
constexpr int32_t kAtlasRGBXTexture = 2;

// Records keep instance IDs instead of pointers, so a texture destroyed elsewhere resolves to null
// here and does not dangle. An ID of 0, or one that belongs to another type of object, also counts
// as no texture.
Texture2D* ResolveAtlasTexture(int32_t instanceID)
{
    Object* object = instanceID ? Object::IDToPointer(instanceID) : nullptr;
    return object && object->Is<Texture2D>() ? static_cast<Texture2D*>(object) : nullptr;
}

// The texture's CPU pixels as they are: the solver keeps writing through
// addresses into this block, so it is never copied for writing here.
uint8_t* AtlasPixelsOf(Texture2D& texture)
{
    const SharedTextureData* data = texture.GetPixelData();
    return data && !data->data.empty() ? const_cast<uint8_t*>(data->data.data()) : nullptr;
}

// A new atlas texture of that kind, its pixels made this texture's own. The
// solver writes them under the atlas lock, which the upload holds: a render
// thread gets a copy made then, not their address to read later.
int32_t BuildAtlasTexture(int32_t size, GITextureType type)
{
    Texture2D* texture = BuildSystemTexture(size, size, type);
    // An ID of 0 resolves to null, so after a failed build the next GetAtlasDestination call for
    // this slot tries again.
    if (!texture)
        return 0;
    texture->MakePixelDataPrivate();
    texture->SetUploadsPixelsByValue(true);
    return texture->GetInstanceID();
}

// Copies the RGBX texels into the texture at (x, y), clipped to the texture.
bool BlitRGBX(Texture2D& texture, const GIRGBXTexture& rgbx, int32_t x, int32_t y)
{
    uint8_t* pixels = AtlasPixelsOf(texture);
    const int32_t format = texture.GetTextureFormat();
    // The copy below moves raw 4-byte texels without converting them, so a target format of
    // another size is refused.
    if (!pixels || GetBytesPerPixel(format) != 4)
        return false;
    const int32_t width = texture.GetDataWidth(), height = texture.GetDataHeight();
    const size_t rowBytes = GetRowBytes(width, format);
    // The clipped columns are relative to the source. With a source 8 wide and a texture 64 wide,
    // x = -2 gives columns 2 to 7, written at 0 to 5, and x = 60 gives columns 0 to 3.
    const int32_t firstColumn = std::max(0, -x), lastColumn = std::min(rgbx.GetWidth(), width - x);
    for (int32_t row = std::max(0, -y); row < rgbx.GetHeight() && y + row < height; ++row)
    {
        // The column range is the same for each row, so an empty one ends the copy. Without this
        // test the subtraction below could go negative and turn into a huge size_t length.
        if (firstColumn >= lastColumn)
            break;
        const uint8_t* source = rgbx.GetPixels() + (size_t(row) * size_t(rgbx.GetWidth()) + size_t(firstColumn)) * 4;
        // The source rows are packed at width * 4 bytes, while the target rows follow the
        // texture's own row size, so the two offsets are worked out separately.
        uint8_t* target = pixels + size_t(y + row) * rowBytes + size_t(x + firstColumn) * 4;
        std::memcpy(target, source, size_t(lastColumn - firstColumn) * 4);
    }
    return true;
}
} // namespace

// Gives the address where the solver writes one system's output, making the shared atlas record
// and its textures on first use. On success the record comes back with one reference added, which
// blocks its release until it is given back. On failure the result and the record are both null
// and no reference is kept.
uint8_t* GIRuntimeManager::GetAtlasDestination(const Hash128& kitIdentifier, int32_t index, const LightmapSceneMapping& mapping,
                                               const RadiosityData& data, AtlasTextureRecord*& record)
{
    record = nullptr;
    const LightmapSceneSystem* system = mapping.FindSystem(kitIdentifier);
    const LightmapSceneAtlas* atlas = mapping.FindSystemAtlas(kitIdentifier);
    if (!system || !atlas || atlas->atlasSize <= 0)
        return nullptr;
    // Records are keyed by the atlas hash, so systems placed in the same atlas share one record
    // and its textures. The lookup inserts a null slot for a new hash.
    AtlasTextureRecord*& slot = atlases[atlas->atlasHash];
    if (!slot)
        slot = GINew<AtlasTextureRecord>(kAtlasRecordTag);
    if (!slot)
    {
        // The null slot must not stay behind: the loops over the atlases use each record without a
        // null test.
        atlases.erase(atlas->atlasHash);
        return nullptr;
    }
    record = slot;
    // Counted before any texture is made, so each failing exit from here on has to go through
    // fail() to take the reference back.
    record->referenceCount.fetch_add(1, std::memory_order_acq_rel);
    auto fail = [&record]() -> uint8_t* {
        record->referenceCount.fetch_sub(1, std::memory_order_acq_rel);
        record = nullptr;
        return nullptr;
    };

    // The first system of an atlas builds the texture and later ones find it. A texture that has
    // been destroyed in the meantime is built anew.
    if (!ResolveAtlasTexture(record->textureInstanceIDs[index]))
    {
        record->textureInstanceIDs[index] = BuildAtlasTexture(atlas->atlasSize, index == 0 ? kGITextureIrradiance : kGITextureDirectionality);
        // Dirty makes the next upload send the fresh pixels. Valid is cleared because they hold no
        // solver output yet, and AreAllOutputsReady waits for it.
        record->dirty[index].store(1, std::memory_order_release);
        record->valid[index].store(0, std::memory_order_release);
    }
    if (index == kGIOutputDirectionality)
    {
        // The RGBX slot is prepared along with directionality, so a request for irradiance alone
        // does not create it.
        if (!ResolveAtlasTexture(record->textureInstanceIDs[kAtlasRGBXTexture]))
            record->textureInstanceIDs[kAtlasRGBXTexture] = BuildAtlasTexture(atlas->atlasSize, kGITextureDirectionality);
        Texture2D* copied = ResolveAtlasTexture(record->textureInstanceIDs[kAtlasRGBXTexture]);
        if (!copied)
            return fail();
        // The solver never writes this texture: only the main thread does.
        if (data.rgbxTexture && !BlitRGBX(*copied, *data.rgbxTexture, system->atlasOffsetX, system->atlasOffsetY))
            return fail();
        // No solver work is awaited for this slot, so it is valid at once and just needs its
        // upload. That also holds for a system without RGBX texels, whose area stays as it was.
        record->dirty[kAtlasRGBXTexture].store(1, std::memory_order_release);
        record->valid[kAtlasRGBXTexture].store(1, std::memory_order_release);
    }

    Texture2D* texture = ResolveAtlasTexture(record->textureInstanceIDs[index]);
    uint8_t* pixels = texture ? AtlasPixelsOf(*texture) : nullptr;
    if (!pixels || !data.systemCore)
        return fail();
    // The system's output must lie inside the atlas: the mapping and the core come from files.
    const int32_t x = system->atlasOffsetX, y = system->atlasOffsetY;
    // Held in 64 bits so that adding an offset near the 32-bit limit cannot overflow and slip past
    // the bounds test.
    const int64_t outputWidth = data.systemCore->GetOutputWidth(), outputHeight = data.systemCore->GetOutputHeight();
    // Touching the edge is allowed: in an atlas 512 wide, an output 64 wide fits at x = 448 (448 +
    // 64 = 512) and fails at x = 449.
    if (x < 0 || y < 0 || x + outputWidth > texture->GetDataWidth() || y + outputHeight > texture->GetDataHeight())
        return fail();
    const int32_t format = texture->GetTextureFormat();
    // With 4 bytes per texel and an atlas 512 wide, offset (64, 2) gives 2 * 2048 + 64 * 4 = 4352
    // bytes past the start.
    return pixels + size_t(y) * GetRowBytes(texture->GetDataWidth(), format) + size_t(x) * GetBytesPerPixel(format);
}

// Goes from the data hash to the system's identifier, then to the system and its atlas record. A
// miss at any stage, or a texture that no longer exists, gives null.
Texture2D* GIRuntimeManager::GetSystemOutputTexture(const Hash128& systemDataHash, int32_t index)
{
    if (index < 0 || index >= kGIAtlasTextureCount)
        return nullptr;
    const GIHashPair* pair = systems.Find(systemDataHash);
    // What Find returns counts as a match only after its key has been compared with the hash.
    if (pair == systems.end() || !(pair->key == systemDataHash))
        return nullptr;
    const auto found = systemsByGuid.find(pair->value);
    if (found == systemsByGuid.end() || !found->second || !found->second->atlas)
        return nullptr;
    return ResolveAtlasTexture(found->second->atlas->textureInstanceIDs[index]);
}

void GIRuntimeManager::ReleaseAtlasTextures(AtlasTextureRecord& record)
{
    // Whoever holds a reference may still have a pixel address from GetAtlasDestination, so the
    // textures must outlive the count.
    if (record.referenceCount.load(std::memory_order_acquire) > 0)
    {
        SubmitLogEntry(MakeLogEntry("Attempting to release atlas texture that is in use. Cannot release texture.", kLogModeError, kSourceFile,
                                    __LINE__));
        return;
    }
    for (int32_t& instanceID : record.textureInstanceIDs)
    {
        if (Texture2D* texture = ResolveAtlasTexture(instanceID))
            DestroySingleObject(texture);
        // Cleared so that the slot reads as empty and can be built again.
        instanceID = 0;
    }
}

void GIRuntimeManager::PublishOutputTextures()
{
    LightmapSettings* settings = GetLightmapSettings();
    if (!settings)
        return;
    const LightmapSceneMapping& mapping = settings->GetSceneMapping();
    dynamic_array<LightmapTextureEntry> published(kMemTempAlloc);
    // Entries are matched to atlases by index. An atlas skipped below keeps its zeroed entry, so
    // those after it do not shift.
    published.resize_zeroed(mapping.m_SystemAtlases.size());
    for (size_t atlas = 0; atlas < mapping.m_SystemAtlases.size(); ++atlas)
    {
        // Systems of one atlas share a record, so the first one is enough to find the textures of
        // them all.
        const int32_t first = mapping.m_SystemAtlases[atlas].firstSystemId;
        if (first < 0 || size_t(first) >= mapping.m_Systems.size())
            continue;
        const LightmapSceneSystem& system = mapping.m_Systems[size_t(first)];
        Texture2D* textures[kGIAtlasTextureCount];
        for (int32_t index = 0; index < kGIAtlasTextureCount; ++index)
            textures[index] = GetSystemOutputTexture(system.radiositySystemHash, index);
        // Only a missing irradiance texture is worth a warning. The entry is filled either way,
        // with 0 for each texture that is absent.
        if (!textures[0])
        {
            const core::string message = Format("GI output for inputsystem: %s (%s) is missing.", Hash128ToString(system.inputSystemHash).c_str(),
                                                Hash128ToString(system.radiositySystemHash).c_str());
            SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeWarningWithFileLine, kSourceFile, __LINE__));
        }
        // Render jobs bind the device textures of the triple.
        LightmapTextureEntry& entry = published[atlas];
        entry.color = textures[0] ? textures[0]->GetTextureID() : 0;
        entry.directional = textures[1] ? textures[1]->GetTextureID() : 0;
        entry.shadowMask = textures[2] ? textures[2]->GetTextureID() : 0;
    }
    settings->GetSharedDataForChange().dynamicLightmaps = published;
}

// Stops at the first output still outstanding. With no systems at all the answer is true.
bool GIRuntimeManager::AreAllOutputsReady()
{
    for (const auto& [kitIdentifier, system] : systemsByGuid)
    {
        if (!system)
            continue;
        const GISolutionSpace* space = system->GetSolutionSpace();
        if (space && !space->IsOutputValid(kGIOutputIrradiance))
            return false;
        const AtlasTextureRecord* atlas = system->atlas;
        if (!atlas)
            continue;
        for (int32_t index = 0; index < kGIAtlasTextureCount; ++index)
        {
            // In mode 0 directionality is not waited for, whatever state its slot is in.
            if (index == kGIOutputDirectionality && lightmapsMode == 0)
                continue;
            if (!ResolveAtlasTexture(atlas->textureInstanceIDs[index]))
                continue;
            // An output counts as ready once it has been filled (valid) and its pixels are no
            // longer waiting for an upload (not dirty).
            if (atlas->dirty[index].load(std::memory_order_acquire) || !atlas->valid[index].load(std::memory_order_acquire))
                return false;
        }
    }
    return true;
}

bool GIRuntimeManager::UploadDirtyAtlasTextures()
{
    bool uploaded = false;
    for (auto& [hash, record] : atlases)
    {
        Mutex::AutoLock lock(record->lock);
        for (int32_t index = 0; index < kGIAtlasTextureCount; ++index)
        {
            // The flag is read and cleared in one step before the upload, so a mark set afterwards
            // survives and is handled by the next call.
            if (!record->dirty[index].exchange(0, std::memory_order_acq_rel))
                continue;
            if (Texture2D* texture = ResolveAtlasTexture(record->textureInstanceIDs[index]))
                texture->Apply(false, false);
            uploaded = true;
        }
    }
    return uploaded;
}

void GIRuntimeManager::ReleaseUnusedAtlases()
{
    for (auto it = atlases.begin(); it != atlases.end();)
    {
        AtlasTextureRecord* record = it->second;
        // Both counters have to be zero before the record may go.
        if (record->referenceCount.load(std::memory_order_acquire) != 0 || record->secondCounter != 0)
        {
            ++it;
            continue;
        }
        // The textures are found through the IDs in the record, so they are destroyed before it.
        ReleaseAtlasTextures(*record);
        GIDelete(record, kAtlasRecordTag);
        // Erasing yields the next position, which is why this branch does not advance the iterator
        // itself.
        it = atlases.erase(it);
    }
}
