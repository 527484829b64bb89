#pragma once
// Effect definitions of the tests' own, and a native plug-in lister that
// offers the ones a test puts in its list.
#include <cstring>
#include <vector>
#include "Modules/Audio/Public/AudioEffectInternal.h"

inline AudioEffectDefinition TestEffectDefinition(const char* name, uint32_t flags = 0)
{
    AudioEffectDefinition definition{};
    definition.structSize = sizeof(AudioEffectDefinition);
    definition.paramStructSize = sizeof(AudioEffectParameterDefinition);
    std::strncpy(definition.name, name, sizeof(definition.name));
    definition.flags = flags;
    return definition;
}

// What the lister offers; a test fills it and registers ListTestEffectDefinitions.
inline std::vector<AudioEffectDefinition> gListedTestEffects;
inline std::vector<AudioEffectDefinition*> gListedTestEffectPointers;
inline int32_t ListTestEffectDefinitions(AudioEffectDefinition*** definitions)
{
    gListedTestEffectPointers.clear();
    for (AudioEffectDefinition& definition : gListedTestEffects)
        gListedTestEffectPointers.push_back(&definition);
    *definitions = gListedTestEffectPointers.data();
    return static_cast<int32_t>(gListedTestEffectPointers.size());
}
