/*
 * Keeps a list of quality levels, reads and writes them, brings their values into range and pushes
 * the one in force into the graphics systems. Loading converts older records while it reads;
 * AwakeFromLoad then settles the current index and calls ApplySettings. That method reaches
 * textures, LOD groups, streaming and the screen only through a table of function pointers, which
 * is either the built-in one or one installed in a global pointer. The list may be empty, so the
 * accessors fall back to a fixed level.
 */
#include "Runtime/GfxDevice/QualitySettings.h"
#include <algorithm>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/LOD/LODGroupManager.h"
#include "Runtime/Graphics/QualitySettingsServices.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Streaming/TextureStreamingManager.h"

const char* const kBuiltinQualityLevelNames[kBuiltinQualityLevelCount] = {"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};

namespace QualitySettingsDetail
{
Type gQualitySettingsType;
// The upload ring's size in MB and its time slice in ms stay within what a device can take.
constexpr int32_t kMaximumUploadBufferMB = 2047;
constexpr int32_t kMaximumUploadTimeSliceMs = 33;
// These index the built-in rows and names, where 3 is "High" and 5 is "Ultra". Reordering the
// levels means changing them too.
constexpr int32_t kHighLevel = 3;
constexpr int32_t kUltraLevel = 5;
constexpr uint32_t kSoftVegetationMetaFlag = 1;
// These are field names in stored data, so they have to keep their spelling. Index i pairs each
// with a built-in level: "Fastest" is read into "Very Low", "Fantastic" into "Ultra".
constexpr const char* const kOlderLevelNames[kBuiltinQualityLevelCount] = {"Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic"};

// The values of the built-in levels that differ from the default record.
struct BuiltinLevelRow
{
    // The rows below fill these members by position, so a member added or moved here must be added
    // or moved in each row as well.
    int32_t pixelLightCount, shadows, shadowResolution, shadowCascades;
    float shadowDistance;
    int32_t shadowmaskMode, skinWeights, textureQuality, anisotropicTextures, antiAliasing;
    bool softParticles, softVegetation, realtimeReflectionProbes, billboardsFaceCameraPosition;
    int32_t vSyncCount;
    float lodBias;
    int32_t particleRaycastBudget;
};
// Row i belongs to kBuiltinQualityLevelNames[i]. The fourth row, "High", reads as 2 pixel lights,
// shadows 2 at resolution 1 with 2 cascades up to distance 40, and ends in an LOD bias of 1.0 and
// a raycast budget of 256.
constexpr BuiltinLevelRow kBuiltinLevelRows[kBuiltinQualityLevelCount] = {
    {0, 0, 0, 1, 15.0f, 0, 1, 1, 0, 0, false, false, false, false, 0, 0.3f, 4},
    {0, 0, 0, 1, 20.0f, 0, 2, 0, 0, 0, false, false, false, false, 0, 0.4f, 16},
    {1, 1, 0, 1, 20.0f, 0, 2, 0, 1, 0, false, false, false, false, 1, 0.7f, 64},
    {2, 2, 1, 2, 40.0f, 1, 2, 0, 1, 0, false, true, true, true, 1, 1.0f, 256},
    {3, 2, 2, 2, 70.0f, 1, 4, 0, 2, 2, true, true, true, true, 1, 1.5f, 1024},
    {4, 2, 2, 4, 150.0f, 1, 255, 0, 2, 2, true, true, true, true, 1, 2.0f, 4096},
};

// Rounds down to 0, 2, 4 or 8: 3 becomes 2, 6 becomes 4 and 16 becomes 8. A single sample counts
// as no anti-aliasing.
int32_t SnapAntiAliasing(int32_t samples)
{
    if (samples <= 1)
        return 0;
    if (samples < 4)
        return 2;
    return samples < 8 ? 4 : 8;
}

// Unlike the sample count, this rounds up: 3 becomes 4, and a value above 4 becomes 255, the value
// the "Ultra" row uses. Zero and negative counts give 0.
int32_t SnapSkinWeights(int32_t weights)
{
    if (weights < 1)
        return 0;
    if (weights <= 2)
        return weights;
    return weights <= 4 ? 4 : 255;
}

// The results are 1, 2 and 4. A count of 3 drops to 2 rather than rising to 4.
int32_t SnapShadowCascades(int32_t cascades)
{
    if (cascades < 1)
        return 1;
    if (cascades > 4)
        return 4;
    return cascades == 3 ? 2 : cascades;
}

// The default services.
void SetAnisotropicModeOfTextures(int32_t mode)
{
    Texture::SetAnisotropicTexturesMode(mode);
}
bool SetQualityOfTextures(int32_t level)
{
    // The comparison has to come before the setter, which replaces the old value. ApplySettings
    // uses the answer to decide whether sprites need a refresh.
    const bool changed = Texture::GetTextureQuality() != level;
    Texture::SetTextureQuality(level, true);
    return changed;
}
void SetBiasOfLODGroups(float bias)
{
    if (LODGroupManager* manager = GetLODGroupManagerPtr())
        manager->SetLODBias(bias);
}
void SetMaximumLevelOfLODGroups(int32_t level)
{
    if (LODGroupManager* manager = GetLODGroupManagerPtr())
        manager->SetMaximumLODLevel(level);
}
void SetStreamingOn(bool active)
{
    if (TextureStreamingManager* streaming = GetTextureStreamingManager())
        streaming->SetActive(active);
}
void SetStreamingBudget(float megabytes)
{
    if (TextureStreamingManager* streaming = GetTextureStreamingManager())
        streaming->SetMemoryBudget(megabytes);
}
int32_t GetStreamingRenderers()
{
    const TextureStreamingManager* streaming = GetTextureStreamingManager();
    // A checked level asks for at least 1 renderer, so -1 can't match it. ApplySettings then calls
    // the setter, which does nothing without a manager.
    return streaming ? streaming->GetRenderersPerFrame() : -1;
}
void SetStreamingRenderers(int32_t count)
{
    if (TextureStreamingManager* streaming = GetTextureStreamingManager())
        streaming->SetRenderersPerFrame(count);
}
// The size and refresh rate are handed back as they are. ApplySettings asks for this when the
// anti-aliasing or the vSync count differs between two levels.
void RequestScreenResolutionAgain()
{
    ScreenManager* screen = GetScreenManagerPtr();
    if (!screen)
        return;
    const ScreenResolution current = screen->GetCurrentResolution();
    screen->QueueResolutionChange(current.width, current.height, screen->ReadFullscreenMode(), current.refreshRate);
}
void NotifyVRDevice()
{
    if (IVRDevice* device = GetIVRDevice())
        device->CheckAntiAliasingChange();
}

// This pointer does not own the table it refers to.
const QualitySettingsServices* gInstalledServices = nullptr;
} // namespace QualitySettingsDetail

using namespace QualitySettingsDetail;

QualitySettingsServices MakeDefaultQualitySettingsServices()
{
    QualitySettingsServices services;
    services.setAnisotropicMode = &SetAnisotropicModeOfTextures;
    services.setTextureQuality = &SetQualityOfTextures;
    services.setLODBias = &SetBiasOfLODGroups;
    services.setMaximumLODLevel = &SetMaximumLevelOfLODGroups;
    services.setStreamingActive = &SetStreamingOn;
    services.setStreamingMemoryBudget = &SetStreamingBudget;
    services.getStreamingRenderersPerFrame = &GetStreamingRenderers;
    services.setStreamingRenderersPerFrame = &SetStreamingRenderers;
    services.requestCurrentResolution = &RequestScreenResolutionAgain;
    services.notifyVRSettingsChanged = &NotifyVRDevice;
    return services;
}

const QualitySettingsServices& GetQualitySettingsServices()
{
    // The default table is built once, on the first call. The installed pointer is looked at on
    // each call, so a new table counts from the next call on, while a reference fetched earlier
    // still leads to the old one.
    static const QualitySettingsServices defaults = MakeDefaultQualitySettingsServices();
    return gInstalledServices ? *gInstalledServices : defaults;
}

void SetQualitySettingsServices(const QualitySettingsServices* services)
{
    gInstalledServices = services;
}

// Whatever the array held is discarded. Fields that have no column in the rows, such as the
// streaming and upload ones, keep the defaults of a new QualityLevel.
void MakeBuiltinQualityLevels(dynamic_array<QualityLevel>& levels)
{
    levels.clear();
    for (int32_t i = 0; i < kBuiltinQualityLevelCount; ++i)
    {
        const BuiltinLevelRow& row = kBuiltinLevelRows[i];
        QualityLevel& level = levels.emplace_back();
        level.name = kBuiltinQualityLevelNames[i];
        level.pixelLightCount = row.pixelLightCount;
        level.shadows = row.shadows;
        level.shadowResolution = row.shadowResolution;
        level.shadowCascades = row.shadowCascades;
        level.shadowDistance = row.shadowDistance;
        level.shadowmaskMode = row.shadowmaskMode;
        level.skinWeights = row.skinWeights;
        level.textureQuality = row.textureQuality;
        level.anisotropicTextures = row.anisotropicTextures;
        level.antiAliasing = row.antiAliasing;
        level.softParticles = row.softParticles;
        level.softVegetation = row.softVegetation;
        level.realtimeReflectionProbes = row.realtimeReflectionProbes;
        level.billboardsFaceCameraPosition = row.billboardsFaceCameraPosition;
        level.vSyncCount = row.vSyncCount;
        level.lodBias = row.lodBias;
        level.particleRaycastBudget = row.particleRaycastBudget;
    }
}

// Each field is corrected on its own, without looking at the others, and a second run changes
// nothing. Counts and distances get a lower bound, choices are clamped to their range, and values
// with gaps between them go through the Snap functions.
void QualityLevel::CheckConsistency()
{
    pixelLightCount = std::max(pixelLightCount, 0);
    shadows = std::clamp(shadows, 0, 2);
    shadowResolution = std::clamp(shadowResolution, 0, 3);
    shadowProjection = std::clamp(shadowProjection, 0, 1);
    shadowCascades = SnapShadowCascades(shadowCascades);
    antiAliasing = SnapAntiAliasing(antiAliasing);
    shadowDistance = std::max(shadowDistance, 0.0f);
    shadowNearPlaneOffset = std::max(shadowNearPlaneOffset, 0.0f);
    skinWeights = SnapSkinWeights(skinWeights);
    textureQuality = std::clamp(textureQuality, 0, 10);
    anisotropicTextures = std::clamp(anisotropicTextures, 0, 2);
    vSyncCount = std::clamp(vSyncCount, 0, 4);
    // The test is negated so that NaN, which fails every comparison, also ends up as 0.01.
    if (!(lodBias > 0.01f))
        lodBias = 0.01f;
    maximumLODLevel = std::clamp(maximumLODLevel, 0, 7);
    streamingMipmapsRenderersPerFrame = std::max(streamingMipmapsRenderersPerFrame, 1);
    streamingMipmapsMaxLevelReduction = std::clamp(streamingMipmapsMaxLevelReduction, 1, 7);
    streamingMipmapsMaxFileIORequests = std::max(streamingMipmapsMaxFileIORequests, 1);
    // The upload ring is allocated from these: a stored size or slice out of
    // what a device can take is brought back into it.
    asyncUploadTimeSlice = std::clamp(asyncUploadTimeSlice, 1, kMaximumUploadTimeSliceMs);
    asyncUploadBufferSize = std::clamp(asyncUploadBufferSize, 1, kMaximumUploadBufferMB);
}

// One template serves reading and writing, so the order of the calls, their names and the Align
// calls together form the stored layout. A change to any of them needs a new version and a branch
// for older records.
template <class TransferFunction>
void QualityLevel::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    transfer.Transfer(name, "name");
    transfer.Transfer(pixelLightCount, "pixelLightCount");
    transfer.Transfer(shadows, "shadows");
    transfer.Transfer(shadowResolution, "shadowResolution");
    transfer.Transfer(shadowProjection, "shadowProjection");
    transfer.Transfer(shadowCascades, "shadowCascades");
    transfer.Transfer(shadowDistance, "shadowDistance");
    transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
    transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
    // The three splits are stored as one vector field but kept as an array, so they pass through a
    // local. Copying back matters when reading; when writing it puts the same values back.
    Vector3f split(shadowCascade4Split[0], shadowCascade4Split[1], shadowCascade4Split[2]);
    transfer.Transfer(split, "shadowCascade4Split");
    shadowCascade4Split[0] = split.x;
    shadowCascade4Split[1] = split.y;
    shadowCascade4Split[2] = split.z;
    transfer.Transfer(shadowmaskMode, "shadowmaskMode");
    transfer.Transfer(skinWeights, "skinWeights");
    // The older name is tried only when the newer one was absent. DidReadLastField speaks of the
    // latest field, so no other transfer may come between it and skinWeights.
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // Older records named the bone count "blendWeights".
        if (!transfer.DidReadLastField())
            transfer.Transfer(skinWeights, "blendWeights");
    }
    transfer.Transfer(textureQuality, "textureQuality");
    transfer.Transfer(anisotropicTextures, "anisotropicTextures");
    transfer.Transfer(antiAliasing, "antiAliasing");
    transfer.Transfer(softParticles, "softParticles");
    transfer.Transfer(softVegetation, "softVegetation", kSoftVegetationMetaFlag);
    transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
    transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
    transfer.Align();
    // This is an ordinary bool, so the branch below compiles for each kind of transfer. It stays
    // false outside a tolerant read, which means writers store vSyncCount and never the old bool.
    bool syncFromOlderRecord = false;
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        syncFromOlderRecord = transfer.IsVersionAtMost(1);
    if (syncFromOlderRecord)
    {
        // One bool before the count: without it the level does not wait for vertical blanks.
        bool syncToVBL = false;
        transfer.Transfer(syncToVBL, "syncToVBL");
        vSyncCount = syncToVBL ? 1 : 0;
    }
    else
    {
        transfer.Transfer(vSyncCount, "vSyncCount");
    }
    transfer.Transfer(lodBias, "lodBias");
    transfer.Transfer(maximumLODLevel, "maximumLODLevel");
    transfer.Transfer(streamingMipmapsActive, "streamingMipmapsActive");
    transfer.Transfer(streamingMipmapsAddAllCameras, "streamingMipmapsAddAllCameras");
    // The padding after the two bools is part of the stored layout. Another bool for this run has
    // to go before it.
    transfer.Align();
    transfer.Transfer(streamingMipmapsMemoryBudget, "streamingMipmapsMemoryBudget");
    transfer.Transfer(streamingMipmapsRenderersPerFrame, "streamingMipmapsRenderersPerFrame");
    transfer.Transfer(streamingMipmapsMaxLevelReduction, "streamingMipmapsMaxLevelReduction");
    transfer.Transfer(streamingMipmapsMaxFileIORequests, "streamingMipmapsMaxFileIORequests");
    transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
    transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
    transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
    transfer.Transfer(asyncUploadPersistentBuffer, "asyncUploadPersistentBuffer");
    transfer.Align();
    transfer.Transfer(resolutionScalingFixedDPIFactor, "resolutionScalingFixedDPIFactor");
    transfer.Align();
}

