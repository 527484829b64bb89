/*
 * Builds a mixer's graph of channel groups and DSPs in the kit, routes and mutes it, and takes it
 * down again. Create allocates the runtime's arrays, makes the groups, hands out side-chain
 * buffers, creates the effects and faders, connects the wet and dry paths and ends with a first
 * Update. The kit's DSPs are given pointers into the runtime's arrays, so Release lets go of the
 * kit objects before it frees the memory. Parameter values live in a separate state, to which the
 * snapshot and exposed-value functions forward.
 */
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/mixer/AudioAllocator.h"
#include "Modules/Audio/Public/mixer/AudioMixerDuckDSP.h"
#include "Modules/Audio/Public/mixer/AudioMixerParameters.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntimeKit.h"
#include "Modules/Audio/Public/mixer/MixerEffects.h"
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitErrors.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace audio::mixer
{
namespace AudioMixerRuntimeDetail
{
constexpr const char* kRuntimeModule = "Modules/Audio/Public/mixer/audiomixerruntime";
// These three defaults replace the kit's answer when a query for its format or buffer size fails.
constexpr int32_t kDefaultSampleRate = 48000;
constexpr int32_t kDefaultOutputChannels = 8;
constexpr uint32_t kDefaultBufferLength = 1024;
constexpr float kFirstUpdateThreshold = 10000.0f;
// Bit value 4 of an engine effect state's flags: its group is muted.
constexpr uint32_t kEffectStateMuted = 4u;

// Value-initialises the elements, so pointers start null and numbers at 0. Create and CreateEffect
// rely on this: a null dsp or sideChainBuffer means that none was made. A count of 0 gives null,
// which FreeArray accepts.
template <class T>
T* AllocateArray(memory::Allocator& allocator, size_t count)
{
    if (count == 0)
        return nullptr;
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    for (size_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

// The count serves only the destructor calls. For pointers, floats and bytes a count of 0 is
// enough, and Release passes that.
template <class T>
void FreeArray(memory::Allocator& allocator, T* elements, size_t count)
{
    if (!elements)
        return;
    for (size_t i = 0; i < count; ++i)
        elements[i].~T();
    allocator.Deallocate(elements);
}

void LogRuntimeError(const core::string& message, int32_t line)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kRuntimeModule, line));
}

const AudioEffectDefinition& BuiltinDefinition(int32_t effect)
{
    switch (effect)
    {
        case kMixerBuiltinVUFader:
            return GetVUFaderDefinition();
        case kMixerBuiltinEmbeddedFader:
            return GetEmbeddedFaderDefinition();
        case kMixerBuiltinSend:
            return GetSendDefinition();
        case kMixerBuiltinReceive:
            return GetReceiveDefinition();
        // Covers kMixerBuiltinDuckVolume, the one value below kMixerBuiltinEffectCount without a
        // case of its own.
        default:
            return GetDuckVolumeDefinition();
    }
}

// The registered plug-in definition of that name, or null.
const AudioEffectInternal* FindPluginEffectDefinition(const char* name)
{
    int32_t count = 0;
    AudioEffectInternal** effects = AudioEffectInternal::GetRegisteredEffects(&count);
    // A null name ends the loop before the first comparison, so it finds nothing. Names have to
    // match exactly, including case.
    for (int32_t i = 0; i < count && name; ++i)
        if (std::strcmp(effects[i]->GetDefinition().name, name) == 0)
            return effects[i];
    return nullptr;
}

// The distance from kMixerEffectPluginBase is the position of the name in the buffer: the base
// itself asks for name 0, base + 2 for name 2.
const char* PluginEffectName(const AudioMixerConstant& constant, int32_t type)
{
    return FindNameInBuffer(constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferSize,
                            static_cast<uint32_t>(type - kMixerEffectPluginBase));
}

// Create calls this once to count the buffers and again to hand them out, so both passes have to
// get the same answer. Sends are not readers: they use the buffer of their target. A plug-in that
// is not registered counts as no reader and gets no buffer.
bool ReadsSideChain(const AudioMixerConstant& constant, const EffectConstant& effect)
{
    if (effect.type == kMixerEffectDuckVolume || effect.type == kMixerEffectReceive)
        return true;
    if (effect.type < kMixerEffectPluginBase)
        return false;
    const AudioEffectInternal* plugin = FindPluginEffectDefinition(PluginEffectName(constant, effect.type));
    return plugin && (plugin->GetDefinition().flags & kAudioEffectFlagSideChainTarget) != 0;
}

// Used both when no plug-in of that name is registered and when a registered one returns no DSP.
void ReportMissingPlugin(const char* name, int32_t line)
{
    LogRuntimeError(Format("Audio effect %s could not be found. Check that the project contains the correct native audio plugin libraries and that "
                           "the importer settings are set up correctly.",
                           name ? name : ""),
                    line);
}

// Holds references to Create's arguments and the new runtime, so it must not outlive that call.
struct BuildContext
{
    const AudioMixerConstant& constant;
    AudioMixerRuntime& runtime;
    KitSystem* system;
    int32_t sampleRate;
};

// The effect's DSP, created bypassed and added to its group; its fate as
// the error rules want it reported.
void CreateEffect(BuildContext& context, uint32_t index)
{
    const AudioMixerConstant& constant = context.constant;
    AudioMixerRuntime& runtime = context.runtime;
    const EffectConstant& effect = constant.effects[index];
    MixerEffectInstance& instance = runtime.effectInstances[index];
    const uint32_t group = effect.groupConstantIndex;
    KitDSP* dsp = nullptr;
    // Cleared where the missing DSP needs no general error: a send without a usable target stays
    // silent, and an unregistered plug-in has already been reported.
    bool reportFailure = true;
    // Only the failure message reads this after the switch: 1 for the mixer's own effects, 0 for
    // plug-ins, otherwise the type asked of the kit.
    int32_t kitType = 1;
    switch (effect.type)
    {
        case kMixerEffectDuckVolume:
            dsp = runtime.builtinEffects[kMixerBuiltinDuckVolume]->CreateDSP(context.system, &instance, instance.sideChainBuffer, nullptr, nullptr);
            break;
        case kMixerEffectReceive:
            dsp = runtime.builtinEffects[kMixerBuiltinReceive]->CreateDSP(context.system, &instance, instance.sideChainBuffer, nullptr, nullptr);
            break;
        case kMixerEffectSend:
        {
            const uint32_t target = effect.sendTargetEffectIndex;
            reportFailure = false;
            // A send needs a buffer to write to. Create hands the readers their buffers before it
            // creates any effect, so a send may target a reader with a higher index than its own.
            if (target == kNoIndex || !runtime.effectInstances[target].sideChainBuffer)
                break;
            instance.sideChainBuffer = runtime.effectInstances[target].sideChainBuffer;
            dsp = runtime.builtinEffects[kMixerBuiltinSend]->CreateDSP(context.system, &instance, instance.sideChainBuffer, nullptr, nullptr);
            reportFailure = true;
            break;
        }
        case kMixerEffectEmbeddedFader:
        {
            // The group's gain moves from the head fader to this one, so that it is not applied
            // twice. Create later sees the cleared head flag and makes no head fader for the
            // group, unless it is group 0. The DSP gets the fader state as its data, not the
            // effect instance.
            MixerFaderState& embedded = runtime.embeddedFaderStates[group];
            embedded.InitLevelDetector(static_cast<float>(context.sampleRate));
            embedded.flags.fetch_or(kFaderApplyGain, std::memory_order_relaxed);
            runtime.headFaderStates[group].flags.fetch_and(~kFaderApplyGain, std::memory_order_relaxed);
            dsp = runtime.builtinEffects[kMixerBuiltinEmbeddedFader]->CreateDSP(context.system, &embedded, nullptr, nullptr, nullptr);
            break;
        }
        default:
            if (effect.type >= kMixerEffectPluginBase)
            {
                kitType = 0;
                const char* name = PluginEffectName(constant, effect.type);
                const AudioEffectInternal* plugin = FindPluginEffectDefinition(name);
                if (!plugin)
                {
                    ReportMissingPlugin(name, __LINE__);
                    reportFailure = false;
                    break;
                }
                dsp = plugin->CreateDSP(context.system, &instance, instance.sideChainBuffer, nullptr, nullptr);
                if (!dsp)
                    ReportMissingPlugin(plugin->GetDefinition().name, __LINE__);
                break;
            }
            // The kit is never asked for a type below 1: a 0 that gets here becomes 1.
            kitType = effect.type > 0 ? effect.type : 1;
            if (!CheckMixerKitCall(context.system->CreateDSPByType(kitType, &dsp), __LINE__))
                LogRuntimeError("Could not initialise internal audio effect", __LINE__);
            break;
    }
    if (dsp)
    {
        instance.dsp = dsp;
        // Bypassed while the graph is still changing; Create lifts this once the connections and
        // the parameters exist.
        CheckMixerKitCall(dsp->SetBypass(true), __LINE__);
        // Without a channel group the DSP joins no group, but the instance still holds it, so
        // Release frees it.
        if (KitChannelGroup* channelGroup = runtime.groupChannelGroups[group])
            CheckMixerKitCall(channelGroup->AddDSP(dsp, nullptr), __LINE__);
    }
    else if (reportFailure)
    {
        LogRuntimeError(Format("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem to support it.\n", kitType),
                        __LINE__);
    }
}

// An effect with a wet level runs beside a dry path from its input straight to its output.
void ConnectWetAndDry(const EffectConstant& effect, MixerEffectInstance& instance)
{
    // Needs the DSP's neighbours in place, so Create calls it after the effects and head faders
    // have joined their groups. The result is input to effect to output, with a second connection
    // from input to output beside it. Where a step fails, dryConnection stays null.
    instance.wetConnection = nullptr;
    instance.dryConnection = nullptr;
    instance.wetGain.store(instance.dsp ? 1.0f : 0.0f, std::memory_order_relaxed);
    // Ducking, receives and sends get no dry path here, even if they have a wet level.
    const bool ownMix = effect.type != kMixerEffectDuckVolume && effect.type != kMixerEffectReceive && effect.type != kMixerEffectSend;
    if (!instance.dsp || !ownMix || effect.wetMixLevelIndex == kNoIndex)
        return;
    KitDSP* input = nullptr;
    KitDSP* output = nullptr;
    if (!CheckMixerKitCall(instance.dsp->GetInput(0, &input, nullptr), __LINE__) ||
        !CheckMixerKitCall(instance.dsp->GetOutput(0, &output, &instance.wetConnection), __LINE__) || !input || !output)
        return;
    CheckMixerKitCall(output->AddInput(input, &instance.dryConnection), __LINE__);
}
} // namespace AudioMixerRuntimeDetail

