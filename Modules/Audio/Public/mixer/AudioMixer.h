#pragma once
// An audio mixer asset (class 240): its groups and snapshots (assets of
// their own), the precompiled constant it carries, and the runtime graph
// it builds from that constant on first use. It registers with the audio
// manager, which advances it every frame; sources and other mixers route
// into its groups, and its master output goes into a group of another mixer
// or into the manager's "FX_UseVol". Main thread only.
//
// The operations marked guarded return at once (false, null or nothing)
// while audio is disabled, and otherwise build the runtime first; when it
// cannot be built they log "Mixer is not initialized" and return.
#include <cstdint>
#include "Modules/Audio/Public/AudioFrameClient.h"
#include "Modules/Audio/Public/mixer/AudioAllocator.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/dynamic_array.h"

class AudioMixerGroup;
class AudioMixerSnapshot;
class KitChannelGroup;
class KitSystem;
struct GUID;

namespace audio::mixer
{
struct AudioMixerConstant;
struct AudioMixerRuntime;
} // namespace audio::mixer

class AudioMixer : public NamedObject, public AudioFrameClient
{
public:
    static constexpr int32_t kPersistentTypeID = 240;
    enum UpdateMode : int32_t
    {
        kMixerUpdateScaledTime = 0,
        kMixerUpdateUnscaledTime = 1
    };

    AudioMixer(MemLabelId label, ObjectCreationMode mode);
    ~AudioMixer() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    DECLARE_OBJECT_TRANSFER();

    // Links the mixer at the front of the manager's mixers.
    void AwakeFromLoad(int32_t mode) override;
    // Unloads the mixer (and those that output into it) and leaves the manager's list.
    void CleanupBeforeDelete() override;
    // A start snapshot that does not resolve becomes the first snapshot, or none.
    void CheckConsistency() override;
    void Reset() override;

    virtual void OnSnapshotChanged(AudioMixerSnapshot* snapshot);
    // Guarded: false with a warning on the mixer for a name the constant does not expose.
    virtual bool SetExposedParameter(const char* name, float value);
    virtual bool ClearExposedParameter(const char* name);
    virtual bool CanSetExposedParameters() const;
    virtual void EmptyHook();
    virtual int32_t GetStartSnapshotIndex();
    virtual void OnRuntimeCreated();
    // Exposed values cleared, the start snapshot applied at once.
    virtual void ResetToStartState();
    virtual void ClearExposedParameters();
    // A mixer without stored constant cannot get one at run time: null.
    virtual audio::mixer::AudioMixerConstant* GenerateConstant();

    // False while audio is disabled or when no runtime can be built: no
    // constant, a constant that breaks the runtime's rules (one error names
    // the rule), or a start snapshot that does not resolve.
    bool EnsureRuntime();
    // Guarded: the frame's transition and pushes, suspending below m_SuspendThreshold.
    void Update(float deltaTime);
    // The snapshot's index in the constant by its name; 0 with an error when absent.
    int32_t GetSnapshotIndex(const AudioMixerSnapshot* snapshot);
    // Guarded: an immediate transition to the snapshot.
    void SetCurrentSnapshot(AudioMixerSnapshot* snapshot);
    // Guarded: the group's kit channel group (the mute group while it is muted), null for an unknown GUID.
    KitChannelGroup* GetGroupChannelGroup(const GUID& groupID);
    // Guarded: wakes this mixer and the mixers its output leads into.
    void ResumeChain();
    // Guarded: the master output into the output group's channel group, else "FX_UseVol".
    void RouteOutput();
    // Guarded: RouteOutput, then whatever routes into this mixer is routed again.
    void Reroute();
    void ApplyMuteSolo();
    void ApplyBypass();
    // The runtime goes (the audio system closes); the next guarded call rebuilds it.
    void ReleaseRuntime();
    // The runtime and the constant go, and so do the mixers that output into this one.
    void Unload();

    // The mixer that owns the output group, or null.
    AudioMixer* GetOutputMixer() const;
    // The output chain comes back to this mixer.
    bool IsInRoutingCycle() const;

    const audio::mixer::AudioMixerConstant* GetConstant() const { return m_Constant; }
    // Takes the constant (allocated from GetAllocator), releasing the runtime and any earlier constant.
    void SetConstant(audio::mixer::AudioMixerConstant* constant);
    audio::mixer::AudioMixerRuntime* GetRuntime() const { return m_Runtime; }
    audio::memory::HeapAllocator& GetAllocator() { return m_Allocator; }
    AudioMixerGroup* GetOutputGroup() const;
    void SetOutputGroup(const AudioMixerGroup* group);
    AudioMixerGroup* GetMasterGroup() const;
    void SetMasterGroup(const AudioMixerGroup* group);
    const dynamic_array<PPtr<AudioMixerSnapshot>>& GetSnapshots() const { return m_Snapshots; }
    dynamic_array<PPtr<AudioMixerSnapshot>>& GetSnapshotsForChange() { return m_Snapshots; }
    AudioMixerSnapshot* GetStartSnapshot() const;
    void SetStartSnapshot(const AudioMixerSnapshot* snapshot);
    float GetSuspendThreshold() const { return m_SuspendThreshold; }
    void SetSuspendThreshold(float decibels) { m_SuspendThreshold = decibels; }
    bool GetEnableSuspend() const { return m_EnableSuspend; }
    void SetEnableSuspend(bool enable) { m_EnableSuspend = enable; }
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }

    bool UsesUnscaledTime() const override { return m_UpdateMode != kMixerUpdateScaledTime; }
    void AudioMixerUpdate(float deltaTime) override { Update(deltaTime); }

private:
    // Audio disabled: false without a word; no runtime: false with "Mixer is not initialized".
    bool GuardRuntime();
    void UnloadDependentMixers();
    void ReleaseConstant();
    template <class TransferFunction>
    void TransferConstant(TransferFunction& transfer);
    void LogOnMixer(const char* message, int32_t mode, int32_t line) const;

    audio::memory::HeapAllocator m_Allocator;
    PPtr<AudioMixerGroup> m_MasterGroup;
    dynamic_array<PPtr<AudioMixerSnapshot>> m_Snapshots{kMemDynamicArray};
    PPtr<AudioMixerSnapshot> m_StartSnapshot;
    audio::mixer::AudioMixerConstant* m_Constant = nullptr;
    audio::mixer::AudioMixerRuntime* m_Runtime = nullptr;
    PPtr<AudioMixerGroup> m_OutputGroup;
    float m_SuspendThreshold = -80.0f;
    bool m_EnableSuspend = true;
    int32_t m_UpdateMode = kMixerUpdateScaledTime;
    // The constant broke the runtime's rules (reported once); cleared with a new constant.
    bool m_ConstantRejected = false;
    bool m_RoutingCycleReported = false;
    bool m_Unloading = false;
};
