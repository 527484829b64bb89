/*
 * Implements a probe's lifetime, validation and stored form, and hands its rendering work to the
 * shared manager returned by GetReflectionProbes. Loading clamps fields in CheckConsistency, and
 * AwakeFromLoad then marks the probe dirty and may queue a full refresh if it is realtime.
 * Enabling and disabling add it to and remove it from the manager's list. Textures are held as
 * instance ids, so each use of the object resolves the id again. Class start-up and clean-up tie
 * the manager's pooled target sets to active scene changes.
 */
#include "Runtime/Camera/ReflectionProbe.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/ReflectionProbes.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kReflectionProbeSource[] = "Runtime/Camera/ReflectionProbe";
// Shared by the fields that choose how and when the probe refreshes, so their transfer flags stay
// alike.
constexpr uint32_t kProbeModeFlags = kNotAnimatableFlag;
Type gReflectionProbeType;

// Both scenes are ignored: any change of the active scene drops the manager's free target sets.
void EmptyProbePoolOnSceneChange(RuntimeScene*, RuntimeScene*)
{
    GetReflectionProbes().ClearFreeTargetSets();
}

void InitializeReflectionProbeClass()
{
    GlobalCallbacks::Get().activeSceneChanged.Register(&EmptyProbePoolOnSceneChange);
}

// Mirrors InitializeReflectionProbeClass. The callback is unregistered before the manager is
// cleared, so no scene change can reach it afterwards.
void CleanupReflectionProbeClass()
{
    GlobalCallbacks::Get().activeSceneChanged.Unregister(&EmptyProbePoolOnSceneChange);
    GetReflectionProbes().Clear();
}

// NaN fails every comparison and would survive a plain clamp.
float AtLeast(float value, float minimum)
{
    return value >= minimum ? value : minimum;
}
} // namespace

ReflectionProbe::ReflectionProbe(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}

ReflectionProbe::~ReflectionProbe() = default;

QUARN_IMPLEMENT_CLASS(ReflectionProbe, Behaviour, 215, .isSealed = true,
                      .initializeClass = &InitializeReflectionProbeClass, .cleanupClass = &CleanupReflectionProbeClass)

void ReflectionProbe::Reset()
{
    Behaviour::Reset();
    // These values repeat the member initialisers in the class, so a changed default has to be
    // edited in both places. The texture references and the run-time state are left as they are.
    m_Type = 0;
    m_Mode = kReflectionProbeBaked;
    m_RefreshMode = kReflectionProbeRefreshOnAwake;
    m_TimeSlicingMode = kReflectionProbeAllFacesAtOnce;
    m_Resolution = 128;
    m_UpdateFrequency = 0;
    m_Importance = 1;
    m_BoxSize = Vector3f(10, 10, 10);
    m_BoxOffset = Vector3f(0, 0, 0);
    m_NearClip = 0.3f;
    m_FarClip = 1000.0f;
    m_ShadowDistance = 100.0f;
    m_CullingMask.m_Bits = 0xFFFFFFFFu;
    m_ClearFlags = 1;
    m_BackGroundColor = ColorRGBAf(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    m_IntensityMultiplier = 1.0f;
    m_BlendDistance = 1.0f;
    m_HDR = true;
    m_BoxProjection = false;
    m_RenderDynamicObjects = false;
    m_UseOcclusionCulling = true;
}

void ReflectionProbe::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_Resolution = std::max(m_Resolution, 2);
    m_UpdateFrequency = std::max(m_UpdateFrequency, 0);
    m_Importance = std::max<int16_t>(m_Importance, 0);
    // A NaN near clip fails the comparison in AtLeast and becomes 0.01.
    m_NearClip = AtLeast(m_NearClip, 0.01f);
    // Depends on the near clip already being clamped: near 0 and far 0 become 0.01 and about
    // 0.01001, which keeps the depth range from being empty.
    m_FarClip = AtLeast(m_FarClip, m_NearClip + 0.00001f);
    m_ShadowDistance = AtLeast(m_ShadowDistance, 0.0f);
    m_IntensityMultiplier = AtLeast(m_IntensityMultiplier, 0.0f);
    m_BlendDistance = AtLeast(m_BlendDistance, 0.0f);
    // The shape of the custom texture matters only in custom mode; other modes keep whatever is
    // assigned.
    if (m_Mode != kReflectionProbeCustom)
        return;
    const Texture* custom = m_CustomBakedTexture.Resolve();
    // An unassigned or unresolvable texture is accepted without a message, and so is a cubemap.
    if (!custom || custom->GetTextureDimension() == kTexDimCube)
        return;
    const core::string message = Format(
        "Cannot assign a custom reflection texture to Reflection Probe \"%s\". The Texture Shape of the source texture must be \"Cube\".",
        GetName());
    LogStringOnce(message.c_str(), kLogModeError, GetInstanceID());
    // Dropping the id leaves the probe with no custom texture instead of one that is not a
    // cubemap.
    m_CustomBakedTexture.SetInstanceID(0);
}

