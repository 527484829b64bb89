/*
 * Declares the probe's serialised settings next to the run-time state used while it is rendered.
 * The simple setters only store their argument; CheckConsistency is where out-of-range settings
 * are corrected. The manager reads the settings through the getters and records its progress
 * through the run-time accessors, such as the pending flag, last refresh frame and target set.
 * That second group is not serialised, so a loaded probe starts from the initialisers below.
 */
#pragma once
// A reflection probe: captures the scene around its position into a cubemap
// that nearby renderers blend for their reflections. Its texture is baked
// (in the data), custom (a cubemap the user assigns) or realtime (rendered
// by the probe manager in steps spread over frames). Enabled probes are in
// the manager's list. Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/TransferFunctions/BitField.h"

class RenderTexture;
class Texture;
struct ReflectionProbeTargetSet;

// Stored as a plain integer in the serialised data, so renumbering a value would change what saved
// probes mean.
enum ReflectionProbeMode : int32_t
{
    kReflectionProbeBaked = 0,
    kReflectionProbeRealtime = 1,
    kReflectionProbeCustom = 2,
};

// Also serialised by number. AwakeFromLoad tests only the on-awake value, and only while the world
// is playing.
enum ReflectionProbeRefreshMode : int32_t
{
    kReflectionProbeRefreshOnAwake = 0,
    kReflectionProbeRefreshEveryFrame = 1,
    kReflectionProbeRefreshViaScripting = 2,
};

// Serialised by number like the other modes. The probe's own methods carry the value without
// branching on it.
enum ReflectionProbeTimeSlicing : int32_t
{
    kReflectionProbeAllFacesAtOnce = 0,
    kReflectionProbeIndividualFaces = 1,
    kReflectionProbeNoTimeSlicing = 2,
};

class ReflectionProbe : public Behaviour
{
public:
    // Written with the data. Raising it needs a matching upgrade step in Transfer, like the one
    // that converts the intensity of version 1 data.
    static constexpr int32_t kStoredVersion = 2;

    explicit ReflectionProbe(MemLabelId label = kMemRenderer, ObjectCreationMode mode = kCreateUnregistered);
    ~ReflectionProbe() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(int32_t mode) override;
    DECLARE_OBJECT_TRANSFER();

    int32_t GetProbeType() const { return m_Type; }
    void SetProbeType(int32_t type) { m_Type = type; }
    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }
    int32_t GetRefreshMode() const { return m_RefreshMode; }
    void SetRefreshMode(int32_t mode) { m_RefreshMode = mode; }
    int32_t GetTimeSlicingMode() const { return m_TimeSlicingMode; }
    void SetTimeSlicingMode(int32_t mode) { m_TimeSlicingMode = mode; }
    int32_t GetResolution() const { return m_Resolution; }
    // Stores the value unchecked; the minimum of 2 is applied only when CheckConsistency runs.
    void SetResolution(int32_t resolution) { m_Resolution = resolution; }
    int32_t GetUpdateFrequency() const { return m_UpdateFrequency; }
    int32_t GetImportance() const { return m_Importance; }
    // The setting is kept in 16 bits, so callers have to pass a value that fits int16_t.
    // CheckConsistency raises negative values to 0.
    void SetImportance(int32_t importance) { m_Importance = static_cast<int16_t>(importance); }
    const Vector3f& GetBoxSize() const { return m_BoxSize; }
    void SetBoxSize(const Vector3f& size) { m_BoxSize = size; }
    const Vector3f& GetBoxOffset() const { return m_BoxOffset; }
    void SetBoxOffset(const Vector3f& offset) { m_BoxOffset = offset; }
    float GetNearClip() const { return m_NearClip; }
    // Near and far clip are set independently; their order, far beyond near, is restored by
    // CheckConsistency and not here.
    void SetNearClip(float value) { m_NearClip = value; }
    float GetFarClip() const { return m_FarClip; }
    void SetFarClip(float value) { m_FarClip = value; }
    float GetShadowDistance() const { return m_ShadowDistance; }
    void SetShadowDistance(float value) { m_ShadowDistance = value; }
    uint32_t GetCullingMask() const { return m_CullingMask.m_Bits; }
    void SetCullingMask(uint32_t mask) { m_CullingMask.m_Bits = mask; }
    uint32_t GetClearFlags() const { return m_ClearFlags; }
    const ColorRGBAf& GetBackgroundColor() const { return m_BackGroundColor; }
    float GetIntensityMultiplier() const { return m_IntensityMultiplier; }
    // Expects the gamma-space value used since stored version 2.
    void SetIntensityMultiplier(float value) { m_IntensityMultiplier = value; }
    float GetBlendDistance() const { return m_BlendDistance; }
    void SetBlendDistance(float value) { m_BlendDistance = value; }
    bool GetHDR() const { return m_HDR; }
    void SetHDR(bool hdr) { m_HDR = hdr; }
    bool GetBoxProjection() const { return m_BoxProjection; }
    void SetBoxProjection(bool value) { m_BoxProjection = value; }
    bool GetUseOcclusionCulling() const { return m_UseOcclusionCulling; }
    // Returns the stored id without resolving it, so a non-zero result does not prove that the
    // texture is still in memory.
    int32_t GetBakedTextureID() const { return m_BakedTexture.GetInstanceID(); }
    void SetBakedTexture(Texture* texture);
    int32_t GetCustomBakedTextureID() const { return m_CustomBakedTexture.GetInstanceID(); }
    void SetCustomBakedTexture(Texture* texture);

    // The world box of influence: the transform's position plus the offset,
    // half the box size (made positive) either way.
    Vector3f GetWorldCenter() const;
    // Half sizes from the centre to each face, so the box runs from centre minus extents to centre
    // plus extents.
    Vector3f GetExtents() const;

    // Run-time state the manager drives.
    bool IsRefreshPending() const { return m_RefreshPending; }
    void SetRefreshPending(bool pending) { m_RefreshPending = pending; }
    int32_t GetLastRefreshFrame() const { return m_LastRefreshFrame; }
    void SetLastRefreshFrame(int32_t frame) { m_LastRefreshFrame = frame; }
    int32_t GetRenderID() const { return m_RenderID; }
    void SetRenderID(int32_t id) { m_RenderID = id; }
    int32_t GetProbeIndex() const { return m_ProbeIndex; }
    void SetProbeIndex(int32_t index) { m_ProbeIndex = index; }
    bool IsDirty() const { return m_Dirty; }
    // AwakeFromLoad sets this on every load, whatever the probe's mode.
    void SetDirty(bool dirty) { m_Dirty = dirty; }
    // Resolved by id: the texture may have been destroyed with all others.
    RenderTexture* GetRealtimeTexture() const;
    void SetRealtimeTexture(RenderTexture* texture);
    bool IsRealtimeTextureValid() const { return m_RealtimeTextureValid; }
    // Kept apart from the texture reference: a texture can exist while this is false.
    // ReleaseRealtimeTexture clears both.
    void SetRealtimeTextureValid(bool valid) { m_RealtimeTextureValid = valid; }
    ReflectionProbeTargetSet* GetTargetSet() const { return m_TargetSet; }
    // The probe does not own the set and never deletes it, so whoever frees a set must first make
    // sure no probe still points to it.
    void SetTargetSet(ReflectionProbeTargetSet* set) { m_TargetSet = set; }
    int32_t GetRequestTargetID() const { return m_RequestTarget.GetInstanceID(); }
    void SetRequestTarget(Texture* texture);
    // Destroys the realtime texture, clears the valid flag and forgets the set.
    void ReleaseRealtimeTexture();

