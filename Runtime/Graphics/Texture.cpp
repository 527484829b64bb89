/*
 * Implements what textures share: a device id taken at construction, a map from ids to objects,
 * sampler state sent to the device when it changes, and global quality and anisotropy settings
 * that walk the live textures. Streamed pixels take their own path: StartAsyncUpload checks the
 * file path and begins the read, OnAsyncUploadComplete reports its end, and UploadStreamedPixels
 * registers the id and waits for the result. An id is unregistered before it is returned, because
 * a returned id may be handed out again.
 */
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/File/StreamedDataPath.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TextureIdAllocator.h"
#include "Runtime/Graphics/AsyncTextureUpload.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/MipLevels.h"
#include "Runtime/Graphics/TextureUploadInstruction.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Threads/CappedSemaphore.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Graphics/Texture.cpp";

Type gTextureType;

// Main-thread state of every texture.
int32_t gTextureQuality = 0;
int32_t gAnisotropicMode = kAnisotropicPerTexture;

using TextureMap = core::hash_map<TextureID, Texture*>;
TextureMap* gTextureMap = nullptr;

// Creates the map on first use, so a texture can register even before the class initialisation has
// run.
TextureMap& GetTextureMap()
{
    if (!gTextureMap)
    {
        void* memory = AllocateMemory(sizeof(TextureMap), alignof(TextureMap), kMemTexture, 0, kSourceFile, __LINE__);
        gTextureMap = new (memory) TextureMap(kMemTexture);
    }
    return *gTextureMap;
}

void CreateTextureMap()
{
    GetTextureMap();
}

void DestroyTextureMap()
{
    if (!gTextureMap)
        return;
    // The map was built by placement new, so its destructor is called by hand before the memory
    // goes back under the same label. The null afterwards lets later unregistering and lookups end
    // early.
    gTextureMap->~TextureMap();
    FreeMemory(gTextureMap, kMemTexture);
    gTextureMap = nullptr;
}

// Signalled by every completed asynchronous texture read.
CappedSemaphore& GetTextureUploadSemaphore()
{
    static CappedSemaphore sSemaphore(1);
    return sSemaphore;
}

// Every live texture, in the order of their instance ids.
void FindLiveTextures(dynamic_array<Texture*>& out)
{
    // The result holds plain pointers, good while no texture is destroyed. ReuploadAll collects
    // ids instead for that reason.
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(Texture::GetClassType(), objects, true);
    out.reserve(objects.size());
    for (Object* object : objects)
        out.push_back(static_cast<Texture*>(object));
}
} // namespace

// Taking an id does not enter it in the map: LookupByID finds the texture after RegisterTextureID.
Texture::Texture(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_TextureID(AcquireTextureID())
{
}

Texture::~Texture()
{
    // An object destroyed without its clean-up still gives its id back.
    if (m_TextureID != 0)
    {
        // CleanupBeforeDelete leaves the id at 0, so after a regular clean-up this is skipped and
        // the id is not returned twice.
        UnregisterTextureID(m_TextureID);
        ReturnTextureID(m_TextureID);
    }
}

QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(Texture, NamedObject, 27, .isAbstract = true,
                                      .initializeClass = &CreateTextureMap, .cleanupClass = &DestroyTextureMap)

TextureID Texture::AcquireTextureID()
{
    // The route is chosen anew on each call, so an id taken before the device existed may go back
    // through the device. Both routes must therefore draw on the same ids.
    return IsGfxDeviceCreated() ? GetRealGfxDevice().CreateTextureID() : CreateTextureID();
}

void Texture::ReturnTextureID(TextureID id)
{
    if (IsGfxDeviceCreated())
        GetRealGfxDevice().FreeTextureID(id);
    else
        FreeTextureID(id);
}

void Texture::RegisterTextureID(TextureID id)
{
    // The assignment also covers an id that is already in the map: the texture registered last
    // wins.
    if (id != 0)
        GetTextureMap().insert(id, this).first->second = this;
}

void Texture::UnregisterTextureID(TextureID id)
{
    // Tests the pointer instead of calling GetTextureMap, which would build the map again after
    // the class clean-up.
    if (!gTextureMap)
        return;
    TextureMap::iterator it = gTextureMap->find(id);
    // An entry that another texture has since taken over under the same id stays.
    if (it != gTextureMap->end() && it->second == this)
        gTextureMap->erase(it);
}

Texture* Texture::LookupByID(TextureID id)
{
    if (!gTextureMap)
        return nullptr;
    TextureMap::iterator it = gTextureMap->find(id);
    return it == gTextureMap->end() ? nullptr : it->second;
}

void Texture::LogTextureError(const char* message, const char* file, int32_t line) const
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, file, line);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