// Reports a failure without stopping anything, so callers can use the result as a condition or
// ignore it. The printed module is this one whoever calls, and the line is the caller's.
bool CheckMixerKitCall(KitResult result, int32_t line)
{
    if (result == kKitOK)
        return true;
    ConsolePrintf("Kit error in %s line %d: code=%s (%d)\n", AudioMixerRuntimeDetail::kRuntimeModule, line, KitErrorString(result), result);
    return false;
}

// The order of the steps matters: groups before effects, since effects join them; side-chain
// buffers before effects, since DSPs are given them at creation; effects before head faders, since
// an embedded fader decides whether a head fader is needed; connections after both. A failed kit
// call does not end the build.
AudioMixerRuntime* AudioMixerRuntime::Create(const AudioMixerConstant& constant, KitSystem* system, memory::Allocator& allocator, int32_t startSnapshot,
                                             bool enableSuspend)
{
    using namespace AudioMixerRuntimeDetail;
    if (!system)
        return nullptr;
    const int32_t lastSnapshot = static_cast<int32_t>(constant.numSnapshots) - 1;
    // With 3 snapshots a start of 7 becomes 2 and -1 becomes 0; without snapshots the result is 0.
    startSnapshot = std::clamp(startSnapshot, 0, std::max(lastSnapshot, 0));
    const uint32_t groupCount = constant.numGroups;
    const uint32_t effectCount = constant.numEffects;

    AudioMixerRuntime* runtime = new (allocator.Allocate(sizeof(AudioMixerRuntime), alignof(AudioMixerRuntime))) AudioMixerRuntime();
    // Only the pointer is kept, so the constant has to outlive the runtime.
    runtime->constant = &constant;
    runtime->headFaderStates = AllocateArray<MixerFaderState>(allocator, groupCount);
    runtime->embeddedFaderStates = AllocateArray<MixerFaderState>(allocator, groupCount);
    runtime->groupChannelGroups = AllocateArray<KitChannelGroup*>(allocator, groupCount);
    runtime->headFaderDSPs = AllocateArray<KitDSP*>(allocator, groupCount);
    runtime->effectInstances = AllocateArray<MixerEffectInstance>(allocator, effectCount);
    runtime->groupMuted = AllocateArray<uint8_t>(allocator, groupCount);
    // Made before the graph, because CreateEffect and the head fader loop call CreateDSP on these
    // objects.
    for (int32_t effect = 0; effect < kMixerBuiltinEffectCount; ++effect)
        runtime->builtinEffects[effect] =
            new (allocator.Allocate(sizeof(AudioEffectInternal), alignof(AudioEffectInternal))) AudioEffectInternal(BuiltinDefinition(effect));

    if (CheckMixerKitCall(system->CreateChannelGroup("MuteGroup", &runtime->muteGroup), __LINE__))
        CheckMixerKitCall(runtime->muteGroup->SetMute(true), __LINE__);
    else
        runtime->muteGroup = nullptr;

    int32_t sampleRate = kDefaultSampleRate, outputChannels = kDefaultOutputChannels;
    if (!CheckMixerKitCall(system->GetSoftwareFormat(&sampleRate, nullptr, &outputChannels, nullptr, nullptr, nullptr), __LINE__))
    {
        // Both values are set again, as a failed call may have written one of them.
        sampleRate = kDefaultSampleRate;
        outputChannels = kDefaultOutputChannels;
    }
    uint32_t bufferLength = kDefaultBufferLength;
    if (!CheckMixerKitCall(system->GetDSPBufferSize(&bufferLength, nullptr), __LINE__))
        bufferLength = kDefaultBufferLength;

    // The names lie one after another, each ended by a zero, so nameStart walks along and the
    // search need not begin again for each group. With "Master" and "Music" it goes from 0 to 7 to
    // 13. When no name is found it stays put and the group gets an empty name.
    for (uint32_t i = 0, nameStart = 0; i < groupCount; ++i)
    {
        const char* name = nameStart < constant.groupNameBufferSize
                               ? FindNameInBuffer(constant.groupNameBuffer.Get() + nameStart, constant.groupNameBufferSize - nameStart, 0)
                               : nullptr;
        nameStart += name ? static_cast<uint32_t>(std::strlen(name)) + 1 : 0;
        // Among the head faders only the master's detects a level here; embedded faders set up
        // their own detector in CreateEffect.
        if (i == 0)
            runtime->headFaderStates[0].InitLevelDetector(static_cast<float>(sampleRate));
        // Each head fader applies the gain at first; an embedded fader in the group takes that
        // over later.
        runtime->headFaderStates[i].flags.fetch_or(kFaderApplyGain, std::memory_order_relaxed);
        if (!CheckMixerKitCall(system->CreateChannelGroup(name ? name : "", &runtime->groupChannelGroups[i]), __LINE__))
            runtime->groupChannelGroups[i] = nullptr;
    }

    KitChannelGroup** groups = runtime->groupChannelGroups;
    if (runtime->muteGroup && groupCount != 0 && groups[0])
        CheckMixerKitCall(runtime->muteGroup->AddGroup(groups[0]), __LINE__);
    // Linking waits until the groups have been created, so a parent may have a higher index than
    // its child. Group 0 is the root, and its parent index is not read.
    for (uint32_t i = 1; i < groupCount; ++i)
    {
        KitChannelGroup* parent = groups[constant.groups[i].parentConstantIndex];
        if (parent && groups[i])
            CheckMixerKitCall(parent->AddGroup(groups[i]), __LINE__);
    }

    // Buffers no effect reads are not made: a stored count cannot ask for more memory than the effects use.
    uint32_t readers = 0;
    for (uint32_t i = 0; i < effectCount; ++i)
        readers += ReadsSideChain(constant, constant.effects[i]) ? 1 : 0;
    // With 3 readers and a stored count of 2 there are 2 buffers, and the last reader in effect
    // order gets none.
    const uint32_t buffers = std::min(readers, constant.numSideChainBuffers);
    // One buffer holds a full block for the output channels: 1024 samples by 8 channels make 8192
    // floats. A negative channel count is raised to 0 first, since as a size_t it would become
    // huge.
    const size_t bufferFloats = static_cast<size_t>(bufferLength) * static_cast<size_t>(std::max(outputChannels, 0));
    runtime->sideChainMemory = AllocateArray<float>(allocator, bufferFloats * buffers);
    // The readers get consecutive slices of one block, in effect order. The instances only point
    // into it, so the block is freed once, through sideChainMemory.
    for (uint32_t i = 0, next = 0; i < effectCount; ++i)
    {
        // More readers than buffers (plug-ins the rules could not count) get none.
        if (ReadsSideChain(constant, constant.effects[i]) && next < buffers && bufferFloats != 0)
            runtime->effectInstances[i].sideChainBuffer = runtime->sideChainMemory + bufferFloats * next++;
    }

    BuildContext context{constant, *runtime, system, sampleRate};
    for (uint32_t i = 0; i < effectCount; ++i)
        CreateEffect(context, i);

    for (uint32_t i = 0; i < groupCount; ++i)
    {
        // Skips groups whose gain an embedded fader applies. Group 0 gets its head fader
        // regardless, because its state also carries the suspend flag and countdown.
        if (i != 0 && (runtime->headFaderStates[i].flags.load(std::memory_order_relaxed) & kFaderApplyGain) == 0)
            continue;
        KitDSP* fader = runtime->builtinEffects[kMixerBuiltinVUFader]->CreateDSP(system, &runtime->headFaderStates[i], nullptr, nullptr, nullptr);
        if (!fader)
            continue;
        CheckMixerKitCall(fader->SetBypass(true), __LINE__);
        runtime->headFaderDSPs[i] = fader;
        if (groups[i])
            CheckMixerKitCall(groups[i]->AddDSP(fader, nullptr), __LINE__);
    }

    // This has to follow the loop above: adding a head fader could change the neighbours that the
    // connections are made between.
    for (uint32_t i = 0; i < effectCount; ++i)
        ConnectWetAndDry(constant.effects[i], runtime->effectInstances[i]);

    // Has to exist before the Update below, which works on these values.
    runtime->parameters = CreateMixerParameters(constant, allocator, startSnapshot);

    for (uint32_t i = 0; i < effectCount; ++i)
        if (KitDSP* dsp = runtime->effectInstances[i].dsp)
            CheckMixerKitCall(dsp->SetBypass(false), __LINE__);
    for (uint32_t i = 0; i < groupCount; ++i)
        if (KitDSP* fader = runtime->headFaderDSPs[i])
            CheckMixerKitCall(fader->SetBypass(false), __LINE__);

    // Only the master's head fader is marked, as suspension switches the master group's head unit
    // and nothing further down.
    if (enableSuspend && groupCount != 0)
        runtime->headFaderStates[0].flags.fetch_or(kFaderSuspendLevel, std::memory_order_relaxed);

    // A delta of 0 is enough to reach the start snapshot, because the new parameters have a
    // duration of 0. Their applied values are still minus infinity, so finite values all count as
    // changed and are pushed.
    Update(constant, *runtime, system, 0.0f, kFirstUpdateThreshold);
    return runtime;
}

