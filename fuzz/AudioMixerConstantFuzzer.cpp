// Reads arbitrary bytes as a mixer's constant through the binary reader or
// the tolerant reader (against the running layout), checks it against the
// runtime's rules, walks what a runtime built on an accepted constant would
// index, builds, updates and releases a runtime on a small accepted one over
// the kit's no-sound output, looks names up, and writes it back.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order; the
// constant's data follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Modules/Audio/Public/mixer/AudioAllocator.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstantCheck.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstantTransfer.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
struct FuzzedMixerConstant
{
    audio::memory::HeapAllocator allocator{kMemAudio};
    audio::mixer::AudioMixerConstant* constant = nullptr;
    static const char* GetTypeString() { return "AudioMixer"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        audio::mixer::TransferAudioMixerConstant(transfer, constant, allocator, "m_MixerConstant");
    }
};

TypeTree* gTree = nullptr;
KitSystem* gKitSystem = nullptr;
volatile float gMixerValueSink = 0.0f;
// Larger mixers only cost time: each group and effect is a kit object.
constexpr uint32_t kMaxRuntimeObjects = 64;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    gTree = new TypeTree(kMemTypeTree);
    FuzzedMixerConstant layout;
    TypeTreeBuildTransfer builder(*gTree, 0);
    builder.TransferRoot(layout, "Base");
    audio::mixer::ReleaseAudioMixerConstant(layout.constant, layout.allocator);
    return KitSystem::Create(&gKitSystem) == kKitOK && gKitSystem->SetOutput(kKitOutputNoSound) == kKitOK &&
           gKitSystem->Init(32, 0, nullptr) == kKitOK;
}

void RunAccepted(FuzzedMixerConstant& read)
{
    using namespace audio::mixer;
    const AudioMixerConstant& c = *read.constant;
    if (c.numGroups + c.numEffects > kMaxRuntimeObjects)
        return;
    AudioMixerRuntime* runtime = AudioMixerRuntime::Create(c, gKitSystem, read.allocator, 1, true);
    if (!runtime)
        std::abort();
    AudioMixerRuntime::TransitionToSnapshot(*runtime, static_cast<int32_t>(c.numSnapshots) - 1, 0.5f);
    AudioMixerRuntime::SetExposedValue(*runtime, 0, -3.0f);
    AudioMixerRuntime::Update(c, *runtime, gKitSystem, 0.25f, 0.0f);
    AudioMixerRuntime::GetGroupChannelGroup(c, *runtime, c.groupGUIDs[0]);
    AudioMixerRuntime::ApplyEffectBypass(c, *runtime);
    AudioMixerRuntime::Release(runtime, c, gKitSystem, read.allocator);
}

// Touches every element an accepted constant lets the runtime index.
void WalkAccepted(const audio::mixer::AudioMixerConstant& c)
{
    const uint32_t parameters = c.snapshots[0].numValues;
    float sum = 0.0f;
    for (uint32_t s = 0; s < c.numSnapshots; ++s)
    {
        const audio::mixer::SnapshotConstant& snapshot = c.snapshots[s];
        sum += snapshot.values[c.groups[0].volumeIndex];
        for (uint32_t t = 0; t < snapshot.numTransitions; ++t)
            sum += snapshot.values[snapshot.transitionIndices[t]];
    }
    for (uint32_t e = 0; e < c.numEffects; ++e)
    {
        const audio::mixer::EffectConstant& effect = c.effects[e];
        if (effect.groupConstantIndex >= c.numGroups)
            std::abort();
        for (uint32_t k = 0; k < effect.numParameterIndices; ++k)
            if (effect.parameterIndices[k] >= parameters)
                std::abort();
    }
    gMixerValueSink = sum;
}

void Walk(FuzzedMixerConstant& read)
{
    using namespace audio::mixer;
    const AudioMixerConstant& c = *read.constant;
    if (CheckMixerConstant(c))
    {
        WalkAccepted(c);
        RunAccepted(read);
    }
    FindNameInBuffer(c.groupNameBuffer.Get(), c.groupNameBufferSize, 1);
    FindNameInBuffer(c.pluginEffectNameBuffer.Get(), c.pluginEffectNameBufferSize, 0);
    FindSnapshotIndex(c, "Snapshot");
    FindExposedParameterIndex(c, "Volume");
    FindGroupIndex(c, GUID(1, 2, 3, 4));
    dynamic_array<uint8_t> written(kMemTempAlloc);
    BinaryWriteTransfer writer(0, written);
    writer.TransferRoot(read, "Base");
    writer.CompleteWriting();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    const uint32_t options = (data[0] & 2) ? uint32_t(kSwapEndianness) : 0u;
    FuzzedMixerConstant read;
    ReadFuzzedBytes(gTree, (data[0] & 1) != 0, options, data + 1, size - 1, [&read](auto& reader) { reader.TransferRoot(read, "Base"); });
    if (read.constant)
        Walk(read);
    audio::mixer::ReleaseAudioMixerConstant(read.constant, read.allocator);
    return 0;
}