void Texture::CleanupBeforeDelete()
{
    if (m_TextureID != 0)
    {
        // The order matters: shader properties drop the id while it still belongs to this texture.
        // After the return it could be in use by a new texture, whose references would be cleared
        // instead.
        UnregisterTextureID(m_TextureID);
        GetGlobalShaderPropertySheet().ClearTextureReferences(int32_t(m_TextureID));
        ReturnTextureID(m_TextureID);
        m_TextureID = 0;
    }
    NamedObject::CleanupBeforeDelete();
}

void Texture::CheckConsistency()
{
    NamedObject::CheckConsistency();
    m_TextureSettings.CheckConsistency();
}

void Texture::Reset()
{
    NamedObject::Reset();
    m_LightmapFormat = 0;
    m_ColorSpace = 0;
}

void Texture::SetName(const char* name)
{
    // The comparison needs the old name, so it precedes the base call that stores the new one. The
    // device hears of real changes, and not at all without an id.
    if (m_TextureID != 0 && IsGfxDeviceCreated() && core::string(GetName(), kMemTempAlloc) != name)
        GetGfxDevice().SetTextureName(m_TextureID, name);
    NamedObject::SetName(name);
}

template <class TransferFunction>
void Texture::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    // The two fields below are plain values without object references, so a remapping pass has
    // nothing to do there.
    if constexpr (TransferFunction::IsRemapping())
        return;
    transfer.Transfer(m_ForcedFallbackFormat, "m_ForcedFallbackFormat");
    transfer.Transfer(m_DownscaleFallback, "m_DownscaleFallback");
    // Pads after the fields so that whatever is stored next starts aligned.
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(Texture)

int32_t Texture::GetActiveTextureColorSpace() const
{
    // The texture's own colour space counts while the active one is 1; otherwise samplers and
    // upload requests get 0.
    return GetActiveColorSpace() == 1 ? m_ColorSpace : 0;
}

Vector2f Texture::GetDataTexelSize() const
{
    const int32_t width = GetDataWidth();
    const int32_t height = GetDataHeight();
    // A side of 0 gives 0 instead of a division by zero: 256 x 0 yields (0.00390625, 0).
    return Vector2f(width ? 1.0f / float(width) : 0.0f, height ? 1.0f / float(height) : 0.0f);
}

// Takes the id as a parameter, so the settings can also be applied to an id other than the
// texture's own.
void Texture::ApplySamplerSettingsTo(TextureID id, bool nonPowerOfTwo) const
{
    if (IsGfxDeviceCreated())
        m_TextureSettings.Apply(GetGfxDevice(), id, GetTextureDimension(), HasMipLevels(), GetActiveTextureColorSpace(),
                                GetShadowSamplingMode(), nonPowerOfTwo);
}

void Texture::ApplySamplerSettings()
{
    // The size on the device decides, not that of the data: 512 x 300 counts as not a power of
    // two.
    ApplySamplerSettingsTo(m_TextureID, !IsPowerOfTwoSize(GetDeviceWidth()) || !IsPowerOfTwoSize(GetDeviceHeight()));
}