// Takes the constant and the allocator that Create was given: the constant's counts set the loop
// bounds and the number of destructor calls.
void AudioMixerRuntime::Release(AudioMixerRuntime* runtime, const AudioMixerConstant& constant, KitSystem* system, memory::Allocator& allocator)
{
    using namespace AudioMixerRuntimeDetail;
    if (!runtime)
        return;
    const uint32_t groupCount = constant.numGroups;
    const uint32_t effectCount = constant.numEffects;
    // Without a kit system the kit objects went with it: only the blocks are left.
    for (uint32_t i = 0; i < effectCount && system; ++i)
        if (KitDSP* dsp = runtime->effectInstances[i].dsp)
            CheckMixerKitCall(dsp->Release(), __LINE__);
    for (uint32_t i = 0; i < groupCount && system; ++i)
    {
        if (KitDSP* fader = runtime->headFaderDSPs[i])
            CheckMixerKitCall(fader->Release(), __LINE__);
        if (KitChannelGroup* group = runtime->groupChannelGroups[i])
            CheckMixerKitCall(group->Release(), __LINE__);
    }
    if (system)
    {
        if (runtime->muteGroup)
            CheckMixerKitCall(runtime->muteGroup->Release(), __LINE__);
        // Runs after the last release and before the blocks are freed, because the released DSPs
        // were given pointers into those blocks.
        CheckMixerKitCall(system->Update(), __LINE__);
    }

    ReleaseMixerParameters(runtime->parameters, allocator);
    // A count of 0 here and below means that the elements have no destructor to run, not that the
    // array is empty.
    FreeArray(allocator, runtime->sideChainMemory, 0);
    FreeArray(allocator, runtime->groupMuted, 0);
    FreeArray(allocator, runtime->effectInstances, effectCount);
    FreeArray(allocator, runtime->headFaderDSPs, 0);
    FreeArray(allocator, runtime->groupChannelGroups, 0);
    FreeArray(allocator, runtime->embeddedFaderStates, groupCount);
    FreeArray(allocator, runtime->headFaderStates, groupCount);
    // These were allocated one at a time, so each is freed as an array of one.
    for (AudioEffectInternal* effect : runtime->builtinEffects)
        FreeArray(allocator, effect, 1);
    runtime->~AudioMixerRuntime();
    allocator.Deallocate(runtime);
}