// The list starts out empty but with its memory label set. Levels arrive through Transfer, Reset,
// CheckConsistency or GetCurrentForChange.
QualitySettings::QualitySettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode), m_Levels(label) {}

QualitySettings::~QualitySettings() = default;

QUARN_IMPLEMENT_CLASS(QualitySettings, GlobalGameManager, kPersistentTypeID, .isSealed = true)

const QualityLevel& GetFallbackQualityLevel()
{
    // Built on first use and shared by all callers, hence const. Code that wants to change a level
    // gets a copy of it from GetCurrentForChange.
    static const QualityLevel kFallback = [] {
        QualityLevel level;
        level.name = "Fallback";
        level.pixelLightCount = 4;
        level.shadows = 2;
        level.shadowResolution = 2;
        level.shadowCascades = 4;
        level.shadowDistance = 150.0f;
        level.shadowmaskMode = 1;
        level.skinWeights = 4;
        level.textureQuality = 0;
        level.anisotropicTextures = 1;
        level.vSyncCount = 1;
        level.softParticles = true;
        level.softVegetation = true;
        level.realtimeReflectionProbes = true;
        level.lodBias = 1.0f;
        level.particleRaycastBudget = 4096;
        level.asyncUploadBufferSize = 4;
        return level;
    }();
    return kFallback;
}

