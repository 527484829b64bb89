/*
 * Turns the mixer's precompiled constant into a runtime graph on demand and keeps that graph
 * connected to the audio manager. Most operations pass through GuardRuntime and EnsureRuntime,
 * which obtain and check the constant, create the runtime and then apply mute, solo, bypass and
 * routing. The runtime reads the constant throughout its life, so a set m_Runtime implies a set
 * m_Constant, and the runtime is released before the constant is freed or replaced. Routing and
 * unloading follow links between mixers that may form loops, so those walks carry their own stop
 * conditions.
 */
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include <algorithm>
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstantCheck.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstantTransfer.h"
#include "Modules/Audio/Public/mixer/AudioMixerGroup.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "Modules/Audio/Public/mixer/AudioMixerSnapshot.h"
#include "Modules/Audio/Public/mixer/MixerMath.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace AudioMixerDetail
{
Type gAudioMixerType;
constexpr const char* kSourceFile = "Modules/Audio/Public/mixer/AudioMixer";

// Null both when there is no manager and when audio is disabled, so callers need a single test.
AudioManager* EnabledAudioManager()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager && !manager->IsAudioDisabled() ? manager : nullptr;
}

// Ignores whether audio is disabled: ReleaseRuntime still needs the kit to release a graph built
// while audio was enabled.
KitSystem* ManagerKitSystem()
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager ? manager->GetKitSystem() : nullptr;
}

// The mixer a group names, when both resolve.
AudioMixer* OwnerOf(const AudioMixerGroup* group)
{
    return group ? group->GetAudioMixer() : nullptr;
}
} // namespace AudioMixerDetail

