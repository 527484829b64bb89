#pragma once
// The precompiled data of an audio mixer: its group tree, effects, snapshots
// (one value per mixer parameter), GUIDs, names and exposed parameters. It
// lives as one relocatable structure: every array is a count and an offset
// relative to the offset field itself, and every block comes from the
// owning mixer's allocator. Arrays of equal length share one count.
#include <cstddef>
#include <cstdint>
#include "Runtime/Utilities/GUID.h"

class RuntimeBaseAllocator;
namespace audio::memory
{
using Allocator = RuntimeBaseAllocator;
}

namespace audio::mixer
{
constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

enum MixerEffectType : int32_t
{
    kMixerEffectDuckVolume = -5,
    kMixerEffectReceive = -4,
    kMixerEffectSend = -3,
    kMixerEffectEmbeddedFader = -2,
    kMixerEffectPluginBase = 1000
};

// Points at an array through a self-relative offset (0: no elements); a copy
// re-bases itself so that it reaches the same elements.
template <class T>
class RelativeArray
{
public:
    RelativeArray() = default;
    RelativeArray(const RelativeArray& other) { Set(other.Get()); }
    RelativeArray& operator=(const RelativeArray& other)
    {
        Set(other.Get());
        return *this;
    }
    T* Get() const
    {
        if (m_Offset == 0)
            return nullptr;
        return reinterpret_cast<T*>(reinterpret_cast<intptr_t>(&m_Offset) + static_cast<intptr_t>(m_Offset));
    }
    void Set(T* elements)
    {
        m_Offset = elements ? static_cast<int64_t>(reinterpret_cast<intptr_t>(elements) - reinterpret_cast<intptr_t>(&m_Offset)) : 0;
    }
    T& operator[](size_t index) const { return Get()[index]; }

private:
    int64_t m_Offset = 0;
};

struct GroupConstant
{
    int32_t parentConstantIndex = -1;
    uint32_t volumeIndex = 0;
    uint32_t pitchIndex = 0;
    uint32_t sendIndex = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
};

struct EffectConstant
{
    int32_t type = -1;
    uint32_t groupConstantIndex = kNoIndex;
    uint32_t sendTargetEffectIndex = kNoIndex;
    uint32_t wetMixLevelIndex = kNoIndex;
    uint32_t prevEffectIndex = kNoIndex;
    bool bypass = false;
    uint32_t numParameterIndices = 0;
    RelativeArray<uint32_t> parameterIndices;
};

struct SnapshotConstant
{
    uint32_t nameHash = 0;
    uint32_t numValues = 0;
    RelativeArray<float> values;
    uint32_t numTransitions = 0;
    RelativeArray<uint32_t> transitionTypes;
    RelativeArray<uint32_t> transitionIndices;
};

struct AudioMixerConstant
{
    uint32_t numGroups = 0;
    RelativeArray<GroupConstant> groups;
    RelativeArray<GUID> groupGUIDs;
    uint32_t numEffects = 0;
    RelativeArray<EffectConstant> effects;
    RelativeArray<GUID> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    uint32_t numSnapshots = 0;
    RelativeArray<SnapshotConstant> snapshots;
    RelativeArray<GUID> snapshotGUIDs;
    uint32_t groupNameBufferSize = 0;
    RelativeArray<char> groupNameBuffer;
    uint32_t snapshotNameBufferSize = 0;
    RelativeArray<char> snapshotNameBuffer;
    uint32_t pluginEffectNameBufferSize = 0;
    RelativeArray<char> pluginEffectNameBuffer;
    uint32_t numExposedParameters = 0;
    RelativeArray<uint32_t> exposedParameterNames;
    RelativeArray<uint32_t> exposedParameterIndices;
};

// An empty constant (every count and offset 0) from the allocator.
AudioMixerConstant* CreateAudioMixerConstant(memory::Allocator& allocator);
// Frees every array of the constant, then the constant; null is ignored.
void ReleaseAudioMixerConstant(AudioMixerConstant* constant, memory::Allocator& allocator);

// Default-initialised elements from the allocator with the alignment their
// stored form asks for; null for a count of 0.
GroupConstant* AllocateGroupConstants(memory::Allocator& allocator, uint32_t count);
EffectConstant* AllocateEffectConstants(memory::Allocator& allocator, uint32_t count);
SnapshotConstant* AllocateSnapshotConstants(memory::Allocator& allocator, uint32_t count);
GUID* AllocateGUIDs(memory::Allocator& allocator, uint32_t count);
uint32_t* AllocateWords(memory::Allocator& allocator, uint32_t count);
float* AllocateFloats(memory::Allocator& allocator, uint32_t count);
char* AllocateChars(memory::Allocator& allocator, uint32_t count);

// The CRC-32 of a name's bytes, as the constant stores names.
uint32_t MixerNameHash(const char* name);

// First matches, -1 when absent; names compare by hash, so case matters.
int32_t FindSnapshotIndex(const AudioMixerConstant& constant, const char* name);
int32_t FindExposedParameterIndex(const AudioMixerConstant& constant, const char* name);
int32_t FindGroupIndex(const AudioMixerConstant& constant, const GUID& guid);

// The index-th NUL-terminated name of a name buffer; null past its end or
// when the name runs off the buffer.
const char* FindNameInBuffer(const char* buffer, uint32_t size, uint32_t index);
} // namespace audio::mixer