void ReflectionProbe::AwakeFromLoad(int32_t mode)
{
    Behaviour::AwakeFromLoad(mode);
    m_Dirty = true;
    // Baked and custom probes need no rendering, so they stop here and also skip the HDR check
    // below.
    if (m_Mode != kReflectionProbeRealtime)
        return;
    // Outside play mode the refresh mode is not consulted: the old texture is released first, then
    // all faces are queued again.
    if (!IsWorldPlaying())
    {
        ReleaseRealtimeTexture();
        GetReflectionProbes().ScheduleRefresh(kReflectionProbeStepCompleteRefresh, *this, kReflectionProbeAllFaces);
    }
    else if (m_RefreshMode == kReflectionProbeRefreshOnAwake)
    {
        // While playing, only the on-awake mode queues its refresh here; the every-frame and
        // scripted modes get none from loading.
        GetReflectionProbes().ScheduleRefresh(kReflectionProbeStepCompleteRefresh, *this, kReflectionProbeAllFaces);
    }
    // Reached by realtime probes only. If the default HDR format is not a float format, the flag
    // is turned off on the probe itself, so GetHDR reports false from then on.
    if (m_HDR && !IsFloatFormat(GetGraphicsCaps().GetDefaultFormat(kDefaultFormatHDR)))
    {
        LogEntry entry = MakeLogEntry("HDR Render Texture not supported, disabling HDR on reflection probe.", kLogModeWarningWithFileLine,
                                      kReflectionProbeSource, __LINE__);
        entry.instanceID = GetInstanceID();
        SubmitLogEntry(entry);
        m_HDR = false;
    }
}

void ReflectionProbe::AddToManager()
{
    GetReflectionProbes().AddProbe(*this);
}

void ReflectionProbe::RemoveFromManager()
{
    GetReflectionProbes().RemoveProbe(*this);
}

// Keeps the texture's instance id, with null stored as id 0. The custom texture, request target
// and realtime texture setters work the same way.
void ReflectionProbe::SetBakedTexture(Texture* texture)
{
    m_BakedTexture.SetInstanceID(texture ? texture->GetInstanceID() : 0);
}

void ReflectionProbe::SetCustomBakedTexture(Texture* texture)
{
    m_CustomBakedTexture.SetInstanceID(texture ? texture->GetInstanceID() : 0);
}

void ReflectionProbe::SetRequestTarget(Texture* texture)
{
    m_RequestTarget.SetInstanceID(texture ? texture->GetInstanceID() : 0);
}

// The offset is added along world axes, so the transform's rotation and scale do not affect it. A
// transform at (5, 0, 0) with offset (0, 2, 0) gives (5, 2, 0); without a game object or
// transform, the offset alone is the centre.
Vector3f ReflectionProbe::GetWorldCenter() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    const Vector3f position = transform ? transform->GetPosition() : Vector3f(0, 0, 0);
    return position + m_BoxOffset;
}

