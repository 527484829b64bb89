/*
 * Turns a mixer description into an AudioMixerConstant whose arrays come from the caller's
 * allocator. Groups, effects, snapshots and exposed parameters are written in turn, each as a
 * count with arrays of that length. Facts about one item are spread over parallel arrays, so a
 * group's constant, GUID and name share one index, and the order of the description must be kept
 * throughout. Names are packed into character buffers, while snapshots and exposed parameters also
 * get name hashes.
 */
#include "tools/ContentBuilder/MixerConstantWriter.h"
#include <algorithm>
#include <cstring>

namespace MixerConstantWriterDetail
{
using namespace audio::mixer;

// The allocate function must match the element type. If it gives null, nothing is copied and the
// null is passed on. The result does not carry its length, so callers store the count themselves.
template <class T>
T* CopyOf(audio::memory::Allocator& allocator, const std::vector<T>& values, T* (*allocate)(audio::memory::Allocator&, uint32_t))
{
    T* elements = allocate(allocator, static_cast<uint32_t>(values.size()));
    if (elements)
        std::copy(values.begin(), values.end(), elements);
    return elements;
}

// The names back to back, each with its NUL.
std::vector<char> NameBuffer(const std::vector<std::string>& names)
{
    std::vector<char> buffer;
    for (const std::string& name : names)
    {
        buffer.insert(buffer.end(), name.begin(), name.end());
        buffer.push_back('\0');
    }
    return buffer;
}

void SetNames(audio::memory::Allocator& allocator, const std::vector<std::string>& names, uint32_t& size, RelativeArray<char>& buffer)
{
    const std::vector<char> bytes = NameBuffer(names);
    // The size is in bytes and includes the terminators: the names "A" and "BC" give 5, not 2 or
    // 3.
    size = static_cast<uint32_t>(bytes.size());
    buffer.Set(CopyOf(allocator, bytes, &AllocateChars));
}
} // namespace MixerConstantWriterDetail

audio::mixer::AudioMixerConstant* WriteMixerConstant(const MixerConstantDescription& description, audio::memory::Allocator& allocator)
{
    using namespace MixerConstantWriterDetail;
    AudioMixerConstant* constant = CreateAudioMixerConstant(allocator);

    constant->numGroups = static_cast<uint32_t>(description.groups.size());
    GroupConstant* groups = AllocateGroupConstants(allocator, constant->numGroups);
    GUID* groupGUIDs = AllocateGUIDs(allocator, constant->numGroups);
    std::vector<std::string> groupNames;
    for (uint32_t i = 0; i < constant->numGroups; ++i)
    {
        const MixerGroupDescription& in = description.groups[i];
        // The values are matched by position, so their order has to follow the order of
        // GroupConstant's fields.
        groups[i] = {in.parent, in.volumeIndex, in.pitchIndex, in.sendIndex, in.mute, in.solo, in.bypassEffects};
        groupGUIDs[i] = in.guid;
        groupNames.push_back(in.name);
    }
    constant->groups.Set(groups);
    constant->groupGUIDs.Set(groupGUIDs);
    SetNames(allocator, groupNames, constant->groupNameBufferSize, constant->groupNameBuffer);

    constant->numEffects = static_cast<uint32_t>(description.effects.size());
    EffectConstant* effects = AllocateEffectConstants(allocator, constant->numEffects);
    GUID* effectGUIDs = AllocateGUIDs(allocator, constant->numEffects);
    // Counts the duck volume and receive effects, in case the description gives no number of side
    // chain buffers.
    uint32_t readers = 0;
    for (uint32_t i = 0; i < constant->numEffects; ++i)
    {
        const MixerEffectDescription& in = description.effects[i];
        EffectConstant& effect = effects[i];
        effect.type = in.type;
        effect.groupConstantIndex = in.group;
        effect.sendTargetEffectIndex = in.sendTarget;
        effect.wetMixLevelIndex = in.wetIndex;
        effect.bypass = in.bypass;
        // Looks backwards for the nearest earlier effect of the same group. With groups 0, 1, 0
        // the third effect gets 0 as its previous one. The first effect of a group finds none and
        // keeps the value it was allocated with. Testing before the decrement keeps the unsigned
        // counter from wrapping when i is 0.
        for (uint32_t previous = i; previous-- > 0;)
            if (description.effects[previous].group == in.group)
            {
                effect.prevEffectIndex = previous;
                break;
            }
        effect.numParameterIndices = static_cast<uint32_t>(in.parameterIndices.size());
        effect.parameterIndices.Set(CopyOf(allocator, in.parameterIndices, &AllocateWords));
        effectGUIDs[i] = in.guid;
        readers += in.type == kMixerEffectDuckVolume || in.type == kMixerEffectReceive ? 1 : 0;
    }
    constant->effects.Set(effects);
    constant->effectGUIDs.Set(effectGUIDs);
    // Zero or more is taken as given; a negative number asks for the count made above, so -1 with
    // one duck volume and two receives gives 3.
    constant->numSideChainBuffers = description.sideChainBuffers >= 0 ? static_cast<uint32_t>(description.sideChainBuffers) : readers;

    constant->numSnapshots = static_cast<uint32_t>(description.snapshots.size());
    SnapshotConstant* snapshots = AllocateSnapshotConstants(allocator, constant->numSnapshots);
    GUID* snapshotGUIDs = AllocateGUIDs(allocator, constant->numSnapshots);
    std::vector<std::string> snapshotNames;
    for (uint32_t i = 0; i < constant->numSnapshots; ++i)
    {
        const MixerSnapshotDescription& in = description.snapshots[i];
        SnapshotConstant& snapshot = snapshots[i];
        snapshot.nameHash = MixerNameHash(in.name.c_str());
        snapshot.numValues = static_cast<uint32_t>(in.values.size());
        snapshot.values.Set(CopyOf(allocator, in.values, &AllocateFloats));
        // The index and type pairs are split into two arrays in the same order, so entry k of both
        // describes one transition and numTransitions fits both.
        std::vector<uint32_t> types, indices;
        for (const auto& [index, type] : in.transitions)
        {
            indices.push_back(index);
            types.push_back(type);
        }
        snapshot.numTransitions = static_cast<uint32_t>(in.transitions.size());
        snapshot.transitionTypes.Set(CopyOf(allocator, types, &AllocateWords));
        snapshot.transitionIndices.Set(CopyOf(allocator, indices, &AllocateWords));
        snapshotGUIDs[i] = in.guid;
        snapshotNames.push_back(in.name);
    }
    constant->snapshots.Set(snapshots);
    constant->snapshotGUIDs.Set(snapshotGUIDs);
    SetNames(allocator, snapshotNames, constant->snapshotNameBufferSize, constant->snapshotNameBuffer);
    // Plugin names have no separate count; the buffer's size in bytes marks where they end.
    SetNames(allocator, description.plugins, constant->pluginEffectNameBufferSize, constant->pluginEffectNameBuffer);

    constant->numExposedParameters = static_cast<uint32_t>(description.exposed.size());
    // Entry k of both lists belongs to one exposed parameter. The name is stored as its hash
    // alone, so a lookup has to hash with MixerNameHash too.
    std::vector<uint32_t> names, indices;
    for (const MixerExposedDescription& exposed : description.exposed)
    {
        names.push_back(MixerNameHash(exposed.name.c_str()));
        indices.push_back(exposed.parameterIndex);
    }
    constant->exposedParameterNames.Set(CopyOf(allocator, names, &AllocateWords));
    constant->exposedParameterIndices.Set(CopyOf(allocator, indices, &AllocateWords));
    return constant;
}