void AudioMixerRuntime::TransitionToSnapshot(AudioMixerRuntime& runtime, int32_t snapshot, float duration)
{
    // Changes the parameter state only; the kit hears of it through a later Update.
    TransitionMixerParameters(*runtime.parameters, snapshot, duration);
}

int32_t AudioMixerRuntime::FindSnapshot(const AudioMixerConstant& constant, const char* name)
{
    return FindSnapshotIndex(constant, name);
}

int32_t AudioMixerRuntime::FindExposedParameter(const AudioMixerConstant& constant, const char* name)
{
    return FindExposedParameterIndex(constant, name);
}

void AudioMixerRuntime::SetExposedValue(AudioMixerRuntime& runtime, uint32_t exposedIndex, float value)
{
    SetMixerExposedValue(*runtime.parameters, exposedIndex, value);
}

void AudioMixerRuntime::ClearExposedValue(AudioMixerRuntime& runtime, uint32_t exposedIndex)
{
    ClearMixerExposedValue(*runtime.parameters, exposedIndex);
}

void AudioMixerRuntime::ClearExposedValues(const AudioMixerConstant&, AudioMixerRuntime& runtime)
{
    ClearMixerExposedValues(*runtime.parameters);
}

int32_t AudioMixerRuntime::FindGroupIndex(const AudioMixerConstant& constant, const GUID& guid)
{
    // The qualified name reaches the free function. Without it the call would find this member
    // again and recurse without end.
    return audio::mixer::FindGroupIndex(constant, guid);
}