// As in the setters below, an unchanged value returns before the device is touched, and a new one
// sends the whole sampler state again.
void Texture::SetFilterMode(int32_t mode)
{
    if (m_TextureSettings.filterMode == mode)
        return;
    m_TextureSettings.filterMode = mode;
    ApplySamplerSettings();
}

void Texture::SetWrapMode(int32_t mode)
{
    // All three axes must match already: with U at 1 and V and W at 0, setting 0 is still a
    // change.
    if (m_TextureSettings.wrapU == mode && m_TextureSettings.wrapV == mode && m_TextureSettings.wrapW == mode)
        return;
    m_TextureSettings.wrapU = m_TextureSettings.wrapV = m_TextureSettings.wrapW = mode;
    ApplySamplerSettings();
}

void Texture::SetAnisoLevel(int32_t level)
{
    if (m_TextureSettings.anisoLevel == level)
        return;
    m_TextureSettings.anisoLevel = level;
    ApplySamplerSettings();
}

void Texture::SetLightmapFormat(int32_t format)
{
    if (m_LightmapFormat == format)
        return;
    m_LightmapFormat = format;
    ApplySamplerSettings();
}

void Texture::SetColorSpace(int32_t colorSpace)
{
    if (m_ColorSpace == colorSpace)
        return;
    m_ColorSpace = colorSpace;
    // The sampler state depends on the colour space through GetActiveTextureColorSpace, so it is
    // sent again.
    ApplySamplerSettings();
}

void* Texture::GetNativeTexturePtr()
{
    return IsGfxDeviceCreated() ? GetGfxDevice().GetNativeTexturePointer(m_TextureID) : nullptr;
}

void Texture::Release()
{
    // May destroy this object, so nothing can touch a member afterwards. A release at a count of 0
    // gives -1 and destroys it too.
    if (--m_UsageCount <= 0)
        DestroySingleObject(this);
}

int32_t Texture::GetTextureQuality()
{
    return gTextureQuality;
}

void Texture::SetTextureQuality(int32_t level, bool reloadTextures)
{
    // The same level returns here even when a reload is asked for.
    if (level == gTextureQuality)
        return;
    gTextureQuality = level;
    // Without a reload the level is just stored, and live textures keep their present device data.
    if (!reloadTextures)
        return;
    dynamic_array<Texture*> textures(kMemTempAlloc);
    FindLiveTextures(textures);
    size_t kept = 0;
    for (Texture* texture : textures)
    {
        if (texture->IsExemptFromTextureQuality() || !texture->HasMipLevels() || !texture->CanReuploadData())
            continue;
        texture->ReleaseDeviceTexture(false);
        // Compacts the list in place: of A, B, C with B skipped, A and C end up in slots 0 and 1
        // and kept is 2. The second loop thus re-creates exactly the textures released here.
        textures[kept++] = texture;
    }
    textures.resize_uninitialized(kept);
    // The device finishes the unloads before anything is uploaded again.
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = GetGfxDevice();
        device.WaitOnCPUFence(device.InsertCPUFence());
    }
    for (Texture* texture : textures)
        texture->RecreateDeviceTexture();
}

int32_t Texture::GetAnisotropicTexturesMode()
{
    return gAnisotropicMode;
}

void Texture::SetAnisotropicTexturesMode(int32_t mode, bool force)
{
    // With force, the limits and samplers are set again although the mode is the same.
    if (mode == gAnisotropicMode && !force)
        return;
    gAnisotropicMode = mode;
    // The pair is the minimum and maximum level. Disabled pins both to 1, forced raises the
    // minimum, and the remaining case leaves each texture its own level up to the maximum.
    if (mode == kAnisotropicDisabled)
        TextureSettings::SetAnisoLimits(1, 1);
    else if (mode == kAnisotropicForced)
        TextureSettings::SetAnisoLimits(kForcedAnisoMinimum, kAnisoMaximum);
    else
        TextureSettings::SetAnisoLimits(1, kAnisoMaximum);
    dynamic_array<Texture*> textures(kMemTempAlloc);
    FindLiveTextures(textures);
    // Runs after the limits are set, so that the samplers sent again pick up the new ones.
    for (Texture* texture : textures)
        texture->ApplySamplerSettings();
}

