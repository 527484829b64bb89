// One second of 48 kHz stereo from 32 voices spread over four groups below
// the master, mixed by the kit in its blocks, against a plain loop summing the
// same 32 buffers with their gains in the same blocks: the goal is at most 3×
// the plain loop's time.
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>
#include "Platform/Audio/KitBank.h"
#include "Platform/Audio/KitChannel.h"
#include "Platform/Audio/KitChannelGroup.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitSystem.h"

namespace
{
// Both benchmarks mix the same generated voices with the same gains into one reused stereo block,
// and an iteration covers the same number of blocks in each. The kit benchmark wraps each voice in
// an in-memory bank, opens it as a looping sound and plays it on a channel in one of the groups,
// then times only MixBlock. The baseline keeps the samples as plain vectors and does the gain and
// the sum itself.
constexpr uint32_t kVoiceBenchRate = 48000;
constexpr uint32_t kVoiceBenchBlock = 1024;
constexpr uint32_t kVoiceBenchVoices = 32;
constexpr uint32_t kVoiceBenchGroups = 4;
// Rounds up to cover the whole second: 48000 / 1024 is 46.875, so 47 blocks are mixed, 48128
// frames in all.
constexpr uint32_t kVoiceBenchBlocks = (kVoiceBenchRate + kVoiceBenchBlock - 1) / kVoiceBenchBlock;

// Builds one second of interleaved stereo, 96000 floats between -0.5 and about 0.49. The pattern
// depends only on position and voice, so both benchmarks get identical input.
std::vector<float> VoiceBenchSamples(uint32_t voice)
{
    std::vector<float> samples(static_cast<size_t>(kVoiceBenchRate) * 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>((i * 7 + voice * 13) % 101) / 101.0f - 0.5f;
    return samples;
}

// Runs from 0.2 for voice 0 to 0.82 for voice 31, so the voices have different gains.
float VoiceBenchGain(uint32_t voice)
{
    return 0.2f + 0.02f * static_cast<float>(voice);
}

void BM_KitThirtyTwoVoicesFourGroupsOneSecond(benchmark::State& state)
{
    KitSystem* system = nullptr;
    KitSystem::Create(&system);
    // Output, block size and format are all set before Init. The block size must agree with the
    // buffer handed to MixBlock, which has room for 1024 stereo frames.
    system->SetOutput(kKitOutputNoSound);
    system->SetDSPBufferSize(kVoiceBenchBlock, 4);
    system->SetSoftwareFormat(kVoiceBenchRate, kKitSoundFormatPCMFloat, 2, 6, kKitResamplerLinear);
    system->Init(64, 0, nullptr);
    KitChannelGroup* groups[kVoiceBenchGroups] = {};
    for (uint32_t g = 0; g < kVoiceBenchGroups; ++g)
    {
        system->CreateChannelGroup("group", &groups[g]);
        // The baseline multiplies by the same 0.9, so the two must change together.
        groups[g]->SetVolume(0.9f);
    }
    // Holds the bytes the sounds are opened from until the function ends, after the sounds are
    // released. When the outer vector grows it moves the inner ones, and their data stays at the
    // same address.
    std::vector<std::vector<uint8_t>> banks;
    std::vector<KitSound*> parents;
    for (uint32_t v = 0; v < kVoiceBenchVoices; ++v)
    {
        const std::vector<float> samples = VoiceBenchSamples(v);
        std::vector<uint8_t> payload(samples.size() * sizeof(float));
        std::memcpy(payload.data(), samples.data(), payload.size());
        std::vector<KitBankEntry> entries{{KitBankCodec::Float, 2, kVoiceBenchRate, kVoiceBenchRate, 0, 0}};
        banks.push_back(KitWriteBank(entries, {payload}));
        KitCreateSoundInfo info;
        info.length = static_cast<uint32_t>(banks.back().size());
        KitSound* parent = nullptr;
        // Looping matters because one iteration already mixes 128 frames more than the sound
        // holds; without it the voices would end and later iterations would mix silence.
        KitSound::Create(system, reinterpret_cast<const char*>(banks.back().data()), kKitModeOpenMemory | kKitModeLoopNormal, &info, &parent);
        parents.push_back(parent);
        KitSound* sound = nullptr;
        parent->GetSubSound(0, &sound);
        KitChannel* channel = nullptr;
        // The channel starts paused so that its volume is in place before it is heard. The
        // remainder puts eight voices in each group.
        system->PlaySound(sound, groups[v % kVoiceBenchGroups], true, &channel);
        channel->SetVolume(VoiceBenchGain(v));
        channel->SetPaused(false);
    }
    std::vector<float> block(static_cast<size_t>(kVoiceBenchBlock) * 2);
    for (auto _ : state)
    {
        for (uint32_t b = 0; b < kVoiceBenchBlocks; ++b)
            system->MixBlock(block.data());
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    // The parent sounds are released before the system that created them.
    for (KitSound* parent : parents)
        parent->Release();
    system->Release();
}
BENCHMARK(BM_KitThirtyTwoVoicesFourGroupsOneSecond);

// The baseline: each block sums the 32 buffers' frames with their gains.
void BM_KitVoicesBaselineGainSum(benchmark::State& state)
{
    std::vector<std::vector<float>> buffers;
    for (uint32_t v = 0; v < kVoiceBenchVoices; ++v)
        buffers.push_back(VoiceBenchSamples(v));
    std::vector<float> block(static_cast<size_t>(kVoiceBenchBlock) * 2);
    for (auto _ : state)
    {
        for (uint32_t b = 0; b < kVoiceBenchBlocks; ++b)
        {
            std::fill(block.begin(), block.end(), 0.0f);
            // The start frame wraps at 46976, so a full block always fits: the last possible
            // start, 46975, ends at frame 47999. Block 46 would start at 47104 and wraps to frame
            // 128, which is float 256 after doubling for stereo.
            const size_t at = (static_cast<size_t>(b) * kVoiceBenchBlock % (kVoiceBenchRate - kVoiceBenchBlock)) * 2;
            for (uint32_t v = 0; v < kVoiceBenchVoices; ++v)
            {
                // Folds the channel and group volumes into one factor, for example 0.2 * 0.9 =
                // 0.18 for voice 0.
                const float gain = VoiceBenchGain(v) * 0.9f;
                const float* source = buffers[v].data() + at;
                for (size_t i = 0; i < block.size(); ++i)
                    block[i] += source[i] * gain;
            }
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_KitVoicesBaselineGainSum);
} // namespace