KitChannelGroup* AudioMixerRuntime::GetGroupChannelGroup(const AudioMixerConstant& constant, const AudioMixerRuntime& runtime, const GUID& guid)
{
    const int32_t index = FindGroupIndex(constant, guid);
    if (index < 0)
        return nullptr;
    // A muted group is answered with the mute group, so whatever is routed there falls silent.
    // Existing routes are not moved by this, so callers have to ask again after a change of the
    // mute state.
    return runtime.groupMuted[index] ? runtime.muteGroup : runtime.groupChannelGroups[index];
}

void AudioMixerRuntime::ConnectOutput(AudioMixerRuntime& runtime, KitChannelGroup* target)
{
    // Group 0 is the root of the tree, so moving it moves the whole mixer. A null target leaves it
    // where it is.
    KitChannelGroup* master = runtime.constant->numGroups != 0 ? runtime.groupChannelGroups[0] : nullptr;
    if (target && master)
        CheckMixerKitCall(target->AddGroup(master), __LINE__);
}

// Records the state for GetGroupChannelGroup and passes it on to the group's own effects. Groups
// below it are not touched, so a caller that wants them muted has to name each one. An index
// outside the groups is ignored.
void AudioMixerRuntime::SetMuteState(const AudioMixerConstant& constant, AudioMixerRuntime& runtime, uint32_t groupIndex, bool muted)
{
    if (groupIndex >= constant.numGroups)
        return;
    runtime.groupMuted[groupIndex] = muted ? 1 : 0;
    for (uint32_t i = 0; i < constant.numEffects; ++i)
    {
        const EffectConstant& effect = constant.effects[i];
        KitDSP* dsp = runtime.effectInstances[i].dsp;
        void* userData = nullptr;
        // Filters what the cast below relies on: negative effect types and DSPs without user data
        // are passed over, as are effects that got no DSP.
        if (effect.groupConstantIndex != groupIndex || effect.type < 0 || !dsp || dsp->GetUserData(&userData) != kKitOK || !userData)
            continue;
        // The mixer thread reads the flags while it runs the effect.
        KitSystem* system = nullptr;
        dsp->GetSystemObject(&system);
        std::lock_guard<std::recursive_mutex> lock(system->GraphLock());
        AudioEffectState& state = *static_cast<AudioEffectState*>(userData);
        // Changes the one bit and keeps the others: flags of 1 become 5 when muted and 1 again
        // afterwards.
        state.flags = muted ? state.flags | AudioMixerRuntimeDetail::kEffectStateMuted : state.flags & ~AudioMixerRuntimeDetail::kEffectStateMuted;
    }
}

