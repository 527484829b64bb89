/*
 * Presents native plug-in effects to the kit as mixer units. An AudioEffectInternal holds a
 * counted description with both the kit's form and a copy of the plug-in's definition, and each
 * unit made from it adds a reference, so a unit can outlive its registry entry. The kit's
 * callbacks find their AudioEffectState in the unit's user data and forward to the matching
 * plug-in function. GetRegisteredEffects asks the registered listers anew on each call and brings
 * the audio manager's list in line with them.
 */
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include <algorithm>
#include <cstring>
#include <new>
#include "Modules/Audio/Public/AudioHostState.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Allocator/MemoryManager.h"

struct AudioEffectDescription
{
    KitDSPDescription kit;
    AudioEffectDefinition definition;
    // One reference belongs to the AudioEffectInternal and one to each unit's state; DropReference
    // frees the block at zero.
    int32_t referenceCount;
};

namespace AudioEffectBridge
{
const char* const kSourceFile = "Modules/Audio/Public/AudioEffectInternal";
// GetRegisteredEffects hands out a pointer into the list. With this room reserved, adding entries
// does not move the storage until there are more than 1024.
constexpr size_t kRegistryReserve = 1024;
const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// No constructor runs, so T must be usable with all its bytes zero. A count of 0 gives null.
template <class T>
T* AllocateZeroed(size_t count)
{
    if (count == 0)
        return nullptr;
    void* memory = AllocateMemory(sizeof(T) * count, alignof(T), kMemAudio, 0, kSourceFile, __LINE__);
    if (memory)
        std::memset(memory, 0, sizeof(T) * count);
    return static_cast<T*>(memory);
}

// At most size - 1 characters, always terminated.
void CopyBounded(char* to, const char* from, size_t size)
{
    // With a size of 4, "Reverb" becomes "Rev" and a terminator. The rest of the field is zeroed
    // too.
    size_t length = 0;
    while (length + 1 < size && from[length] != '\0')
        ++length;
    std::memcpy(to, from, length);
    std::memset(to + length, 0, size - length);
}

// The copy belongs to the caller; the parameter descriptions made here are freed in DropReference
// under the same memory label.
char* CopyText(const char* text)
{
    if (!text)
        return nullptr;
    const size_t length = std::strlen(text) + 1;
    char* copy = AllocateZeroed<char>(length);
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

void AddReference(AudioEffectDescription* description)
{
    ++description->referenceCount;
}

void DropReference(AudioEffectDescription* description)
{
    if (--description->referenceCount > 0)
        return;
    // The description texts are reachable only through paramDesc, so they go before the array. The
    // definition's parameters were copied by value, and any pointers inside them still belong to
    // the plug-in.
    for (int32_t i = 0; i < description->kit.numParameters; ++i)
        FreeMemory(const_cast<char*>(description->kit.paramDesc[i].description), kMemAudio);
    FreeMemory(description->kit.paramDesc, kMemAudio);
    FreeMemory(description->definition.paramDefs, kMemAudio);
    FreeMemory(description, kMemAudio);
}

// Gives null once Release has cleared the user data, which the callbacks report as an invalid
// handle.
AudioEffectState* StateOf(KitDSPState* kitState)
{
    void* userData = nullptr;
    if (!kitState || !kitState->instance || kitState->instance->GetUserData(&userData) != kKitOK)
        return nullptr;
    return static_cast<AudioEffectState*>(userData);
}

// Copies the host's current clock and format into the state the plug-in sees. Each value is loaded
// on its own with relaxed order, so the four need not stem from the same moment.
void Refresh(AudioEffectState& state)
{
    const uint32_t hostFlags = gAudioHostState.flags.load(std::memory_order_relaxed);
    // The two lowest bits follow the host and the others stay: state flags 1101 with host flags 10
    // give 1110 in binary.
    state.flags = (state.flags & ~3u) | (hostFlags & 3u);
    state.currentDSPTick = gAudioHostState.dspTick.load(std::memory_order_relaxed);
    state.sampleRate = gAudioHostState.sampleRate.load(std::memory_order_relaxed);
    state.dspBufferSize = gAudioHostState.dspBufferLength.load(std::memory_order_relaxed);
}

// Plug-ins report success as 0; any other value reaches the kit as one and the same error.
int32_t Answer(int32_t definitionResult)
{
    return definitionResult == 0 ? kKitOK : kKitErrUnsupported;
}

bool IsSpatializer(const AudioEffectState& state)
{
    return (state.description->definition.flags & kAudioEffectFlagSpatializer) != 0;
}

// Prepares the state that AudioEffectInternal::CreateDSP passed in as user data, then calls the
// plug-in. The spatializer data has to exist by then, so that the plug-in's create function can
// already use it.
KitResult Create(KitDSPState* kitState)
{
    AudioEffectState* state = StateOf(kitState);
    if (!state)
        return kKitErrInvalidHandle;
    Refresh(*state);
    if (IsSpatializer(*state))
    {
        state->spatializerData = AllocateZeroed<AudioSpatializerData>(1);
        if (state->spatializerData)
        {
            // Zeroed matrices would collapse every position to the origin; identity is the neutral
            // start.
            std::memcpy(state->spatializerData->listenerMatrix, kIdentityMatrix, sizeof(kIdentityMatrix));
            std::memcpy(state->spatializerData->sourceMatrix, kIdentityMatrix, sizeof(kIdentityMatrix));
        }
    }
    const AudioEffectDefinition& definition = state->description->definition;
    // A plug-in may leave a function out, which counts as success here and in the other callbacks.
    const int32_t result = definition.create ? Answer(definition.create(state)) : kKitOK;
    kitState->pluginData = state;
    return result;
}

KitResult Release(KitDSPState* kitState)
{
    AudioEffectState* state = StateOf(kitState);
    if (!state)
        return kKitErrInvalidHandle;
    // Detached first, so a callback that still arrives finds no state instead of one about to be
    // freed.
    kitState->instance->SetUserData(nullptr);
    const AudioEffectDefinition& definition = state->description->definition;
    const int32_t result = definition.release ? Answer(definition.release(state)) : kKitOK;
    // Only a spatializer owns this block. For other effects the pointer may lead to the audio
    // manager's shared listener data, set in CreateDSP, which must not be freed here.
    if (IsSpatializer(*state))
        FreeMemory(state->spatializerData, kMemAudio);
    // The definition used above lives in the description, so the reference is dropped only after
    // the plug-in's release has run. The state goes last because it holds the pointer to the
    // description.
    DropReference(state->description);
    FreeMemory(state, kMemAudio);
    return result;
}

KitResult Reset(KitDSPState* kitState)
{
    AudioEffectState* state = StateOf(kitState);
    if (!state)
        return kKitErrInvalidHandle;
    const AudioEffectDefinition& definition = state->description->definition;
    return definition.reset ? Answer(definition.reset(state)) : kKitOK;
}

KitResult SetPosition(KitDSPState* kitState, uint32_t position)
{
    AudioEffectState* state = StateOf(kitState);
    if (!state)
        return kKitErrInvalidHandle;
    const AudioEffectDefinition& definition = state->description->definition;
    return definition.setPosition ? Answer(definition.setPosition(state, position)) : kKitOK;
}

// The index passes through unchanged, because the constructor fills the kit's parameter list in
// the order of the plug-in's.
KitResult SetParameter(KitDSPState* kitState, int32_t index, float value)
{
    AudioEffectState* state = StateOf(kitState);
    if (!state)
        return kKitErrInvalidHandle;
    const AudioEffectDefinition& definition = state->description->definition;
    return definition.setFloatParameter ? Answer(definition.setFloatParameter(state, index, value)) : kKitOK;
}

// Without a plug-in function, neither the value nor the text is written.
KitResult GetParameter(KitDSPState* kitState, int32_t index, float* value, char* valueText)
{
    AudioEffectState* state = StateOf(kitState);
    if (!state)
        return kKitErrInvalidHandle;
    const AudioEffectDefinition& definition = state->description->definition;
    return definition.getFloatParameter ? Answer(definition.getFloatParameter(state, index, value, valueText)) : kKitOK;
}

// Processes one block and looks after the side-chain buffer around it, so that the effect hears
// side-chain samples for one block only.
KitResult Read(KitDSPState* kitState, float* in, float* out, uint32_t length, int32_t inChannels, int32_t outChannels)
{
    AudioEffectState* state = StateOf(kitState);
    if (!state)
        return kKitErrInvalidHandle;
    Refresh(*state);
    const bool sideChain = state->sideChainBuffer && (state->flags & kAudioEffectStateSideChainTarget) != 0;
    // The buffer is handled in the input's layout: 2 channels of 1024 frames are 2048 floats.
    const size_t sideChainFloats = static_cast<size_t>(inChannels) * length;
    // A buffer not written during the last block holds stale samples.
    const bool stale = state->currentDSPTick - state->previousDSPTick > length;
    // With blocks of 1024 and a previous tick of 10240, a current tick of 11264 is a gap of 1024
    // and still fresh. A tick of 12288 is a gap of 2048, so the old samples are cleared before the
    // plug-in can hear them.
    if (sideChain && stale)
        std::memset(state->sideChainBuffer, 0, sideChainFloats * sizeof(float));
    const AudioEffectDefinition& definition = state->description->definition;
    const int32_t result = definition.process ? Answer(definition.process(state, in, out, length, inChannels, outChannels)) : kKitOK;
    // Fresh samples have now been used; clearing them keeps the next block from hearing them
    // again.
    if (sideChain && !stale)
        std::memset(state->sideChainBuffer, 0, sideChainFloats * sizeof(float));
    // Moves only when the unit is read, so a pause in processing shows up as a gap at the next
    // read.
    state->previousDSPTick = state->currentDSPTick;
    return result;
}

// The native plug-ins that list definitions.
dynamic_array<AudioEffectDefinitionLister>& Listers()
{
    // Built on first use, so a plug-in may register during static initialization whatever the
    // order of the source files.
    static dynamic_array<AudioEffectDefinitionLister> sListers(kMemAudio);
    return sListers;
}
} // namespace AudioEffectBridge

// Takes its own copy of the definition and derives the kit's description from it. Names and units
// are cut to the size of the kit's fields.
AudioEffectInternal::AudioEffectInternal(const AudioEffectDefinition& definition)
{
    using namespace AudioEffectBridge;
    m_Description = AllocateZeroed<AudioEffectDescription>(1);
    // This also copies the plug-in's paramDefs pointer. It is replaced by an own array below,
    // which matters because DropReference frees whatever paramDefs holds.
    m_Description->definition = definition;
    CopyBounded(m_Description->kit.name, definition.name, sizeof(m_Description->kit.name));
    CopyBounded(m_Description->definition.name, definition.name, sizeof(m_Description->definition.name));
    const int32_t count = static_cast<int32_t>(definition.numParameters);
    m_Description->kit.numParameters = count;
    m_Description->kit.paramDesc = AllocateZeroed<KitDSPParameterDescription>(static_cast<size_t>(count));
    m_Description->definition.paramDefs = AllocateZeroed<AudioEffectParameterDefinition>(static_cast<size_t>(count));
    // If a definition announces parameters but gives no list, the entries stay zeroed.
    for (int32_t i = 0; i < count && definition.paramDefs; ++i)
    {
        const AudioEffectParameterDefinition& source = definition.paramDefs[i];
        m_Description->definition.paramDefs[i] = source;
        KitDSPParameterDescription& kit = m_Description->kit.paramDesc[i];
        kit.defaultValue = source.defaultValue;
        kit.description = CopyText(source.description);
        CopyBounded(kit.label, source.unit, sizeof(kit.label));
        CopyBounded(kit.name, source.name, sizeof(kit.name));
        kit.min = source.min;
        kit.max = source.max;
    }
    m_Description->kit.create = &Create;
    m_Description->kit.release = &Release;
    m_Description->kit.reset = &Reset;
    m_Description->kit.read = &Read;
    m_Description->kit.setPosition = &SetPosition;
    m_Description->kit.setParameter = &SetParameter;
    m_Description->kit.getParameter = &GetParameter;
    m_Description->referenceCount = 1;
}

AudioEffectInternal::~AudioEffectInternal()
{
    // Units still alive hold references of their own, so the description may outlast this object.
    AudioEffectBridge::DropReference(m_Description);
}

const AudioEffectDefinition& AudioEffectInternal::GetDefinition() const
{
    return m_Description->definition;
}

const KitDSPDescription& AudioEffectInternal::GetKitDescription() const
{
    return m_Description->kit;
}

const KitDSPParameterDescription* AudioEffectInternal::GetKitParameters() const
{
    return m_Description->kit.paramDesc;
}

// Makes a unit with a state of its own; gives null without a system or when the kit fails. On
// success the state belongs to the unit and is freed by its Release callback. The caller's effect
// data, side-chain buffer and ambisonic data are stored as bare pointers and are not freed with
// the state.
KitDSP* AudioEffectInternal::CreateDSP(KitSystem* system, void* effectData, float* sideChainBuffer, void* ambisonicData,
                                       AudioSpatializerData** spatializerData) const
{
    using namespace AudioEffectBridge;
    if (!system)
        return nullptr;
    AudioEffectState* state = AllocateZeroed<AudioEffectState>(1);
    // Tells the plug-in the size of the interface part, not of the whole state with the host's own
    // fields.
    state->structSize = sizeof(AudioEffectStateInterface);
    state->effectData = effectData;
    state->sideChainBuffer = sideChainBuffer;
    state->ambisonicData = ambisonicData;
    state->internal = &gAudioHostState;
    state->hostAPIVersion = kAudioEffectHostAPIVersion;
    // Translates the definition's flag into the state's flag, which Read tests before it touches
    // the side-chain buffer.
    if ((m_Description->definition.flags & kAudioEffectFlagSideChainTarget) != 0)
        state->flags |= kAudioEffectStateSideChainTarget;
    state->description = m_Description;
    // Taken before the kit is called, so that the unit's reference exists when its callbacks run;
    // Release gives it back.
    AddReference(m_Description);
    // The description is shared by all units of this effect, so the state is lent to it just for
    // this call. Two creations from the same effect must therefore not overlap.
    m_Description->kit.userData = state;
    KitDSP* dsp = nullptr;
    const KitResult result = system->CreateDSP(&m_Description->kit, &dsp);
    m_Description->kit.userData = nullptr;
    if (result != kKitOK || !dsp)
    {
        // The reference held by this object keeps the description alive, so IsSpatializer can
        // still read it. The spatializer data is null if Create did not get as far as allocating
        // it.
        DropReference(m_Description);
        if (IsSpatializer(*state))
            FreeMemory(state->spatializerData, kMemAudio);
        FreeMemory(state, kMemAudio);
        return nullptr;
    }
    state->dsp = dsp;
    if (spatializerData)
    {
        // A spatializer got its own data in Create. Another effect that asks for listener data
        // shares the audio manager's, and one that does not ask leaves the caller with null.
        if (!state->spatializerData && (m_Description->definition.flags & kAudioEffectFlagWantsListenerData) != 0)
            if (AudioManager* manager = GetAudioManagerPtr())
                state->spatializerData = &manager->GetSpatializerListenerDataForChange();
        *spatializerData = state->spatializerData;
    }
    return dsp;
}

// Marks, adds and sweeps: entries lose their mark, the listers' definitions mark or add entries,
// and unmarked ones are removed. The returned pointer leads into the manager's own list, so a
// later scan can change what it shows. Null with a count of 0 while audio is disabled or there is
// no kit system.
AudioEffectInternal** AudioEffectInternal::GetRegisteredEffects(int32_t* count)
{
    using namespace AudioEffectBridge;
    *count = 0;
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || manager->IsAudioDisabled() || !manager->GetKitSystem())
        return nullptr;
    dynamic_array<AudioEffectInternal*>& effects = manager->GetPluginEffects();
    if (effects.capacity() < kRegistryReserve)
        effects.reserve(kRegistryReserve);
    for (AudioEffectInternal* effect : effects)
        effect->m_FoundInLastScan = false;
    for (AudioEffectDefinitionLister lister : Listers())
    {
        AudioEffectDefinition** definitions = nullptr;
        const int32_t listed = lister(&definitions);
        for (int32_t i = 0; i < listed && definitions; ++i)
        {
            if (!definitions[i])
                continue;
            char name[32];
            // Cut to 31 characters before the comparison. The name alone decides, so a changed
            // definition under a known name does not replace the existing entry, and of two
            // definitions with one name the first wins.
            CopyBounded(name, definitions[i]->name, sizeof(name));
            auto known = std::find_if(effects.begin(), effects.end(),
                                      [&](AudioEffectInternal* effect) { return std::strcmp(effect->GetKitDescription().name, name) == 0; });
            if (known != effects.end())
            {
                (*known)->m_FoundInLastScan = true;
                continue;
            }
            // Placement new in memory from the audio label, which is why removal below calls the
            // destructor and FreeMemory separately instead of delete.
            void* memory = AllocateMemory(sizeof(AudioEffectInternal), alignof(AudioEffectInternal), kMemAudio, 0, kSourceFile, __LINE__);
            effects.push_back(new (memory) AudioEffectInternal(*definitions[i]));
        }
    }
    // Entries no plug-in lists any more go; the last entry takes each one's place.
    for (size_t i = 0; i < effects.size();)
    {
        if (effects[i]->m_FoundInLastScan)
        {
            ++i;
            continue;
        }
        // The index stays put after a removal, because the entry moved here has not been checked
        // yet: with A gone, A B C becomes C B and C is tested next. The order of the list is
        // therefore not stable.
        effects[i]->~AudioEffectInternal();
        FreeMemory(effects[i], kMemAudio);
        effects[i] = effects.back();
        effects.pop_back();
    }
    *count = static_cast<int32_t>(effects.size());
    return effects.empty() ? nullptr : effects.data();
}

