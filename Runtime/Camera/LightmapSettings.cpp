/*
 * Turns the serialized lightmap list, probes and GI switches into the block of device texture ids
 * that render jobs read. Edits go through MakeUnique, which copies the block while anyone else
 * holds it, and list changes end in RebuildLightmapTextures, which refills the ids from
 * m_Lightmaps. Loading runs Transfer first, with its upgrades of older data, then AwakeFromLoad,
 * which rebuilds the ids and installs the block if this object sits in the manager slot. Appending
 * and removing scenes keeps m_LightmapRanges in the same order as the lightmaps they cover, and
 * removal relies on that order to shift later ranges.
 */
#include "Runtime/Camera/LightmapSettings.h"
#include <algorithm>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Graphics/LightmapSceneMappingTransfer.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Graphics/GeneratedTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Shaders/TextureDecodeValues.h"
#include "Runtime/Utilities/LogAssert.h"

namespace LightmapSettingsDetail
{
Type gLightmapSettingsType;
constexpr const char* kLightmapSettingsSourceFile = "Runtime/Camera/LightmapSettings.cpp";
constexpr int32_t kTextureDimension2D = 2;
// The two legacy values belong to lightmapsMode, the directional one to directionalMode. These are
// separate fields of the shared block, although 1 occurs in both.
constexpr int32_t kLegacyModeSeparate = 2;
constexpr int32_t kLegacyModeCombined = 1;
constexpr int32_t kLightmapsModeDirectional = 1;

// An unresolved reference still yields an id, that of the default 2D texture, so the caller can
// tell a missing map only by the resolved flag.
uint32_t DeviceTextureIDOf(const PPtr<Texture2D>& reference, bool& resolved)
{
    const Texture2D* texture = reference.Resolve();
    resolved = texture != nullptr;
    return texture ? texture->GetTextureID() : GetDefaultTextureIDForDimension(kTextureDimension2D);
}
} // namespace LightmapSettingsDetail

using namespace LightmapSettingsDetail;

template <class TransferFunction>
void GISettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_BounceScale, "m_BounceScale");
    transfer.Transfer(m_IndirectOutputScale, "m_IndirectOutputScale");
    transfer.Transfer(m_AlbedoBoost, "m_AlbedoBoost");
    transfer.Transfer(m_EnvironmentLightingMode, "m_EnvironmentLightingMode");
    transfer.Transfer(m_EnableBakedLightmaps, "m_EnableBakedLightmaps");
    transfer.Transfer(m_EnableRealtimeLightmaps, "m_EnableRealtimeLightmaps");
    transfer.Align();
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // The first version had one switch: a dynamic environment lights through realtime GI.
        if (transfer.IsVersionAtMost(1))
        {
            // Starts true, so first-version data without this field ends up with lighting mode 0;
            // a stored false gives 1.
            bool dynamicEnvironment = true;
            transfer.Transfer(dynamicEnvironment, "m_DynamicEnv");
            m_EnvironmentLightingMode = dynamicEnvironment ? 0u : 1u;
        }
    }
}

template <class TransferFunction>
void LightmapData::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    transfer.Transfer(m_Lightmap, "m_Lightmap");
    transfer.Transfer(m_DirLightmap, "m_DirLightmap");
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // The first version named the second map the indirect one.
        if (transfer.IsVersionAtMost(1))
            transfer.Transfer(m_DirLightmap, "m_IndirectLightmap");
    }
    transfer.Transfer(m_ShadowMask, "m_ShadowMask");
}

