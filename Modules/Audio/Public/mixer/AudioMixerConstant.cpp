/*
 * Allocates, frees and searches the precompiled mixer data. Blocks are built through one typed
 * helper and linked into the constant by self-relative offsets, so release has to walk from the
 * inner arrays outward to the constant itself. Lookups scan linearly by name hash or GUID and
 * return a position that is valid across the parallel arrays sharing that count.
 */
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"
#include <cstring>
#include <new>
#include "Modules/Audio/Public/mixer/AudioAllocator.h"
#include "Runtime/Utilities/Crc32.h"

namespace audio::mixer
{
namespace
{
// Value-initialisation sets words, floats and chars to 0 and gives structures their member
// defaults, such as a parent index of -1. The caller stores the matching count itself.
template <class T>
T* AllocateConstantElements(memory::Allocator& allocator, uint32_t count, size_t alignment)
{
    if (count == 0)
        return nullptr;
    T* elements = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignment));
    for (uint32_t i = 0; i < count; ++i)
        new (elements + i) T();
    return elements;
}

// No destructors run, so element types must not own anything beyond arrays freed separately.
// Clearing the offset makes a second call on the same array harmless.
template <class T>
void FreeConstantArray(memory::Allocator& allocator, RelativeArray<T>& array)
{
    if (T* elements = array.Get())
        allocator.Deallocate(elements);
    array.Set(nullptr);
}
} // namespace

AudioMixerConstant* CreateAudioMixerConstant(memory::Allocator& allocator)
{
    // Alignment 8 suits the 64-bit offsets inside the structure.
    return AllocateConstantElements<AudioMixerConstant>(allocator, 1, 8);
}

// Types that contain a RelativeArray use alignment 8 for its 64-bit offset; those made of 32-bit
// fields use 4.
GroupConstant* AllocateGroupConstants(memory::Allocator& allocator, uint32_t count) { return AllocateConstantElements<GroupConstant>(allocator, count, 4); }
EffectConstant* AllocateEffectConstants(memory::Allocator& allocator, uint32_t count) { return AllocateConstantElements<EffectConstant>(allocator, count, 8); }
SnapshotConstant* AllocateSnapshotConstants(memory::Allocator& allocator, uint32_t count) { return AllocateConstantElements<SnapshotConstant>(allocator, count, 8); }
GUID* AllocateGUIDs(memory::Allocator& allocator, uint32_t count) { return AllocateConstantElements<GUID>(allocator, count, 4); }
uint32_t* AllocateWords(memory::Allocator& allocator, uint32_t count) { return AllocateConstantElements<uint32_t>(allocator, count, 4); }
float* AllocateFloats(memory::Allocator& allocator, uint32_t count) { return AllocateConstantElements<float>(allocator, count, 4); }
char* AllocateChars(memory::Allocator& allocator, uint32_t count) { return AllocateConstantElements<char>(allocator, count, 1); }

// Parameter, value and transition arrays are reachable only through their effect or snapshot, so
// they go before the arrays that hold them. The counts bound these loops and must not exceed the
// elements allocated. Each block must come from the allocator passed here.
void ReleaseAudioMixerConstant(AudioMixerConstant* constant, memory::Allocator& allocator)
{
    if (!constant)
        return;
    if (EffectConstant* effects = constant->effects.Get())
        for (uint32_t i = 0; i < constant->numEffects; ++i)
            FreeConstantArray(allocator, effects[i].parameterIndices);
    if (SnapshotConstant* snapshots = constant->snapshots.Get())
        for (uint32_t i = 0; i < constant->numSnapshots; ++i)
        {
            FreeConstantArray(allocator, snapshots[i].values);
            FreeConstantArray(allocator, snapshots[i].transitionTypes);
            FreeConstantArray(allocator, snapshots[i].transitionIndices);
        }
    FreeConstantArray(allocator, constant->groups);
    FreeConstantArray(allocator, constant->groupGUIDs);
    FreeConstantArray(allocator, constant->effects);
    FreeConstantArray(allocator, constant->effectGUIDs);
    FreeConstantArray(allocator, constant->snapshots);
    FreeConstantArray(allocator, constant->snapshotGUIDs);
    FreeConstantArray(allocator, constant->groupNameBuffer);
    FreeConstantArray(allocator, constant->snapshotNameBuffer);
    FreeConstantArray(allocator, constant->pluginEffectNameBuffer);
    FreeConstantArray(allocator, constant->exposedParameterNames);
    FreeConstantArray(allocator, constant->exposedParameterIndices);
    allocator.Deallocate(constant);
}

// The terminating NUL is not hashed, and the name must not be null because strlen reads it.
uint32_t MixerNameHash(const char* name)
{
    uint32_t state = Crc32Init();
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(name);
    Crc32Update(state, bytes, bytes + std::strlen(name));
    return Crc32Finish(state);
}

// Only hashes are compared, so two names with the same CRC-32 cannot be told apart and the lower
// index wins.
int32_t FindSnapshotIndex(const AudioMixerConstant& constant, const char* name)
{
    const uint32_t hash = MixerNameHash(name);
    for (uint32_t i = 0; i < constant.numSnapshots; ++i)
        if (constant.snapshots[i].nameHash == hash)
            return static_cast<int32_t>(i);
    return -1;
}

// Returns the position in the exposed arrays, which is also the index AudioMixer passes on when it
// sets or clears a value.
int32_t FindExposedParameterIndex(const AudioMixerConstant& constant, const char* name)
{
    const uint32_t hash = MixerNameHash(name);
    for (uint32_t i = 0; i < constant.numExposedParameters; ++i)
        if (constant.exposedParameterNames[i] == hash)
            return static_cast<int32_t>(i);
    return -1;
}

// groupGUIDs runs parallel to groups, so the result indexes both.
int32_t FindGroupIndex(const AudioMixerConstant& constant, const GUID& guid)
{
    for (uint32_t i = 0; i < constant.numGroups; ++i)
        if (constant.groupGUIDs[i] == guid)
            return static_cast<int32_t>(i);
    return -1;
}

// Each NUL ends one name, and the next starts right after it. In a 5-byte buffer holding A, NUL,
// B, C, NUL, index 1 skips the NUL at position 1, sets start to 2 and returns the name BC at
// position 4; index 2 gives null. Two NULs in a row count as an empty name.
const char* FindNameInBuffer(const char* buffer, uint32_t size, uint32_t index)
{
    uint32_t start = 0;
    for (uint32_t position = 0; position < size; ++position)
    {
        if (buffer[position] != '\0')
            continue;
        // Tested before the decrement, so the unsigned index cannot wrap below 0.
        if (index == 0)
            return buffer + start;
        --index;
        start = position + 1;
    }
    return nullptr;
}
} // namespace audio::mixer
