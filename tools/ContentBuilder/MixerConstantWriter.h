#pragma once
// A mixer's constant from a plain description: groups in tree order (the
// root first), effects in processing order within each group, snapshots
// with one value per parameter, plug-in names and exposed parameters. The
// writer fills in what follows from these: name buffers and hashes, each
// effect's previous effect on its group, and the paired counts. Used by the
// content builder's mixer sources and by tests that need a mixer.
#include <cstdint>
#include <string>
#include <vector>
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"

struct MixerGroupDescription
{
    std::string name;
    int32_t parent = -1;
    uint32_t volumeIndex = 0;
    uint32_t pitchIndex = 0;
    uint32_t sendIndex = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;
    GUID guid;
};

struct MixerEffectDescription
{
    int32_t type = 1;
    uint32_t group = 0;
    uint32_t sendTarget = audio::mixer::kNoIndex;
    uint32_t wetIndex = audio::mixer::kNoIndex;
    bool bypass = false;
    std::vector<uint32_t> parameterIndices;
    GUID guid;
};

struct MixerSnapshotDescription
{
    std::string name;
    std::vector<float> values;
    // {parameter index, transition type}.
    std::vector<std::pair<uint32_t, uint32_t>> transitions;
    GUID guid;
};

struct MixerExposedDescription
{
    std::string name;
    uint32_t parameterIndex = 0;
};

struct MixerConstantDescription
{
    std::vector<MixerGroupDescription> groups;
    std::vector<MixerEffectDescription> effects;
    std::vector<MixerSnapshotDescription> snapshots;
    std::vector<std::string> plugins;
    std::vector<MixerExposedDescription> exposed;
    // -1: one per effect of the mixer's own that reads one (ducking, receive).
    int32_t sideChainBuffers = -1;
};

audio::mixer::AudioMixerConstant* WriteMixerConstant(const MixerConstantDescription& description, audio::memory::Allocator& allocator);