// The index is clamped on each read, so a stale m_CurrentQuality is harmless: with six levels, 9
// yields level 5. The reference points into m_Levels and holds only until that list is changed.
const QualityLevel& QualitySettings::GetCurrent() const
{
    if (m_Levels.empty())
        return GetFallbackQualityLevel();
    return m_Levels[std::clamp(m_CurrentQuality, 0, int32_t(m_Levels.size()) - 1)];
}

QualityLevel& QualitySettings::GetCurrentForChange()
{
    // An empty list receives a copy of the fallback, so the change lands in a level of this
    // manager and not in the shared constant. With one level the clamp below always yields index
    // 0.
    if (m_Levels.empty())
        m_Levels.push_back(GetFallbackQualityLevel());
    return m_Levels[std::clamp(m_CurrentQuality, 0, int32_t(m_Levels.size()) - 1)];
}

// This only stores the value; nothing is pushed to the services. With 0.0f as the first argument,
// NaN becomes 0 as well, because std::max returns its first argument when the comparison fails.
void QualitySettings::SetShadowDistance(float distance)
{
    GetCurrentForChange().shadowDistance = std::max(0.0f, distance);
}

void QualitySettings::AwakeFromLoad(int32_t awakeMode)
{
    GlobalGameManager::AwakeFromLoad(awakeMode);
    const QualitySettingsServices& services = GetQualitySettingsServices();
    // The loaded index is only the fallback here: a stored preference replaces it when the table
    // has an entry for reading one.
    const int32_t preferred = services.readLevelPreference ? services.readLevelPreference(m_CurrentQuality) : m_CurrentQuality;
    // std::clamp needs an upper bound no smaller than the lower. With no levels the count minus
    // one would be -1, so the inner maximum raises it to 0.
    m_CurrentQuality = std::clamp(preferred, 0, std::max(GetLevelCount() - 1, 0));
    // There is no earlier level to compare with, so everything is pushed but no resolution change
    // is queued.
    ApplySettings(-1, false);
}

void QualitySettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // An empty list gets the built-in "High" level. This must happen before the index is clamped
    // at the end, where an empty list would make the upper bound -1.
    if (m_Levels.empty())
    {
        dynamic_array<QualityLevel> builtin(kMemTempAlloc);
        MakeBuiltinQualityLevels(builtin);
        m_Levels.push_back(builtin[kHighLevel]);
    }
    for (QualityLevel& level : m_Levels)
        level.CheckConsistency();
    m_CurrentQuality = std::clamp(m_CurrentQuality, 0, GetLevelCount() - 1);
}

void QualitySettings::Reset()
{
    GlobalGameManager::Reset();
    MakeBuiltinQualityLevels(m_Levels);
    // "Ultra" is the last of the six levels just made, so the index is valid.
    m_CurrentQuality = kUltraLevel;
}

// The current level is pushed in full whichever arguments are given. They only decide whether the
// screen and the VR device are told, which needs a valid previous index and a difference in
// anti-aliasing or vSync.
void QualitySettings::ApplySettings(int32_t previousIndex, bool compareWithPrevious)
{
    // A manager made in code holds no level yet: there is nothing to push.
    if (m_Levels.empty())
        return;
    const QualitySettingsServices& services = GetQualitySettingsServices();
    const QualityLevel& level = GetCurrent();
    if (services.setAnisotropicMode)
        services.setAnisotropicMode(level.anisotropicTextures);
    // The order of the conditions matters: sprites are refreshed only after the quality has been
    // set and the setter has reported a change.
    if (services.setTextureQuality && services.setTextureQuality(level.textureQuality) && services.refreshSprites)
        services.refreshSprites();
    if (services.setLODBias)
        services.setLODBias(level.lodBias);
    int32_t maximumLOD = level.maximumLODLevel;
    // While the world plays, the stripped level acts as a lower bound: a level asking for 0 with a
    // stripped value of 2 pushes 2. Otherwise the level's own value is used.
    if (IsWorldPlaying())
        maximumLOD = std::max(maximumLOD, m_StrippedMaximumLODLevel);
    if (services.setMaximumLODLevel)
        services.setMaximumLODLevel(maximumLOD);
    if (services.setStreamingActive)
        services.setStreamingActive(level.streamingMipmapsActive);
    if (services.setStreamingMemoryBudget)
        services.setStreamingMemoryBudget(level.streamingMipmapsMemoryBudget);
    // The count is set only when it differs from the one in use. Without a getter, -1 stands for
    // "unknown" and the setter is called.
    const int32_t renderers = services.getStreamingRenderersPerFrame ? services.getStreamingRenderersPerFrame() : -1;
    if (services.setStreamingRenderersPerFrame && renderers != level.streamingMipmapsRenderersPerFrame)
        services.setStreamingRenderersPerFrame(level.streamingMipmapsRenderersPerFrame);
    // The range test also guards the indexing of m_Levels just below.
    if (!compareWithPrevious || previousIndex < 0 || previousIndex >= GetLevelCount())
        return;
    const QualityLevel& previous = m_Levels[previousIndex];
    // If the previous index is also the current one, both references name the same record and the
    // method ends here.
    if (previous.antiAliasing == level.antiAliasing && previous.vSyncCount == level.vSyncCount)
        return;
    if (services.requestCurrentResolution)
        services.requestCurrentResolution();
    if (services.notifyVRSettingsChanged)
        services.notifyVRSettingsChanged();
}