AudioMixer::AudioMixer(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Allocator(label) {}

// The runtime goes first because its release reads *m_Constant.
AudioMixer::~AudioMixer()
{
    // Normally gone with CleanupBeforeDelete; what is left is freed without the kit.
    if (m_Runtime && m_Constant)
        audio::mixer::AudioMixerRuntime::Release(m_Runtime, *m_Constant, nullptr, m_Allocator);
    m_Runtime = nullptr;
    ReleaseConstant();
}

using AudioMixerDetail::gAudioMixerType;
QUARN_IMPLEMENT_CLASS(AudioMixer, NamedObject, kPersistentTypeID)

template <class TransferFunction>
void AudioMixer::TransferConstant(TransferFunction& transfer)
{
    using namespace audio::mixer;
    // The constant holds indices, hashes, GUIDs and names but no object references, so a remapping
    // pass has nothing to visit in it.
    if constexpr (TransferFunction::IsRemapping())
        return;
    else if constexpr (TransferFunction::IsReading())
    {
        // The runtime reads the constant for its whole life: it goes first.
        ReleaseRuntime();
        // A rejection applies to the old contents; the constant about to be read gets its own
        // check in EnsureRuntime.
        m_ConstantRejected = false;
        TransferAudioMixerConstant(transfer, m_Constant, m_Allocator, "m_MixerConstant");
    }
    else if constexpr (TransferFunction::IsWriting())
    {
        if (!m_Constant)
            m_Constant = GenerateConstant();
        // An empty constant stands in so that the field is still written. It stays in m_Constant,
        // so a later write neither generates again nor repeats the error.
        if (!m_Constant)
        {
            const core::string message = Format("Unable to generate valid runtime data for serialization of AudioMixer: %s.", GetName());
            LogOnMixer(message.c_str(), kLogModeError, __LINE__);
            m_Constant = CreateAudioMixerConstant(m_Allocator);
        }
        TransferAudioMixerConstant(transfer, m_Constant, m_Allocator, "m_MixerConstant");
    }
    else
    {
        // The layout alone: a constant of this mixer is not made for it.
        AudioMixerConstant* layout = nullptr;
        TransferAudioMixerConstant(transfer, layout, m_Allocator, "m_MixerConstant");
        ReleaseAudioMixerConstant(layout, m_Allocator);
    }
}

// The order of these calls is the serialized order, and each Align pads what came before it.
// Moving a field or an Align changes where stored data is expected for everything after it.
template <class TransferFunction>
void AudioMixer::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    transfer.Transfer(m_Snapshots, "m_Snapshots");
    transfer.Align();
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    transfer.Align();
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Align();
    TransferConstant(transfer);
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(AudioMixer)

void AudioMixer::LogOnMixer(const char* message, int32_t mode, int32_t line) const
{
    LogEntry entry = MakeLogEntry(message, mode, AudioMixerDetail::kSourceFile, line);
    entry.instanceID = GetInstanceID();
    SubmitLogEntry(entry);
}

// Once linked, the mixer can be reached through the manager's list, which UnloadDependentMixers
// also walks.
void AudioMixer::AwakeFromLoad(int32_t mode)
{
    NamedObject::AwakeFromLoad(mode);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->GetMixers().PushFront(m_AudioLink);
}

// Unloading comes before the base cleanup, while the object and its instance id can still be used
// to find dependent mixers.
void AudioMixer::CleanupBeforeDelete()
{
    Unload();
    m_AudioLink.Unlink();
    NamedObject::CleanupBeforeDelete();
}

// EnsureRuntime refuses to build without a resolving start snapshot, so this fallback is what lets
// a mixer with a lost reference start. If the first snapshot does not resolve either, the runtime
// still cannot be built.
void AudioMixer::CheckConsistency()
{
    NamedObject::CheckConsistency();
    if (!m_StartSnapshot.Resolve())
        m_StartSnapshot = m_Snapshots.empty() ? PPtr<AudioMixerSnapshot>() : m_Snapshots[0];
}

void AudioMixer::Reset()
{
    NamedObject::Reset();
    m_SuspendThreshold = -80.0f;
    m_EnableSuspend = true;
}

void AudioMixer::OnSnapshotChanged(AudioMixerSnapshot*) {}

bool AudioMixer::CanSetExposedParameters() const
{
    return true;
}

void AudioMixer::EmptyHook() {}

// Called from EnsureRuntime with m_Runtime already set, but before mute, solo and bypass have been
// applied.
void AudioMixer::OnRuntimeCreated() {}

// An override must allocate from m_Allocator, because ReleaseConstant frees the result through it.
// Callers treat null as having no constant.
audio::mixer::AudioMixerConstant* AudioMixer::GenerateConstant()
{
    return nullptr;
}

int32_t AudioMixer::GetStartSnapshotIndex()
{
    return GetSnapshotIndex(m_StartSnapshot.Resolve());
}

// Builds the runtime at most once and returns early when it exists. Disabled audio gives false
// even if a runtime is present. A constant that fails its check is remembered in
// m_ConstantRejected, so later calls skip the check until the constant is released or read again.
bool AudioMixer::EnsureRuntime()
{
    using namespace audio::mixer;
    AudioManager* manager = AudioMixerDetail::EnabledAudioManager();
    if (!manager)
        return false;
    if (m_Runtime)
        return true;
    if (!m_Constant)
        m_Constant = GenerateConstant();
    if (!m_Constant || m_ConstantRejected)
        return false;
    if (!CheckMixerConstant(*m_Constant))
    {
        m_ConstantRejected = true;
        return false;
    }
    // Its index is looked up by its name: without a start snapshot the mixer cannot start.
    if (!m_StartSnapshot.Resolve())
        return false;
    // m_Runtime must be set before the calls below. ApplyMuteSolo reroutes through GuardRuntime,
    // which comes back into EnsureRuntime; the nested call finds the runtime and returns true
    // instead of building a second one.
    m_Runtime = AudioMixerRuntime::Create(*m_Constant, manager->GetKitSystem(), m_Allocator, GetStartSnapshotIndex(), m_EnableSuspend);
    if (!m_Runtime)
        return false;
    OnRuntimeCreated();
    ApplyMuteSolo();
    ApplyBypass();
    return true;
}

// Audio is tested separately from EnsureRuntime so that disabled audio stays silent while a failed
// build is logged. After true, m_Constant and m_Runtime are both non-null, which callers rely on
// when they dereference them.
bool AudioMixer::GuardRuntime()
{
    if (!AudioMixerDetail::EnabledAudioManager())
        return false;
    if (EnsureRuntime())
        return true;
    LogOnMixer("Mixer is not initialized", kLogModeError, __LINE__);
    return false;
}

// The decibel threshold becomes a power through base 2, as 3.3229959 is close to log2(10). At -80
// dB the exponent is 3.3229959 * -8, about -26.6, giving roughly 1e-8. With suspension off the
// threshold is 0, and no power lies below that.
void AudioMixer::Update(float deltaTime)
{
    using namespace audio::mixer;
    if (!GuardRuntime())
        return;
    // 10^(dB / 10): the level is a power.
    const float threshold = m_EnableSuspend ? FastExp2(3.3229959f * (m_SuspendThreshold * 0.1f)) : 0.0f;
    AudioMixerRuntime::Update(*m_Constant, *m_Runtime, AudioMixerDetail::ManagerKitSystem(), deltaTime, threshold);
}

// A null snapshot or a missing constant gives 0 silently, while an unknown name gives 0 with an
// error. Since 0 is also the first snapshot's index, callers cannot tell the fallback from a real
// match.
int32_t AudioMixer::GetSnapshotIndex(const AudioMixerSnapshot* snapshot)
{
    if (!m_Constant)
        m_Constant = GenerateConstant();
    if (!m_Constant || !snapshot)
        return 0;
    const int32_t index = audio::mixer::AudioMixerRuntime::FindSnapshot(*m_Constant, snapshot->GetName());
    if (index >= 0)
        return index;
    const core::string message = Format("Snapshot name does not exist: %s", snapshot->GetName());
    LogOnMixer(message.c_str(), kLogModeError, __LINE__);
    return 0;
}

// The transition time of 0 makes the change immediate. A null snapshot selects index 0.
void AudioMixer::SetCurrentSnapshot(AudioMixerSnapshot* snapshot)
{
    if (!GuardRuntime())
        return;
    audio::mixer::AudioMixerRuntime::TransitionToSnapshot(*m_Runtime, GetSnapshotIndex(snapshot), 0.0f);
    OnSnapshotChanged(snapshot);
}

bool AudioMixer::SetExposedParameter(const char* name, float value)
{
    using namespace audio::mixer;
    // The guard has to run first: it may create the constant that the name lookup below
    // dereferences.
    if (!GuardRuntime() || !CanSetExposedParameters())
        return false;
    const int32_t index = AudioMixerRuntime::FindExposedParameter(*m_Constant, name);
    if (index < 0)
    {
        const core::string message = Format("Exposed name does not exist: %s", name);
        LogOnMixer(message.c_str(), kLogModeWarningWithFileLine, __LINE__);
        return false;
    }
    AudioMixerRuntime::SetExposedValue(*m_Runtime, static_cast<uint32_t>(index), value);
    return true;
}

bool AudioMixer::ClearExposedParameter(const char* name)
{
    using namespace audio::mixer;
    if (!GuardRuntime() || !CanSetExposedParameters())
        return false;
    const int32_t index = AudioMixerRuntime::FindExposedParameter(*m_Constant, name);
    if (index < 0)
    {
        const core::string message = Format("Exposed name does not exist: %s", name);
        LogOnMixer(message.c_str(), kLogModeWarningWithFileLine, __LINE__);
        return false;
    }
    AudioMixerRuntime::ClearExposedValue(*m_Runtime, static_cast<uint32_t>(index));
    return true;
}

// Not guarded: without a runtime there are no exposed values to clear, and building one just for
// that would be wasted work.
void AudioMixer::ClearExposedParameters()
{
    if (m_Runtime)
        audio::mixer::AudioMixerRuntime::ClearExposedValues(*m_Constant, *m_Runtime);
}

// The exposed values go first so that they no longer override the snapshot; the update with zero
// elapsed time then pushes the result without waiting for the next frame.
void AudioMixer::ResetToStartState()
{
    ClearExposedParameters();
    SetCurrentSnapshot(m_StartSnapshot.Resolve());
    Update(0.0f);
}

KitChannelGroup* AudioMixer::GetGroupChannelGroup(const GUID& groupID)
{
    if (!GuardRuntime())
        return nullptr;
    return audio::mixer::AudioMixerRuntime::GetGroupChannelGroup(*m_Constant, *m_Runtime, groupID);
}

AudioMixer* AudioMixer::GetOutputMixer() const
{
    return AudioMixerDetail::OwnerOf(m_OutputGroup.Resolve());
}

// For A to B to A, asking A gives true. For A to B to C to B, asking A gives false: B turns up a
// second time, so the walk ends, and A itself is not part of the loop.
bool AudioMixer::IsInRoutingCycle() const
{
    // The chain may loop without coming back here (a cycle further down): each mixer is passed once.
    dynamic_array<const AudioMixer*> passed(kMemTempAlloc);
    for (const AudioMixer* next = GetOutputMixer(); next; next = next->GetOutputMixer())
    {
        if (next == this)
            return true;
        if (std::find(passed.begin(), passed.end(), next) != passed.end())
            return false;
        passed.push_back(next);
    }
    return false;
}

void AudioMixer::ResumeChain()
{
    // Each mixer of the chain once, so that a routing cycle ends.
    dynamic_array<const AudioMixer*> woken(kMemTempAlloc);
    for (AudioMixer* mixer = this; mixer && std::find(woken.begin(), woken.end(), mixer) == woken.end(); mixer = mixer->GetOutputMixer())
    {
        woken.push_back(mixer);
        // The walk stops at the first mixer without a runtime, so mixers further along the chain
        // are left as they were.
        if (!mixer->GuardRuntime())
            return;
        audio::mixer::AudioMixerRuntime::SetSuspended(*mixer->m_Runtime, false);
    }
}

// Starts from the manager's channel group and replaces it only when the output group yields a
// channel group of its own. Asking the owner for that group is guarded too, so routing this mixer
// can build the runtime of the mixer it feeds.
void AudioMixer::RouteOutput()
{
    if (!GuardRuntime())
        return;
    AudioManager& manager = GetAudioManager();
    KitChannelGroup* target = manager.GetChannelGroup_FX_UseVolume();
    AudioMixerGroup* group = m_OutputGroup.Resolve();
    // Only a loop through this mixer blocks the route; one further down the chain does not. The
    // flag keeps repeated routing from logging the same error again.
    if (group && IsInRoutingCycle())
    {
        // Routing into itself would feed the mixer its own output.
        if (!m_RoutingCycleReported)
        {
            const core::string message =
                Format("AudioMixer %s outputs into itself through its output group, routing directly to device output.", GetName());
            LogOnMixer(message.c_str(), kLogModeError, __LINE__);
            m_RoutingCycleReported = true;
        }
    }
    else if (group)
    {
        AudioMixer* owner = AudioMixerDetail::OwnerOf(group);
        KitChannelGroup* channelGroup = owner ? owner->GetGroupChannelGroup(group->GetGroupID()) : nullptr;
        if (channelGroup)
            target = channelGroup;
        else
        {
            const core::string message = Format("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.", GetName());
            LogOnMixer(message.c_str(), kLogModeError, __LINE__);
        }
    }
    audio::mixer::AudioMixerRuntime::ConnectOutput(*m_Runtime, target);
}

// This mixer's own output is connected first, then the manager reconnects whatever feeds into it.
void AudioMixer::Reroute()
{
    if (!GuardRuntime())
        return;
    RouteOutput();
    GetAudioManager().RerouteIntoMixer(this);
}

void AudioMixer::ApplyMuteSolo()
{
    using namespace audio::mixer;
    AudioManager* manager = AudioMixerDetail::EnabledAudioManager();
    if (!manager)
        return;
    // Without a runtime there is no mute state to set yet. The Reroute below tries to build one,
    // and EnsureRuntime then calls this method again with the runtime in place.
    if (m_Runtime)
    {
        const AudioMixerConstant& constant = *m_Constant;
        // One solo anywhere switches the whole mixer to solo mode, where mute flags are ignored.
        bool anySolo = false;
        for (uint32_t i = 0; i < constant.numGroups; ++i)
            anySolo = anySolo || constant.groups[i].solo;
        // Take groups 0, 1 and 2, each the parent of the next. Solo on 1 marks 1 and 2, so they
        // get false and 0 gets true. With no solo and mute on 1, groups 1 and 2 get true and 0
        // gets false.
        for (uint32_t i = 0; i < constant.numGroups; ++i)
        {
            // Soloed or muted by the group itself or by an ancestor (the rules keep the tree finite).
            bool marked = false;
            for (int32_t at = static_cast<int32_t>(i); at >= 0 && !marked; at = constant.groups[at].parentConstantIndex)
                marked = anySolo ? constant.groups[at].solo : constant.groups[at].mute;
            AudioMixerRuntime::SetMuteState(constant, *m_Runtime, i, anySolo ? !marked : marked);
        }
    }
    // A muted group hands out a different channel group, so connections have to be made anew after
    // the states change.
    if (AudioMixer* output = GetOutputMixer())
        output->Reroute();
    Reroute();
    manager->RerouteIntoMixer(this);
}

// Unlike ApplyMuteSolo this does not build a runtime; EnsureRuntime calls it once one exists.
void AudioMixer::ApplyBypass()
{
    if (AudioMixerDetail::EnabledAudioManager() && m_Runtime)
        audio::mixer::AudioMixerRuntime::ApplyEffectBypass(*m_Constant, *m_Runtime);
}

// Must run while m_Constant is still set, since the release reads it. Calling it without a runtime
// does nothing.
void AudioMixer::ReleaseRuntime()
{
    if (!m_Runtime)
        return;
    audio::mixer::AudioMixerRuntime::Release(m_Runtime, *m_Constant, AudioMixerDetail::ManagerKitSystem(), m_Allocator);
    m_Runtime = nullptr;
}

// The runtime must already be released, because it reads this memory.
void AudioMixer::ReleaseConstant()
{
    audio::mixer::ReleaseAudioMixerConstant(m_Constant, m_Allocator);
    m_Constant = nullptr;
    m_ConstantRejected = false;
}

void AudioMixer::SetConstant(audio::mixer::AudioMixerConstant* constant)
{
    ReleaseRuntime();
    // Passing the constant already held must not free it, as the same pointer is stored again
    // below.
    if (constant != m_Constant)
        ReleaseConstant();
    m_Constant = constant;
}

void AudioMixer::Unload()
{
    // Mixers that output into each other would unload each other without end.
    if (m_Unloading)
        return;
    m_Unloading = true;
    ReleaseRuntime();
    ReleaseConstant();
    // Dependents unload theirs in turn: if A outputs into B and B into C, unloading C also unloads
    // B and then A.
    UnloadDependentMixers();
    m_Unloading = false;
}

void AudioMixer::UnloadDependentMixers()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager)
        return;
    // By instance id: a mixer being deleted no longer resolves.
    manager->GetMixers().ForEach([this](AudioFrameClient& client) {
        // The cast requires that the manager's mixer list links nothing but AudioMixer objects.
        AudioMixer& mixer = static_cast<AudioMixer&>(client);
        const AudioMixerGroup* output = mixer.GetOutputGroup();
        if (&mixer != this && output && output->GetAudioMixerInstanceID() == GetInstanceID())
            mixer.Unload();
    });
}

AudioMixerGroup* AudioMixer::GetOutputGroup() const
{
    return m_OutputGroup.Resolve();
}

// Stores the reference only; the connection changes at the next RouteOutput or Reroute.
void AudioMixer::SetOutputGroup(const AudioMixerGroup* group)
{
    m_OutputGroup = PPtr<AudioMixerGroup>(group);
}

AudioMixerGroup* AudioMixer::GetMasterGroup() const
{
    return m_MasterGroup.Resolve();
}

// The graph is built from the constant, so this reference does not alter a running mixer.
void AudioMixer::SetMasterGroup(const AudioMixerGroup* group)
{
    m_MasterGroup = PPtr<AudioMixerGroup>(group);
}

AudioMixerSnapshot* AudioMixer::GetStartSnapshot() const
{
    return m_StartSnapshot.Resolve();
}

// A running mixer keeps its current snapshot; the new one counts when a runtime is created or
// ResetToStartState runs.
void AudioMixer::SetStartSnapshot(const AudioMixerSnapshot* snapshot)
{
    m_StartSnapshot = PPtr<AudioMixerSnapshot>(snapshot);
}