void Texture::ReuploadAll(bool unload, bool upload, bool forceUnloadAll)
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindAllDerivedObjectIDs(Texture::GetClassType(), ids, true);
    // Each is looked up again: reloading one texture may destroy another.
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (!object || !object->Is<Texture>())
            continue;
        Texture* texture = static_cast<Texture*>(object);
        // With both flags, a texture is released and re-created before the next one is looked at,
        // whereas SetTextureQuality releases all of its textures first.
        if (unload)
            texture->ReleaseDeviceTexture(forceUnloadAll);
        if (upload)
            texture->RecreateDeviceTexture();
    }
}

void Texture::FillAsyncUploadRequest(TextureUploadInstruction& request, int32_t skipMipLevels, bool keepTexture)
{
    request.textureID = m_TextureID;
    request.convertedView = TextureDataView();
    request.uncompressedView = TextureDataView();
    request.name = GetName();
    request.forcedFallbackFormat = uint32_t(m_ForcedFallbackFormat);
    // Clears just the bits written below; other flags the caller has set survive.
    request.flags = uint8_t(request.flags & ~(kUploadFlagColorSpaceMask | kUploadFlagDownscaleFallback));
    if (m_DownscaleFallback)
        request.flags |= kUploadFlagDownscaleFallback;
    request.flags |= uint8_t(GetActiveTextureColorSpace() & kUploadFlagColorSpaceMask);
    request.createdTextures[0] = request.createdTextures[1] = nullptr;
    request.imageCount = 1;
    request.width = GetDataWidth();
    request.height = GetDataHeight();
    request.mipBias = m_TextureSettings.mipBias;
    request.mipsToSkip = skipMipLevels;
    // Each value is masked to its field's width, so one that is too large loses its upper bits
    // instead of spilling into a neighbour: an anisotropy level of 70 is stored as 6.
    request.packed = (uint32_t(GetStoredMipCount()) & 0xFF) << kUploadPackedMipCountShift |
                     (uint32_t(m_TextureSettings.anisoLevel) & 0x3F) << kUploadPackedAnisoShift |
                     (uint32_t(GetTextureDimension()) & 0xF) << kUploadPackedDimensionShift |
                     (uint32_t(m_LightmapFormat) & 0xF) << kUploadPackedLightmapShift |
                     (uint32_t(m_TextureSettings.filterMode) & 0x7) << kUploadPackedFilterShift |
                     (uint32_t(m_TextureSettings.wrapU) & 0x3) << kUploadPackedWrapUShift |
                     (uint32_t(m_TextureSettings.wrapV) & 0x3) << kUploadPackedWrapVShift |
                     (uint32_t(m_TextureSettings.wrapW) & 0x3) << kUploadPackedWrapWShift;
    // Null for a request that does not keep the texture: its end is then found by polling in
    // UploadStreamedPixels.
    request.waitingTexture = keepTexture ? this : nullptr;
    request.uploadStep = 0;
    request.pendingUpdates[0] = request.pendingUpdates[1] = nullptr;
    request.updateRecords[0] = request.updateRecords[1] = nullptr;
    // The two-argument overload comes last, so it finds the common fields filled and can replace
    // them.
    FillAsyncUploadRequest(request, skipMipLevels);
}

