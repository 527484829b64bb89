/*
 * Converts a mixer constant to and from its serialized form. The constant keeps its arrays behind
 * self-relative pointers with separate counts; StoreConstant copies them into a
 * StoredMixerConstant of ordinary arrays, and the Transfer methods walk that field by field, with
 * the same code for each transfer kind. When the transfer reads, the old constant is released,
 * FindStoredConstantFault compares the array lengths, and BuildConstant makes a new constant from
 * the given allocator. The names and order of the fields in the Transfer methods make up the
 * stored layout, so a change there changes the data format.
 */
#include "Modules/Audio/Public/mixer/AudioMixerConstantTransfer.h"
#include <cstring>
#include "Modules/Audio/Public/mixer/AudioAllocator.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace audio::mixer
{
namespace
{
// The constant as plain arrays, each with its own count: the form the
// transfer kinds walk. Shared counts are checked when it becomes a constant.
struct StoredMixerGUID
{
    // Four 32-bit words, 16 bytes in all, which is the amount CopyOutGUIDs and CopyInGUIDs move
    // for each record.
    uint32_t data[4] = {0, 0, 0, 0};
    static const char* GetTypeString() { return "GUID"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

// Wraps the runtime's GroupConstant to give it a Transfer method. StoreConstant and BuildConstant
// copy the value whole, while a transfer covers just the fields named below, so a new field in
// GroupConstant is not stored until it is added here.
struct StoredMixerGroup
{
    GroupConstant value;
    static const char* GetTypeString() { return "GroupConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.parentConstantIndex, "parentConstantIndex");
        transfer.Transfer(value.volumeIndex, "volumeIndex");
        transfer.Transfer(value.pitchIndex, "pitchIndex");
        transfer.Transfer(value.sendIndex, "sendIndex");
        transfer.Transfer(value.mute, "mute");
        transfer.Transfer(value.solo, "solo");
        transfer.Transfer(value.bypassEffects, "bypassEffects");
        // Pads after the flags so that the next record starts aligned. Reading and writing both
        // run this function and so agree on the padding.
        transfer.Align();
    }
};

struct StoredMixerEffect
{
    // Its own parameter array stays empty (a self-relative offset of 0
    // survives the array's bytewise moves); the stored one is below.
    EffectConstant value;
    // The length of this array is the only parameter count that is stored; BuildConstant derives
    // numParameterIndices from it.
    dynamic_array<uint32_t> parameterIndices;
    static const char* GetTypeString() { return "EffectConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.type, "type");
        transfer.Transfer(value.groupConstantIndex, "groupConstantIndex");
        transfer.Transfer(value.sendTargetEffectIndex, "sendTargetEffectIndex");
        transfer.Transfer(value.wetMixLevelIndex, "wetMixLevelIndex");
        transfer.Transfer(value.prevEffectIndex, "prevEffectIndex");
        transfer.Transfer(value.bypass, "bypass");
        // Stands between the flag and the array, so that the array starts aligned. Moving it would
        // shift the stored data that follows.
        transfer.Align();
        transfer.Transfer(parameterIndices, "parameterIndices");
    }
};

// Each array is stored with its own length, whereas SnapshotConstant has one count for both
// transition arrays. A read can therefore yield transitionTypes and transitionIndices of unequal
// length, which FindStoredConstantFault rejects.
struct StoredMixerSnapshot
{
    uint32_t nameHash = 0;
    dynamic_array<float> values;
    dynamic_array<uint32_t> transitionTypes;
    dynamic_array<uint32_t> transitionIndices;
    static const char* GetTypeString() { return "SnapshotConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nameHash, "nameHash");
        transfer.Transfer(values, "values");
        transfer.Transfer(transitionTypes, "transitionTypes");
        transfer.Transfer(transitionIndices, "transitionIndices");
    }
};

} // namespace
} // namespace audio::mixer

// Their arrays hold no pointer into the records themselves.
template <>
struct IsTriviallyRelocatable<audio::mixer::StoredMixerEffect> : std::true_type
{
};
// Both specializations must come before StoredMixerConstant, whose dynamic_array members may
// already ask for the trait; specializing a template after its first implicit use is ill-formed.
// They belong to the trait's own namespace, which is why audio::mixer is closed and opened again
// around them.
template <>
struct IsTriviallyRelocatable<audio::mixer::StoredMixerSnapshot> : std::true_type
{
};

namespace audio::mixer
{
namespace
{
// numSideChainBuffers is stored as a bare number because no array here gives its value. The other
// counts of the constant are not stored and are regained from the array lengths.
struct StoredMixerConstant
{
    dynamic_array<StoredMixerGroup> groups;
    dynamic_array<StoredMixerGUID> groupGUIDs;
    dynamic_array<StoredMixerEffect> effects;
    dynamic_array<StoredMixerGUID> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    dynamic_array<StoredMixerSnapshot> snapshots;
    dynamic_array<StoredMixerGUID> snapshotGUIDs;
    dynamic_array<char> groupNameBuffer;
    dynamic_array<char> snapshotNameBuffer;
    dynamic_array<char> pluginEffectNameBuffer;
    dynamic_array<uint32_t> exposedParameterNames;
    dynamic_array<uint32_t> exposedParameterIndices;
    static const char* GetTypeString() { return "AudioMixerConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(groups, "groups");
        transfer.Transfer(groupGUIDs, "groupGUIDs");
        transfer.Transfer(effects, "effects");
        transfer.Transfer(effectGUIDs, "effectGUIDs");
        transfer.Transfer(numSideChainBuffers, "numSideChainBuffers");
        transfer.Transfer(snapshots, "snapshots");
        transfer.Transfer(snapshotGUIDs, "snapshotGUIDs");
        transfer.Transfer(groupNameBuffer, "groupNameBuffer");
        transfer.Transfer(snapshotNameBuffer, "snapshotNameBuffer");
        transfer.Transfer(pluginEffectNameBuffer, "pluginEffectNameBuffer");
        transfer.Transfer(exposedParameterNames, "exposedParameterNames");
        transfer.Transfer(exposedParameterIndices, "exposedParameterIndices");
    }
};

// Copies bytes without converting, so T and Stored must have the same representation; the
// assertion proves only the same size. The elements need no initial value as they are overwritten
// at once. A count of 0 skips the memcpy, since elements may then be null, which memcpy does not
// allow even for no bytes.
template <class T, class Stored>
void CopyOutRaw(dynamic_array<Stored>& out, const T* elements, uint32_t count)
{
    static_assert(sizeof(T) == sizeof(Stored));
    out.resize_uninitialized(count);
    if (count != 0)
        std::memcpy(out.data(), elements, sizeof(T) * count);
}

// Copies the data member of each record on its own, so it does not rely on GUID and
// StoredMixerGUID having the same size, as CopyOutRaw would.
void CopyOutGUIDs(dynamic_array<StoredMixerGUID>& out, const GUID* guids, uint32_t count)
{
    out.resize(count);
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(out[i].data, guids[i].data, sizeof(out[i].data));
}

// Gives stored its own copies of everything and leaves the constant as it was. The reading path
// depends on this, as it releases the constant while stored is still in use.
void StoreConstant(const AudioMixerConstant& constant, StoredMixerConstant& stored)
{
    stored.groups.resize(constant.numGroups);
    for (uint32_t i = 0; i < constant.numGroups; ++i)
        stored.groups[i].value = constant.groups[i];
    // The GUID arrays have no count of their own in the constant: numGroups, numEffects and
    // numSnapshots each cover the records and their GUIDs. What is written from here therefore
    // passes the length comparisons when it is read back.
    CopyOutGUIDs(stored.groupGUIDs, constant.groupGUIDs.Get(), constant.numGroups);
    stored.effects.resize(constant.numEffects);
    for (uint32_t i = 0; i < constant.numEffects; ++i)
    {
        const EffectConstant& effect = constant.effects[i];
        StoredMixerEffect& out = stored.effects[i];
        out.value = effect;
        // The assignment above took over the source's count and pointer, which must not stay. A
        // self-relative offset of 64 in a record at address 1000 means 1064, but after a bytewise
        // move to 2000 it would mean 2064.
        out.value.numParameterIndices = 0;
        out.value.parameterIndices.Set(nullptr);
        CopyOutRaw(out.parameterIndices, effect.parameterIndices.Get(), effect.numParameterIndices);
    }
    CopyOutGUIDs(stored.effectGUIDs, constant.effectGUIDs.Get(), constant.numEffects);
    stored.numSideChainBuffers = constant.numSideChainBuffers;
    stored.snapshots.resize(constant.numSnapshots);
    for (uint32_t i = 0; i < constant.numSnapshots; ++i)
    {
        const SnapshotConstant& snapshot = constant.snapshots[i];
        StoredMixerSnapshot& out = stored.snapshots[i];
        out.nameHash = snapshot.nameHash;
        CopyOutRaw(out.values, snapshot.values.Get(), snapshot.numValues);
        CopyOutRaw(out.transitionTypes, snapshot.transitionTypes.Get(), snapshot.numTransitions);
        CopyOutRaw(out.transitionIndices, snapshot.transitionIndices.Get(), snapshot.numTransitions);
    }
    CopyOutGUIDs(stored.snapshotGUIDs, constant.snapshotGUIDs.Get(), constant.numSnapshots);
    // The name buffers are copied by size and not as strings, so zero bytes inside them are kept.
    CopyOutRaw(stored.groupNameBuffer, constant.groupNameBuffer.Get(), constant.groupNameBufferSize);
    CopyOutRaw(stored.snapshotNameBuffer, constant.snapshotNameBuffer.Get(), constant.snapshotNameBufferSize);
    CopyOutRaw(stored.pluginEffectNameBuffer, constant.pluginEffectNameBuffer.Get(), constant.pluginEffectNameBufferSize);
    CopyOutRaw(stored.exposedParameterNames, constant.exposedParameterNames.Get(), constant.numExposedParameters);
    CopyOutRaw(stored.exposedParameterIndices, constant.exposedParameterIndices.Get(), constant.numExposedParameters);
}

// The rule a stored constant breaks, or null when it can be held.
const char* FindStoredConstantFault(const StoredMixerConstant& stored)
{
    // BuildConstant takes one count for each pair of arrays. With 3 groups and 2 GUIDs it would
    // set numGroups to 3, and a reader of the third GUID would run past the array. Ranges of
    // indices are not tested here; that is the work of FindMixerConstantFault.
    if (stored.groups.size() != stored.groupGUIDs.size())
        return "groups and groupGUIDs differ in count";
    if (stored.effects.size() != stored.effectGUIDs.size())
        return "effects and effectGUIDs differ in count";
    if (stored.snapshots.size() != stored.snapshotGUIDs.size())
        return "snapshots and snapshotGUIDs differ in count";
    if (stored.exposedParameterNames.size() != stored.exposedParameterIndices.size())
        return "exposedParameterNames and exposedParameterIndices differ in count";
    for (const StoredMixerSnapshot& snapshot : stored.snapshots)
        if (snapshot.transitionTypes.size() != snapshot.transitionIndices.size())
            return "a snapshot's transitionTypes and transitionIndices differ in count";
    // The same rule as in FindEffectFault, applied here so that such an effect does not get into a
    // constant at all.
    for (const StoredMixerEffect& effect : stored.effects)
        if (effect.value.type == 0)
            return "an effect has type 0";
    return nullptr;
}

// The reverse of CopyOutRaw. T follows from the allocate function passed in, so AllocateFloats
// yields floats and AllocateWords 32-bit words. When allocate returns null, nothing is copied and
// the null is handed on.
template <class T, class Stored>
T* CopyInRaw(memory::Allocator& allocator, const dynamic_array<Stored>& in, T* (*allocate)(memory::Allocator&, uint32_t))
{
    static_assert(sizeof(T) == sizeof(Stored));
    T* elements = allocate(allocator, static_cast<uint32_t>(in.size()));
    if (elements)
        std::memcpy(elements, in.data(), sizeof(T) * in.size());
    return elements;
}

// The reverse of CopyOutGUIDs. The new array comes from the allocator and is taken over by the
// constant in which the caller sets it.
GUID* CopyInGUIDs(memory::Allocator& allocator, const dynamic_array<StoredMixerGUID>& in)
{
    GUID* guids = AllocateGUIDs(allocator, static_cast<uint32_t>(in.size()));
    for (size_t i = 0; i < in.size(); ++i)
        std::memcpy(guids[i].data, in[i].data, sizeof(guids[i].data));
    return guids;
}

// Narrows an array size to the 32-bit count the constant uses; the value is kept for sizes below
// 2^32.
uint32_t CountOf(size_t size) { return static_cast<uint32_t>(size); }

// The counts checked equal, a new constant holding the stored arrays.
AudioMixerConstant* BuildConstant(const StoredMixerConstant& stored, memory::Allocator& allocator)
{
    // Each array is filled before it is set, and each pointer is set in the place where it will
    // stay, because its offset counts from its own address. The result belongs to the caller, who
    // releases it with the same allocator.
    AudioMixerConstant* constant = CreateAudioMixerConstant(allocator);
    constant->numGroups = CountOf(stored.groups.size());
    GroupConstant* groups = AllocateGroupConstants(allocator, constant->numGroups);
    for (uint32_t i = 0; i < constant->numGroups; ++i)
        groups[i] = stored.groups[i].value;
    constant->groups.Set(groups);
    constant->groupGUIDs.Set(CopyInGUIDs(allocator, stored.groupGUIDs));
    constant->numEffects = CountOf(stored.effects.size());
    EffectConstant* effects = AllocateEffectConstants(allocator, constant->numEffects);
    for (uint32_t i = 0; i < constant->numEffects; ++i)
    {
        const StoredMixerEffect& in = stored.effects[i];
        EffectConstant& effect = effects[i];
        // Copies the whole record first, since this also writes the stored record's empty count
        // and pointer. The two lines after it then put in the real array; in the other order the
        // array would be lost.
        effect = in.value;
        effect.numParameterIndices = CountOf(in.parameterIndices.size());
        effect.parameterIndices.Set(CopyInRaw(allocator, in.parameterIndices, AllocateWords));
    }
    constant->effects.Set(effects);
    constant->effectGUIDs.Set(CopyInGUIDs(allocator, stored.effectGUIDs));
    constant->numSideChainBuffers = stored.numSideChainBuffers;
    constant->numSnapshots = CountOf(stored.snapshots.size());
    SnapshotConstant* snapshots = AllocateSnapshotConstants(allocator, constant->numSnapshots);
    for (uint32_t i = 0; i < constant->numSnapshots; ++i)
    {
        const StoredMixerSnapshot& in = stored.snapshots[i];
        SnapshotConstant& snapshot = snapshots[i];
        snapshot.nameHash = in.nameHash;
        snapshot.numValues = CountOf(in.values.size());
        snapshot.values.Set(CopyInRaw(allocator, in.values, AllocateFloats));
        // One count serves both transition arrays, whose equal length FindStoredConstantFault has
        // established.
        snapshot.numTransitions = CountOf(in.transitionIndices.size());
        snapshot.transitionTypes.Set(CopyInRaw(allocator, in.transitionTypes, AllocateWords));
        snapshot.transitionIndices.Set(CopyInRaw(allocator, in.transitionIndices, AllocateWords));
    }
    constant->snapshots.Set(snapshots);
    constant->snapshotGUIDs.Set(CopyInGUIDs(allocator, stored.snapshotGUIDs));
    constant->groupNameBufferSize = CountOf(stored.groupNameBuffer.size());
    constant->groupNameBuffer.Set(CopyInRaw(allocator, stored.groupNameBuffer, AllocateChars));
    constant->snapshotNameBufferSize = CountOf(stored.snapshotNameBuffer.size());
    constant->snapshotNameBuffer.Set(CopyInRaw(allocator, stored.snapshotNameBuffer, AllocateChars));
    constant->pluginEffectNameBufferSize = CountOf(stored.pluginEffectNameBuffer.size());
    constant->pluginEffectNameBuffer.Set(CopyInRaw(allocator, stored.pluginEffectNameBuffer, AllocateChars));
    // Covers the names as well as the indices, again by the equal lengths tested earlier.
    constant->numExposedParameters = CountOf(stored.exposedParameterIndices.size());
    constant->exposedParameterNames.Set(CopyInRaw(allocator, stored.exposedParameterNames, AllocateWords));
    constant->exposedParameterIndices.Set(CopyInRaw(allocator, stored.exposedParameterIndices, AllocateWords));
    return constant;
}

void LogRejectedConstant(const char* fault)
{
    const core::string message = Format("AudioMixer constant rejected: %s", fault);
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, __FILE__, __LINE__));
}
} // namespace

// Takes the pointer by reference because a read replaces the object. Afterwards, pointers the
// caller took earlier to the old constant or into its arrays are no longer valid, and constant
// itself may be null.
template <class TransferFunction>
void TransferAudioMixerConstant(TransferFunction& transfer, AudioMixerConstant*& constant, memory::Allocator& allocator, const char* name)
{
    if (!constant)
        constant = CreateAudioMixerConstant(allocator);
    // Done for reading too: the transfer then starts from the present values, so a field that it
    // leaves alone keeps its content.
    StoredMixerConstant stored;
    StoreConstant(*constant, stored);
    transfer.Transfer(stored, name);
    // Decided at compile time, so the kinds that do not read contain no release or rebuild. For
    // them the constant stays as it is, apart from the empty one made above.
    if constexpr (!TransferFunction::IsReading())
        return;
    else
    {
        // The old arrays go before the new ones are held.
        ReleaseAudioMixerConstant(constant, allocator);
        // Cleared before the check, so that the early return leaves the caller with null and not
        // with a pointer to released memory.
        constant = nullptr;
        if (const char* fault = FindStoredConstantFault(stored))
        {
            LogRejectedConstant(fault);
            return;
        }
        constant = BuildConstant(stored, allocator);
    }
}

// The template's body is in this source file, so other files can link only to the kinds
// instantiated here. A further transfer kind needs its own line.
template void TransferAudioMixerConstant(BinaryWriteTransfer&, AudioMixerConstant*&, memory::Allocator&, const char*);
template void TransferAudioMixerConstant(BinaryReadTransfer&, AudioMixerConstant*&, memory::Allocator&, const char*);
template void TransferAudioMixerConstant(TypeTreeBuildTransfer&, AudioMixerConstant*&, memory::Allocator&, const char*);
template void TransferAudioMixerConstant(SafeBinaryRead&, AudioMixerConstant*&, memory::Allocator&, const char*);
} // namespace audio::mixer