LightmapSettings::LightmapSettings(MemLabelId label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_Lightmaps(label), m_LightmapRanges(label)
{
    m_Shared = NewThreadShared<SharedLightmapSettingsData>(kMemRenderer, __FILE__, __LINE__);
    m_Shared->lightmapsMode = kLegacyModeCombined;
    m_Shared->directionalMode = kLightmapsModeDirectional;
}

LightmapSettings::~LightmapSettings()
{
    // The current pointer is cleared only if it is this object's block, so destroying inactive
    // settings leaves the active ones installed. Release then drops just this object's reference,
    // and holders from AcquireSharedData keep the block alive.
    if (GetCurrentLightmapSettingsData() == m_Shared)
        SetCurrentLightmapSettingsData(nullptr);
    m_Shared->Release();
}

QUARN_IMPLEMENT_CLASS(LightmapSettings, LevelGameManager, kPersistentTypeID, .isSealed = true)

SharedLightmapSettingsData* LightmapSettings::AcquireSharedData() const
{
    m_Shared->Retain();
    return m_Shared;
}

// With a reference count of 1 the block is edited in place, otherwise this object moves to a copy.
// The returned reference is good only until a later call has to copy again, so don't keep it while
// somebody may acquire the block.
SharedLightmapSettingsData& LightmapSettings::MakeUnique()
{
    if (m_Shared->GetRefCount() != 1)
    {
        SharedLightmapSettingsData* copy = NewThreadShared<SharedLightmapSettingsData>(m_Shared->GetLabel(), __FILE__, __LINE__, *m_Shared);
        // Noted before m_Shared is replaced, as the comparison needs the old pointer. Without the
        // reinstall below, render jobs would stay on the old block and miss the change.
        const bool wasCurrent = GetCurrentLightmapSettingsData() == m_Shared;
        m_Shared->Release();
        m_Shared = copy;
        if (wasCurrent)
            SetCurrentLightmapSettingsData(m_Shared);
    }
    return *m_Shared;
}

// Must run after each change to m_Lightmaps, since entry i of the shared list stands for lightmap
// i and renderers' baked indices count on that.
void LightmapSettings::RebuildLightmapTextures()
{
    SharedLightmapSettingsData& shared = MakeUnique();
    shared.staticLightmaps.clear();
    shared.staticLightmaps.resize(m_Lightmaps.size());
    bool anyShadowMask = false;
    for (size_t i = 0; i < m_Lightmaps.size(); ++i)
    {
        bool resolved = false;
        LightmapTextureEntry& entry = shared.staticLightmaps[i];
        entry.color = DeviceTextureIDOf(m_Lightmaps[i].m_Lightmap, resolved);
        entry.directional = DeviceTextureIDOf(m_Lightmaps[i].m_DirLightmap, resolved);
        // The shadow mask has to be looked up last: all three calls overwrite the same flag, and
        // the next line reads it as the mask's result.
        entry.shadowMask = DeviceTextureIDOf(m_Lightmaps[i].m_ShadowMask, resolved);
        anyShadowMask = anyShadowMask || resolved;
    }
    // One resolved shadow mask in any lightmap is enough; colour and directional maps alone leave
    // this false.
    shared.bakedLightingEnabled = anyShadowMask;
    shared.lightProbes = m_LightProbes.GetInstanceID();
}

void LightmapSettings::AwakeFromLoad(int32_t awakeMode)
{
    LevelGameManager::AwakeFromLoad(awakeMode);
    RebuildLightmapTextures();
    // Settings outside the manager slot get their ids rebuilt but don't become current. Installing
    // comes after the rebuild, so the block already holds the new ids.
    if (GetManagerPtrFromIndex(kManagerLightmapSettings) == this)
        InstallAsCurrent();
}

void LightmapSettings::Reset()
{
    LevelGameManager::Reset();
    m_UseShadowmask = true;
    // Only the GI settings of the block return to their defaults; lightmaps, ranges, probes and
    // scene mapping stay.
    MakeUnique().m_GISettings = GISettings();
}

// Leaves m_LightmapRanges alone, so ranges may afterwards not match the new list until
// SetSingleLightmapRange replaces them.
void LightmapSettings::SetLightmaps(const dynamic_array<LightmapData>& lightmaps)
{
    m_Lightmaps = lightmaps;
    RebuildLightmapTextures();
}

LightProbes* LightmapSettings::GetLightProbes() const
{
    return m_LightProbes.Resolve();
}

void LightmapSettings::SetLightProbes(LightProbes* probes)
{
    m_LightProbes.SetInstanceID(probes ? probes->GetInstanceID() : 0);
    // The id is mirrored into the block directly, which spares a full texture rebuild.
    MakeUnique().lightProbes = m_LightProbes.GetInstanceID();
}

bool LightmapSettings::AppendLightmaps(int32_t sceneHandle, const dynamic_array<LightmapData>& lightmaps)
{
    // A scene without lightmaps succeeds but gets no range, so removing it later finds nothing and
    // moves nothing.
    if (lightmaps.empty())
        return true;
    const size_t existing = m_Lightmaps.size();
    // Checked before anything is touched. With 65530 lightmaps present, three more just fit at
    // 65533, while four are refused.
    if (existing + lightmaps.size() > size_t(kMaxLightmaps))
    {
        char message[192];
        snprintf(message, sizeof(message), "Can't append %i lightmaps, since that would exceed the %i lightmaps limit. ", int32_t(lightmaps.size()),
                 kMaxLightmaps);
        SubmitLogEntry(MakeLogEntry(message, kLogModeError, kLightmapSettingsSourceFile, __LINE__));
        return false;
    }
    for (const LightmapData& lightmap : lightmaps)
        m_Lightmaps.push_back(lightmap);
    m_LightmapRanges.push_back(LightmapSceneRange{sceneHandle, int32_t(existing), int32_t(lightmaps.size()), 0, 0});
    RebuildLightmapTextures();
    return true;
}

void LightmapSettings::SetSingleLightmapRange(int32_t sceneHandle)
{
    m_LightmapRanges.clear();
    if (!m_Lightmaps.empty())
        m_LightmapRanges.push_back(LightmapSceneRange{sceneHandle, 0, int32_t(m_Lightmaps.size()), 0, 0});
}

// Example with ranges A (first 0, count 3), B (3, 2) and C (5, 4): removing B erases lightmaps 3
// and 4, moves C's start to 3 and returns a shift of -2 from old index 5 on. Removing C instead
// returns kNothingMoves, as no scene follows it.
LightmapIndexShift LightmapSettings::RemoveLightmapsForScene(int32_t sceneHandle)
{
    const auto found = std::find_if(m_LightmapRanges.begin(), m_LightmapRanges.end(),
                                    [sceneHandle](const LightmapSceneRange& range) { return range.sceneHandle == sceneHandle; });
    if (found == m_LightmapRanges.end())
        return kNothingMoves;
    // Copied by value because erasing the range below invalidates the iterator.
    const LightmapSceneRange removed = *found;
    // Start and count are clamped to the list, since SetLightmaps can leave a range reaching past
    // its end.
    const size_t first = size_t(std::clamp(removed.firstSystem, 0, int32_t(m_Lightmaps.size())));
    const size_t count = std::min(size_t(std::max(removed.systemCount, 0)), m_Lightmaps.size() - first);
    m_Lightmaps.erase(m_Lightmaps.begin() + first, m_Lightmaps.begin() + first + count);
    const size_t rangeIndex = size_t(found - m_LightmapRanges.begin());
    m_LightmapRanges.erase(found);
    // The range is already erased, so its old index equals the new size exactly when it was the
    // last one.
    const bool wasLast = rangeIndex == m_LightmapRanges.size();
    for (size_t i = rangeIndex; i < m_LightmapRanges.size(); ++i)
        m_LightmapRanges[i].firstSystem -= int32_t(count);
    RebuildLightmapTextures();
    if (wasLast)
        return kNothingMoves;
    return MakeLightmapIndexShift(uint32_t(first + count), -int32_t(count));
}

void LightmapSettings::CopyFrom(const LightmapSettings& other)
{
    m_LightProbes = other.m_LightProbes;
    m_Lightmaps = other.m_Lightmaps;
    m_LightmapRanges = other.m_LightmapRanges;
    SharedLightmapSettingsData& shared = MakeUnique();
    shared.m_SceneMapping = other.GetSceneMapping();
    RebuildLightmapTextures();
    // The rebuild refills only the static lightmaps, so the realtime ones are taken over from the
    // other block here. The reference from above still holds because the rebuild finds the block
    // already unshared.
    shared.dynamicLightmaps = other.GetSharedData().dynamicLightmaps;
}

void LightmapSettings::GetLightmapDecodeValues(float out[4]) const
{
    const bool linear = GetActiveColorSpace() == 1;
    const Texture2D* first = m_Lightmaps.empty() ? nullptr : m_Lightmaps[0].m_Lightmap.Resolve();
    // The first lightmap speaks for all of them. Linear decoding needs both the linear project
    // colour space and a texture whose own colour space is not 0.
    const DecodeValues values = first ? GetTextureHDRDecodeValues(first->GetLightmapFormat(), linear && first->GetColorSpace() != 0)
                                      : GetTextureHDRDecodeValues(0, false);
    std::copy(values.begin(), values.end(), out);
}

void LightmapSettings::GetRealtimeLightmapDecodeValues(float out[4])
{
    // No realtime GI runtime writes the HDR output format in this build.
    out[0] = 5.0f;
    out[1] = GetActiveColorSpace() == 1 ? 1.0f : 0.45454544f;
    out[2] = 0.0f;
    out[3] = 0.0f;
}

void LightmapSettings::UpgradeLegacyMode()
{
    if (m_Shared->lightmapsMode != kLegacyModeSeparate)
        return;
    SharedLightmapSettingsData& shared = MakeUnique();
    shared.lightmapsMode = kLegacyModeCombined;
    shared.m_GISettings.m_EnableBakedLightmaps = true;
    shared.m_GISettings.m_EnableRealtimeLightmaps = false;
}

// Runs after the current fields are read and corrects them for older data. It writes to m_Shared
// directly, relying on Transfer having made the block unique.
template <class TransferFunction>
void LightmapSettings::TransferOlderFields(TransferFunction& transfer)
{
    SharedLightmapSettingsData& shared = *m_Shared;
    if (transfer.IsVersionAtMost(3))
        shared.directionalMode = kLightmapsModeDirectional;
    if (transfer.IsVersionAtMost(1))
    {
        shared.lightmapsMode = kLegacyModeCombined;
        shared.m_GISettings.m_EnableBakedLightmaps = true;
        shared.m_GISettings.m_EnableRealtimeLightmaps = false;
    }
    // From version 8 down, a stored mode above 1 is cut to 1: a 2 becomes 1, while 0 is kept.
    if (transfer.IsVersionAtMost(8) && shared.directionalMode > kLightmapsModeDirectional)
        shared.directionalMode = kLightmapsModeDirectional;
    if (transfer.IsVersionAtMost(9))
    {
        int32_t shadowMaskMode = 0;
        transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
        // Data up to version 9 without the mode field turns the shadow mask off, despite the
        // member's default of true.
        m_UseShadowmask = transfer.DidReadLastField() && shadowMaskMode > 0;
    }
    // Differs from the current field name only in the capital M. It comes after the mode
    // conversion, so a value stored under this name wins.
    if (transfer.IsVersionAtMost(10))
        transfer.Transfer(m_UseShadowmask, "m_UseShadowMask");
}

template <class TransferFunction>
void LightmapSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kVersion);
    LevelGameManager::Transfer(transfer);
    // Reading and remapping modify the block and need it unshared; a plain write only looks at it
    // and avoids the copy.
    SharedLightmapSettingsData& shared = TransferFunction::IsReading() || TransferFunction::IsRemapping() ? MakeUnique() : *m_Shared;
    transfer.Transfer(shared.m_SceneMapping, "m_EnlightenSceneMapping");
    transfer.Transfer(m_LightProbes, "m_LightProbes");
    transfer.Transfer(m_Lightmaps, "m_Lightmaps");
    transfer.Transfer(shared.directionalMode, "m_LightmapsMode");
    transfer.Align();
    transfer.Transfer(shared.m_GISettings, "m_GISettings");
    transfer.Transfer(m_UseShadowmask, "m_UseShadowmask");
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        TransferOlderFields(transfer);
    UpgradeLegacyMode();
    if constexpr (TransferFunction::IsReading())
        shared.m_SceneMapping.RebuildRendererLookup();
}

IMPLEMENT_OBJECT_TRANSFER(LightmapSettings)

LightmapSettings* GetLightmapSettings()
{
    Object* manager = GetManagerPtrFromIndex(kManagerLightmapSettings);
    // The slot hands out a plain Object, so its type is checked before the cast; an object of
    // another type gives null too.
    return manager && manager->Is<LightmapSettings>() ? static_cast<LightmapSettings*>(manager) : nullptr;
}