// A negative size is folded to positive after halving: a box size of (10, -4, 6) gives (5, 2, 3).
Vector3f ReflectionProbe::GetExtents() const
{
    return Vector3f(std::fabs(m_BoxSize.x * 0.5f), std::fabs(m_BoxSize.y * 0.5f), std::fabs(m_BoxSize.z * 0.5f));
}

RenderTexture* ReflectionProbe::GetRealtimeTexture() const
{
    return m_RealtimeTexture.Resolve();
}

void ReflectionProbe::SetRealtimeTexture(RenderTexture* texture)
{
    m_RealtimeTexture.SetInstanceID(texture ? texture->GetInstanceID() : 0);
}

void ReflectionProbe::ReleaseRealtimeTexture()
{
    // The object has to be destroyed before the id is cleared, because the id is the only way to
    // find it. If it is already gone, only the state below is reset.
    if (RenderTexture* texture = m_RealtimeTexture.Resolve())
        DestroySingleObject(texture);
    m_RealtimeTexture.SetInstanceID(0);
    m_RealtimeTextureValid = false;
    // Only the pointer is dropped; the set itself is not freed here.
    m_TargetSet = nullptr;
}

template <class TransferFunction>
void ReflectionProbe::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kStoredVersion);
    Behaviour::Transfer(transfer);
    // A remapping pass is concerned with object references alone, so it visits the two serialised
    // textures and returns. A new serialised PPtr field must be added here as well as in the full
    // list below.
    if constexpr (TransferFunction::IsRemapping())
    {
        transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
        transfer.Transfer(m_BakedTexture, "m_BakedTexture");
        return;
    }
    transfer.Transfer(m_Type, "m_Type", kProbeModeFlags);
    transfer.Transfer(m_Mode, "m_Mode", kProbeModeFlags);
    transfer.Transfer(m_RefreshMode, "m_RefreshMode", kProbeModeFlags);
    transfer.Transfer(m_TimeSlicingMode, "m_TimeSlicingMode", kProbeModeFlags);
    transfer.Transfer(m_Resolution, "m_Resolution");
    transfer.Transfer(m_UpdateFrequency, "m_UpdateFrequency", kProbeModeFlags);
    transfer.Transfer(m_BoxSize, "m_BoxSize", kMathValueFlag);
    transfer.Transfer(m_BoxOffset, "m_BoxOffset", kMathValueFlag);
    transfer.Transfer(m_NearClip, "m_NearClip");
    transfer.Transfer(m_FarClip, "m_FarClip");
    transfer.Transfer(m_ShadowDistance, "m_ShadowDistance");
    transfer.Transfer(m_ClearFlags, "m_ClearFlags");
    transfer.Transfer(m_BackGroundColor, "m_BackGroundColor");
    transfer.Transfer(m_CullingMask, "m_CullingMask");
    transfer.Transfer(m_IntensityMultiplier, "m_IntensityMultiplier");
    transfer.Transfer(m_BlendDistance, "m_BlendDistance");
    transfer.Transfer(m_HDR, "m_HDR");
    transfer.Transfer(m_BoxProjection, "m_BoxProjection");
    transfer.Transfer(m_RenderDynamicObjects, "m_RenderDynamicObjects");
    transfer.Transfer(m_UseOcclusionCulling, "m_UseOcclusionCulling");
    transfer.Transfer(m_Importance, "m_Importance");
    // The single-byte flags and the 16-bit importance leave the stream unaligned, so it is
    // realigned before the texture references.
    transfer.Align();
    transfer.Transfer(m_CustomBakedTexture, "m_CustomBakedTexture");
    transfer.Transfer(m_BakedTexture, "m_BakedTexture");
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // Must run after the field has been read above. Data already at version 2 skips the
        // conversion, so it is not applied twice.
        if (transfer.IsVersionAtMost(1))
            m_IntensityMultiplier = LinearToGammaSpace(m_IntensityMultiplier); // stored linear before version 2
    }
}

IMPLEMENT_OBJECT_TRANSFER(ReflectionProbe)