protected:
    // These two overrides keep the manager's list in step with the probe being enabled; they have
    // to stay paired, since the manager is handed a reference to this object.
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    // From here to the occlusion culling flag are the serialised settings. Their initialisers must
    // match Reset.
    int32_t m_Type = 0;
    int32_t m_Mode = kReflectionProbeBaked;
    int32_t m_RefreshMode = kReflectionProbeRefreshOnAwake;
    int32_t m_TimeSlicingMode = kReflectionProbeAllFacesAtOnce;
    int32_t m_Resolution = 128;
    int32_t m_UpdateFrequency = 0;
    // The only 16-bit setting; Transfer writes it after the flags and realigns the stream behind
    // it.
    int16_t m_Importance = 1;
    Vector3f m_BoxSize{10, 10, 10};
    Vector3f m_BoxOffset{0, 0, 0};
    // At least 0.01 after CheckConsistency, with the far clip held above it.
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    float m_ShadowDistance = 100.0f;
    BitField m_CullingMask{0xFFFFFFFFu};
    uint32_t m_ClearFlags = 1;
    // About (0.19, 0.30, 0.47) with zero alpha.
    ColorRGBAf m_BackGroundColor{49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f};
    // The baked and custom textures are the only references that are serialised, and so the only
    // ones remapped.
    PPtr<Texture> m_BakedTexture;
    PPtr<Texture> m_CustomBakedTexture;
    float m_IntensityMultiplier = 1.0f;
    float m_BlendDistance = 1.0f;
    bool m_HDR = true;
    bool m_BoxProjection = false;
    bool m_RenderDynamicObjects = false;
    bool m_UseOcclusionCulling = true;

    // Run-time state starts here and is left out of both Transfer and Reset.
    bool m_RefreshPending = false;
    // Negative, so it cannot equal the number of a real frame counted from zero.
    int32_t m_LastRefreshFrame = -9999;
    int32_t m_RenderID = -1;
    // Like the render id, -1 means none has been assigned yet.
    int32_t m_ProbeIndex = -1;
    bool m_Dirty = true;
    // Held by id, so a texture destroyed elsewhere resolves to null instead of leaving a dangling
    // pointer.
    PPtr<RenderTexture> m_RealtimeTexture;
    // A raw pointer, unlike the textures, so it does not turn null by itself when the set goes
    // away.
    ReflectionProbeTargetSet* m_TargetSet = nullptr;
    PPtr<Texture> m_RequestTarget;
    bool m_RealtimeTextureValid = false;
};
