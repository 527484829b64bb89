#pragma once
// A kit system on the no-sound output with its calls recorded, for tests of
// the mixer runtime and the mixer asset: constants from descriptions, the
// recorded lines of some calls, and the mix of one block.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Modules/Audio/Public/mixer/AudioAllocator.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"
#include "Platform/Audio/KitCallRecord.h"
#include "Platform/Audio/KitSystem.h"
#include "tools/ContentBuilder/MixerConstantWriter.h"

namespace MixerRuntimeTestSupport
{
constexpr uint32_t kBlockFrames = 512;
constexpr int32_t kRate = 48000;

// Groups "Master" (volume 0, pitch 1) and "Music" below it (volume 2, pitch 3)
// and one snapshot "Snapshot" of four values: 0 dB, 1, -6 dB, 1.
inline MixerConstantDescription TwoGroupMixer()
{
    MixerConstantDescription mixer;
    mixer.groups = {{"Master", -1, 0, 1, 0, false, false, false, GUID(1, 0, 0, 0)}, {"Music", 0, 2, 3, 2, false, false, false, GUID(2, 0, 0, 0)}};
    mixer.snapshots = {{"Snapshot", {0.0f, 1.0f, -6.0f, 1.0f}, {}, GUID(3, 0, 0, 0)}};
    return mixer;
}

// Adds a parameter of that value to every snapshot; its index.
inline uint32_t AddParameter(MixerConstantDescription& mixer, float value)
{
    for (MixerSnapshotDescription& snapshot : mixer.snapshots)
        snapshot.values.push_back(value);
    return static_cast<uint32_t>(mixer.snapshots[0].values.size() - 1);
}

class MixerKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(KitSystem::Create(&m_System), kKitOK);
        ASSERT_EQ(m_System->SetOutput(kKitOutputNoSound), kKitOK);
        ASSERT_EQ(m_System->SetDSPBufferSize(kBlockFrames, 4), kKitOK);
        ASSERT_EQ(m_System->SetSoftwareFormat(kRate, kKitSoundFormatPCMFloat, 2, 6, kKitResamplerLinear), kKitOK);
        ASSERT_EQ(m_System->Init(32, 0, nullptr), kKitOK);
    }
    void TearDown() override
    {
        SetKitCallRecorder(nullptr);
        m_System->Release();
    }
    void Record()
    {
        m_Recorder.calls.clear();
        SetKitCallRecorder(&m_Recorder);
    }
    std::vector<float> Mix()
    {
        std::vector<float> block(kBlockFrames * 2);
        m_System->MixBlock(block.data());
        return block;
    }

    KitSystem* m_System = nullptr;
    KitCallRecorder m_Recorder;
};
} // namespace MixerRuntimeTestSupport
