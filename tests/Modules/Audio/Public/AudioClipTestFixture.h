#pragma once
// Clips over a started kit: the audio manager's fixture plus a temporary data
// folder as the current folder, the read thread, and clips the test makes,
// destroyed before the manager.
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Platform/Audio/KitBank.h"
#include "Runtime/File/AsyncReadCommand.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"

// The read thread allocates as it starts, so a test counting a label's
// blocks must not begin before the thread waits for work. A cancelled
// request is answered without touching a file: its answer shows that. The
// wait has no deadline of its own (the request lives on this stack until it
// is answered); a thread that never answers ends in the test's time-out.
inline void WaitUntilAsyncReadThreadIsIdle()
{
    AsyncReadCommand probe;
    probe.cancelRequested.store(1);
    GetAsyncReadManager()->Request(&probe);
    while (probe.status.load() == kReadStatusInProgress)
        usleep(1000);
}

// A bank of one mono tone (4096 float frames of 0.25 at 44100 Hz); its size.
inline uint64_t WriteAudioToneBank(const std::filesystem::path& path)
{
    std::vector<float> tone(4096, 0.25f);
    std::vector<uint8_t> payload(tone.size() * sizeof(float));
    std::memcpy(payload.data(), tone.data(), payload.size());
    std::vector<KitBankEntry> entries{{KitBankCodec::Float, 1, 44100, tone.size(), 0, 0}};
    const std::vector<uint8_t> bank = KitWriteBank(entries, {payload});
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bank.data()), bank.size());
    return bank.size();
}

// The clip plays that bank (a file of the current folder).
inline void SetAudioToneClip(AudioClip& clip, const char* bankFile, uint64_t bankSize)
{
    clip.m_Channels = 1;
    clip.m_Frequency = 44100;
    clip.m_Length = 4096.0f / 44100.0f;
    clip.m_Resource.m_Source = bankFile;
    clip.m_Resource.m_Size = bankSize;
}

class AudioClipFolderTest : public AudioManagerTest
{
protected:
    explicit AudioClipFolderTest(const char* folderName) : m_FolderName(folderName) {}
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        m_Folder = std::filesystem::temp_directory_path() / (m_FolderName + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
        m_OldFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_Folder);
        CreateAsyncReadManager();
        WaitUntilAsyncReadThreadIsIdle();
        ASSERT_TRUE(Manager().InitKit(0));
    }
    void TearDown() override
    {
        for (AudioClip* clip : m_Clips)
            DestroySingleObject(clip);
        if (m_Manager)
            DestroySingleObject(m_Manager);
        m_Manager = nullptr;
        DestroyAsyncReadManager();
        std::filesystem::current_path(m_OldFolder);
        std::filesystem::remove_all(m_Folder);
        AudioManagerTest::TearDown();
    }
    AudioClip* Clip()
    {
        AudioClip* clip = NewRegisteredObject<AudioClip>();
        m_Clips.push_back(clip);
        return clip;
    }

    std::string m_FolderName;
    std::filesystem::path m_Folder, m_OldFolder;
    std::vector<AudioClip*> m_Clips;
};

// The folder holds the tone bank that ToneClip's clips play.
class AudioToneClipTest : public AudioClipFolderTest
{
protected:
    static constexpr const char* kToneFile = "clip.resS";
    explicit AudioToneClipTest(const char* folderName) : AudioClipFolderTest(folderName) {}
    void SetUp() override
    {
        AudioClipFolderTest::SetUp();
        m_BankSize = WriteAudioToneBank(m_Folder / kToneFile);
    }
    AudioClip* ToneClip(int32_t loadType = kDecompressOnLoad)
    {
        AudioClip* clip = Clip();
        SetAudioToneClip(*clip, kToneFile, m_BankSize);
        clip->m_LoadType = loadType;
        return clip;
    }

    uint64_t m_BankSize = 0;
};
