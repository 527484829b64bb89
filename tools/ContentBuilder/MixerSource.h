#pragma once
// An AudioMixer source's "mixer" member: its groups (AudioMixerGroup objects
// by reference, the root first, each later one naming its parent), its
// effects in processing order, its snapshots (AudioMixerSnapshot objects by
// reference, each overriding the parameters' defaults) and its exposed
// parameters. The builder writes the mixer's constant from them (the player
// cannot make one), links the groups and snapshots to the mixer with GUIDs
// derived from their places in the build, and sets the mixer's master
// group, snapshots and start snapshot (the first, unless its fields name one).
#include <cstdint>
#include <functional>
#include <string>
#include "tools/ContentBuilder/JsonSource.h"

class AudioMixer;
class ReferenceResolver;

struct MixerSourceContext
{
    std::string fileName;
    // Resolves references as the mixer's file sees them.
    ReferenceResolver* resolver = nullptr;
    // Readies a referenced group or snapshot (its own fields applied, so its
    // name is known) and gives its source fields (null: none) and its place
    // in the build ("<file>:<id>"); false with the error.
    std::function<bool(int32_t instanceID, const JsonValue*& fields, std::string& place, ContentError& error)> prepare;
    // The mixer's place in the build.
    std::string mixerPlace;
};

// Fields of a mixer, group or snapshot the "mixer" member sets.
bool IsMixerSourceField(const std::string& name);
bool IsMixerPartSourceField(const std::string& name);

bool BuildMixerSource(AudioMixer& mixer, const JsonValue& source, MixerSourceContext& context, ContentError& error);