bool Texture::StartAsyncUpload(int32_t skipMipLevels, bool keepTexture)
{
    if (m_StreamData.path.empty())
        return false;
    // The path comes from data: it must stay inside the data folder.
    if (!IsSafeDataPath(TextSpan(m_StreamData.path.c_str())))
    {
        LogTextureError(Format("The texture '%s' names the resource file '%s', which lies outside the data folder; its pixels are not loaded.",
                               GetName(), m_StreamData.path.c_str())
                            .c_str(),
                        kSourceFile, __LINE__);
        return false;
    }
    // Reset before the request starts: the read may complete before the call returns, and a later
    // reset would wipe out that completion and leave UploadStreamedPixels waiting.
    m_UploadDone.store(0, std::memory_order_release);
    m_AsyncUploadKeepsTexture = keepTexture;
    m_AsyncUploadHandle = BeginAsyncTextureUpload(*this, skipMipLevels, keepTexture);
    return true;
}

void Texture::OnAsyncUploadComplete()
{
    // The flag is stored before the signal. The other way round, a woken waiter could still read 0
    // and sleep again with no further signal to come. The release store pairs with the acquire
    // load in UploadStreamedPixels.
    m_UploadDone.store(1, std::memory_order_release);
    GetTextureUploadSemaphore().Signal(1);
}

bool Texture::UploadStreamedPixels()
{
    if (m_StreamData.path.empty())
        return false;
    // Registered before the checks below, so the id can be looked up even when no upload was
    // started.
    RegisterTextureID(m_TextureID);
    if (!m_AsyncUploadHandle.HasUpload())
    {
        LogTextureError("No texture data available. Please mark the texture readable or don't instantiate it.", kSourceFile, __LINE__);
        return false;
    }
    // Without a device there is nothing to wait for, and that counts as success.
    if (AsyncUploadManager::IsUploadDone(m_AsyncUploadHandle) || !IsGfxDeviceCreated())
        return true;
    const AsyncUploadSettings* settings = InternAsyncUploadSettings(GetCurrentAsyncUploadSettings());
    // The version travels as a number inside the pointer argument; it is not an address.
    GetGfxDevice().WaitForAsyncUpload(m_AsyncUploadHandle.command, reinterpret_cast<void*>(uintptr_t(m_AsyncUploadHandle.version)),
                                      settings);
    if (!m_AsyncUploadKeepsTexture)
    {
        // Nobody signals for a request that does not keep the texture.
        while (!AsyncUploadManager::IsUploadDone(m_AsyncUploadHandle))
            ThreadYield();
        return true;
    }
    // Another texture's signal only makes this one look again.
    while (m_UploadDone.load(std::memory_order_acquire) == 0)
        GetTextureUploadSemaphore().WaitForSignal();
    return true;
}

bool Texture::IsLoadableFromDisk() const
{
    // The persistence test comes first, so the manager is not asked about objects created at run
    // time.
    return IsPersistent() && GetPersistentManager().IsObjectAvailable(GetInstanceID());
}

bool Texture::TryReloadFromDisk(const void* cpuData, bool isReadable)
{
    // False tells the caller that nothing was done, because the pixels are in memory or the
    // texture is readable.
    if (cpuData || isReadable)
        return false;
    // Reloading reads the stored sampler settings over the current ones, so values changed at run
    // time are saved here and put back afterwards.
    const TextureSettings settings = m_TextureSettings;
    if (IsPersistent())
        GetPersistentManager().ReloadFromDisk(*this);
    m_TextureSettings = settings;
    ApplySamplerSettings();
    // Also true for a texture that is not persistent, for which just the sampler settings were
    // sent again.
    return true;
}

void ReportSetPixels32FormatError(uint32_t format, const Texture* texture)
{
    // The entry points at the text: it lives until the entry is submitted.
    const core::string message = Format("SetPixels32 can only be called on a RGBA32 or BGRA32 texture but is being called on GraphicsFormat %s (%d)",
                                        GraphicsFormatName(format).c_str(), int32_t(format));
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__);
    // Without a texture the entry carries instance id 0.
    entry.instanceID = texture ? texture->GetInstanceID() : 0;
    SubmitLogEntry(entry);
}