void AudioMixerRuntime::SetSuspended(AudioMixerRuntime& runtime, bool suspend)
{
    KitChannelGroup* master = runtime.constant->numGroups != 0 ? runtime.groupChannelGroups[0] : nullptr;
    KitDSP* head = nullptr;
    // A non-null master also shows that there is a group 0, so headFaderStates[0] exists below.
    if (!master || master->GetDSPHead(&head) != kKitOK || !head)
        return;
    bool active = false;
    head->GetActive(&active);
    // A head that is switched off at this point is only switched on; its countdown is left as it
    // was.
    if (active && !suspend)
    {
        KitSystem* system = nullptr;
        int32_t sampleRate = AudioMixerRuntimeDetail::kDefaultSampleRate;
        if (head->GetSystemObject(&system) != kKitOK || !system ||
            system->GetSoftwareFormat(&sampleRate, nullptr, nullptr, nullptr, nullptr, nullptr) != kKitOK)
            sampleRate = AudioMixerRuntimeDetail::kDefaultSampleRate;
        // The countdown is in samples, so the sample rate itself is one second: 48000 at 48 kHz.
        // The store is atomic, like the other accesses to fader state here.
        runtime.headFaderStates[0].suspendCountdown.store(sampleRate, std::memory_order_relaxed);
    }
    head->SetActive(!suspend);
}

// Searches depth first and stops at the first playing channel, the group's own before those of its
// children. A null group plays nothing, and a failed query counts as finding nothing, so a kit
// error can yield false but not true.
bool AudioMixerRuntime::IsAnythingPlaying(KitChannelGroup* group)
{
    if (!group)
        return false;
    int32_t channels = 0;
    if (group->GetNumChannels(&channels) == kKitOK)
        for (int32_t i = 0; i < channels; ++i)
        {
            KitChannel* channel = nullptr;
            bool playing = false;
            if (group->GetChannel(i, &channel) == kKitOK && channel && channel->IsPlaying(&playing) == kKitOK && playing)
                return true;
        }
    int32_t children = 0;
    if (group->GetNumGroups(&children) == kKitOK)
        for (int32_t i = 0; i < children; ++i)
        {
            KitChannelGroup* child = nullptr;
            if (group->GetGroup(i, &child) == kKitOK && IsAnythingPlaying(child))
                return true;
        }
    return false;
}
} // namespace audio::mixer