// Called from Transfer during tolerant reads, after the current fields. The two version tests
// overlap: a record of version 3 or below passes through both blocks, and the second rebuilds the
// whole list.
template <class TransferFunction>
void QualitySettings::TransferOlderLevels(TransferFunction& transfer)
{
    if (transfer.IsVersionAtMost(4))
    {
        // The initial values remain in place when a record lacks these fields.
        int32_t defaultStandalone = 3;
        int32_t defaultMobile = 2;
        transfer.Transfer(defaultStandalone, "m_DefaultStandaloneQuality");
        transfer.Transfer(defaultMobile, "m_DefaultMobileQuality");
        transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
        m_CurrentQuality = defaultMobile;
        // Only a list of exactly six levels is renamed to the built-in names. With another count
        // the stored names stay.
        if (GetLevelCount() == kBuiltinQualityLevelCount)
        {
            for (int32_t i = 0; i < kBuiltinQualityLevelCount; ++i)
                m_Levels[i].name = kBuiltinQualityLevelNames[i];
        }
    }
    if (transfer.IsVersionAtMost(3))
    {
        // The six levels were named records of their own.
        const bool withoutProjection = transfer.IsVersionAtMost(2);
        // Starting from the built-in levels means that a field missing in an old record keeps the
        // built-in value of the level with the same index.
        MakeBuiltinQualityLevels(m_Levels);
        for (int32_t i = 0; i < kBuiltinQualityLevelCount; ++i)
        {
            transfer.TransferWithTypeString(m_Levels[i], kOlderLevelNames[i], QualityLevel::GetTypeString());
            // This has to follow the read of the level; records up to version 2 end up with
            // projection 0 whatever the default is.
            if (withoutProjection)
                m_Levels[i].shadowProjection = 0;
        }
    }
}

template <class TransferFunction>
void QualitySettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
    // The levels must be read before TransferOlderLevels runs, since that looks at their count and
    // may replace them.
    transfer.Transfer(m_Levels, "m_QualitySettings");
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        TransferOlderLevels(transfer);
    transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
}

IMPLEMENT_OBJECT_TRANSFER(QualitySettings)

QualitySettings* GetQualitySettings()
{
    Object* manager = GetManagerPtrFromIndex(kManagerQualitySettings);
    // The type is checked before the cast, so callers get null both when no manager is registered
    // and when the slot holds another type.
    return manager && manager->Is<QualitySettings>() ? static_cast<QualitySettings*>(manager) : nullptr;
}
