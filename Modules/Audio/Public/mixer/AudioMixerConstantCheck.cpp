/*
 * Tests an AudioMixerConstant against the rules that let a runtime use its indices unchecked.
 * FindMixerConstantFault goes from the counts to the group tree, then to the effects, the
 * snapshots and the exposed parameters, and stops at the first broken rule; CheckMixerConstant
 * turns that result into a bool and a log entry. The order matters, since later steps read
 * elements whose existence an earlier step has proved. A fault is a string literal wording the
 * rule as it should hold, so nobody frees it.
 */
#include "Modules/Audio/Public/mixer/AudioMixerConstantCheck.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace audio::mixer
{
namespace
{
// kNoIndex passes because an effect may have no send target or no previous effect. With 3 effects,
// 0 to 2 and kNoIndex pass and 3 fails.
bool IsEffectLinkInRange(uint32_t index, uint32_t effectCount)
{
    return index == kNoIndex || index < effectCount;
}

// Every group reaches the root by its parents, without a loop. Each group is
// walked once: a walk stops at a group already known to reach the root.
bool GroupTreeReachesRoot(const AudioMixerConstant& constant)
{
    // kOnPath marks only the groups of the walk in progress. A walk that succeeds turns them all
    // into kReachesRoot, so meeting kOnPath means that the walk has come back to itself.
    enum : uint8_t
    {
        kUnknown,
        kOnPath,
        kReachesRoot
    };
    dynamic_array<uint8_t> state(constant.numGroups, kUnknown, kMemTempAlloc);
    dynamic_array<uint32_t> path(kMemTempAlloc);
    // Needs at least one group, which FindMixerConstantFault tests first. The root is settled
    // beforehand, so walks end there and its parent of -1 is never followed.
    state[0] = kReachesRoot;
    for (uint32_t i = 1; i < constant.numGroups; ++i)
    {
        path.clear();
        uint32_t group = i;
        while (state[group] == kUnknown)
        {
            state[group] = kOnPath;
            path.push_back(group);
            const int32_t parent = constant.groups[group].parentConstantIndex;
            // The sign is tested before the cast. Only group 0 may have -1, so another group
            // without a parent fails here.
            if (parent < 0 || static_cast<uint32_t>(parent) >= constant.numGroups)
                return false;
            group = static_cast<uint32_t>(parent);
        }
        // If 1 has parent 2 and 2 has parent 1, the walk from 1 marks both and arrives at 1 again.
        if (state[group] == kOnPath)
            return false;
        // With parents -1, 0, 1 the walk from 1 settles group 1, and the walk from 2 then stops at
        // 1.
        for (uint32_t walked : path)
            state[walked] = kReachesRoot;
    }
    return true;
}

const char* FindEffectFault(const AudioMixerConstant& constant, uint32_t parameterCount)
{
    uint32_t sideChainReaders = 0;
    for (uint32_t i = 0; i < constant.numEffects; ++i)
    {
        const EffectConstant& effect = constant.effects[i];
        if (effect.type == 0)
            return "no effect has type 0";
        if (effect.groupConstantIndex >= constant.numGroups)
            return "every effect's group index lies below the group count";
        if (!IsEffectLinkInRange(effect.sendTargetEffectIndex, constant.numEffects) || !IsEffectLinkInRange(effect.prevEffectIndex, constant.numEffects))
            return "every send target and previous effect index is none or below the effect count";
        if (effect.wetMixLevelIndex != kNoIndex && effect.wetMixLevelIndex >= parameterCount)
            return "every parameter index lies below the parameter count";
        for (uint32_t k = 0; k < effect.numParameterIndices; ++k)
            if (effect.parameterIndices[k] >= parameterCount)
                return "every parameter index lies below the parameter count";
        // Each of these effects counts as one reader, so a duck volume and a receive together need
        // at least 2 side-chain buffers.
        if (effect.type == kMixerEffectDuckVolume || effect.type == kMixerEffectReceive)
            ++sideChainReaders;
    }
    if (sideChainReaders > constant.numSideChainBuffers)
        return "the effects that read a side-chain buffer are no more than the side-chain buffers";
    return nullptr;
}
} // namespace

const char* FindMixerConstantFault(const AudioMixerConstant& constant)
{
    if (constant.numGroups == 0)
        return "a mixer has at least one group";
    if (constant.numSnapshots == 0)
        return "a mixer has at least one snapshot";
    // Snapshot 0 sets the parameter count for the whole constant, and the loop over the snapshots
    // holds the others to it. Without that, an index valid for the first snapshot could run past
    // the values of a shorter one.
    const uint32_t parameterCount = constant.snapshots[0].numValues;
    if (constant.groups[0].parentConstantIndex != -1)
        return "group 0 is the root";
    if (!GroupTreeReachesRoot(constant))
        return "every group's parent index lies below the group count and leads to the root";
    // No exception is made for kNoIndex here, unlike an effect's wet mix level: each group needs a
    // volume and a pitch parameter.
    for (uint32_t i = 0; i < constant.numGroups; ++i)
        if (constant.groups[i].volumeIndex >= parameterCount || constant.groups[i].pitchIndex >= parameterCount)
            return "every parameter index lies below the parameter count";
    if (const char* fault = FindEffectFault(constant, parameterCount))
        return fault;
    for (uint32_t i = 0; i < constant.numSnapshots; ++i)
    {
        const SnapshotConstant& snapshot = constant.snapshots[i];
        if (snapshot.numValues != parameterCount)
            return "every snapshot has one value per parameter";
        for (uint32_t k = 0; k < snapshot.numTransitions; ++k)
            if (snapshot.transitionIndices[k] >= parameterCount)
                return "every parameter index lies below the parameter count";
    }
    for (uint32_t i = 0; i < constant.numExposedParameters; ++i)
        if (constant.exposedParameterIndices[i] >= parameterCount)
            return "every parameter index lies below the parameter count";
    return nullptr;
}

bool CheckMixerConstant(const AudioMixerConstant& constant)
{
    const char* fault = FindMixerConstantFault(constant);
    if (!fault)
        return true;
    const core::string message = Format("AudioMixer constant breaks a rule of the runtime: %s", fault);
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, __FILE__, __LINE__));
    return false;
}
} // namespace audio::mixer
