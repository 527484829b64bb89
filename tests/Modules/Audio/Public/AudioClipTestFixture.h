#pragma once
// Clips over a started kit: the audio manager's fixture plus a temporary data
// folder as the current folder, the read thread, and clips the test makes,
// destroyed before the manager.
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioClip.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"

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
