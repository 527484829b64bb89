#pragma once
// A fresh audio manager in slot 3 over the no-sound output, with the
// output's failure injection and the virtual clock reset for each test.
#include <gtest/gtest.h>
#include <cstdio>
#include <filesystem>
#include <vector>
#include "Modules/Audio/Public/AudioManager.h"
#include "Platform/Audio/KitOutputSelection.h"
#include "Platform/Audio/Output/Null/NullOutputFaults.h"
#include "Platform/Shell/ShellClock.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Utilities/CommandLine.h"
#include "tests/Support/ObjectModelTestSupport.h"

class AudioManagerTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        ResetShellClockForTests();
        SetKitAutomaticOutput(false, nullptr);
        m_Faults = KitOutputFaults();
        SetKitOutputFaults(&m_Faults);
        m_Manager = NewRegisteredObject<AudioManager>(kMemManager);
        ASSERT_NE(m_Manager, nullptr);
        m_Manager->Reset();
        SetManagerAtIndex(kManagerAudioManager, m_Manager);
    }
    void TearDown() override
    {
        if (m_Manager)
            DestroySingleObject(m_Manager);
        SetManagerAtIndex(kManagerAudioManager, nullptr);
        SetKitOutputFaults(nullptr);
        ResetCommandLineForTests();
        ResetShellClockForTests();
        ObjectModelTest::TearDown();
    }
    AudioManager& Manager() { return *m_Manager; }
    // The settings applied as after a load.
    void Awake() { m_Manager->AwakeFromLoad(0); }

    KitOutputFaults m_Faults;
    AudioManager* m_Manager = nullptr;
};

// A listener standing still at the origin.
class StillAudioListener : public AudioFrameClient
{
public:
    bool GetListenerMotion(float* position, float* velocity) const override
    {
        for (int i = 0; i < 3; ++i)
            position[i] = velocity[i] = 0.0f;
        return true;
    }
};

// Closes the WAV sink the manager's output writes (restarting the audio
// system without it) and reads back what it mixed: the stereo floats of the
// blocks, fewer when the file holds fewer.
inline std::vector<float> ReadWavSinkMix(AudioManager& manager, const std::filesystem::path& wav, int32_t blocks)
{
    SetKitAutomaticOutput(false, nullptr);
    manager.ReinitializeAudioSystem();
    std::vector<float> mix(static_cast<size_t>(blocks) * manager.GetDSPBufferLength() * 2);
    std::FILE* file = std::fopen(wav.c_str(), "rb");
    if (!file)
        return {};
    std::fseek(file, 44, SEEK_SET);
    mix.resize(std::fread(mix.data(), sizeof(float), mix.size(), file));
    std::fclose(file);
    return mix;
}