// Appends to what out already holds. One shared bit is enough to match, and a mask of 0 matches
// nothing.
void AudioEffectInternal::GetEffectsWithFlags(dynamic_array<AudioEffectInternal*>& out, uint32_t flagMask)
{
    int32_t count = 0;
    AudioEffectInternal** effects = GetRegisteredEffects(&count);
    for (int32_t i = 0; i < count; ++i)
        if ((effects[i]->GetDefinition().flags & flagMask) != 0)
            out.push_back(effects[i]);
}

uint32_t GetAudioEffectDefinitionFlags(const AudioEffectState& state)
{
    return state.description ? state.description->definition.flags : 0;
}

// Registering the same function twice has no further effect. Its definitions appear with the next
// scan, not at once.
void RegisterAudioEffectDefinitionLister(AudioEffectDefinitionLister lister)
{
    dynamic_array<AudioEffectDefinitionLister>& listers = AudioEffectBridge::Listers();
    if (std::find(listers.begin(), listers.end(), lister) == listers.end())
        listers.push_back(lister);
}

// An unknown lister is ignored. Effects that no other lister names stay in the manager's list
// until the next scan drops them.
void UnregisterAudioEffectDefinitionLister(AudioEffectDefinitionLister lister)
{
    dynamic_array<AudioEffectDefinitionLister>& listers = AudioEffectBridge::Listers();
    auto found = std::find(listers.begin(), listers.end(), lister);
    if (found != listers.end())
        listers.erase(found);
}
