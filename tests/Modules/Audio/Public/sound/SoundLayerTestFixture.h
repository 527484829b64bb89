#pragma once
// The sound layer's test ground: a temporary data folder as the current
// folder, the read thread, a kit system whose file hooks read that folder,
// and (once a test starts it) a sound manager over it.
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioKitHooks.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "tests/Support/ObjectModelTestSupport.h"

class SoundLayerTest : public ObjectModelTest
{
protected:
    explicit SoundLayerTest(const char* folderName) : m_FolderName(folderName) {}
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Folder = std::filesystem::temp_directory_path() / (m_FolderName + "-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_Folder);
        m_OldFolder = std::filesystem::current_path();
        std::filesystem::current_path(m_Folder);
        CreateAsyncReadManager();
        ASSERT_EQ(KitSystem::Create(&m_System), kKitOK);
        ASSERT_EQ(InstallAudioKitFileHooks(m_System), kKitOK);
    }
    void TearDown() override
    {
        delete m_Manager;
        m_System->Release();
        DestroyAsyncReadManager();
        std::filesystem::current_path(m_OldFolder);
        std::filesystem::remove_all(m_Folder);
        ObjectModelTest::TearDown();
    }
    void StartManager() { m_Manager = new SoundManager(m_System); }
    void Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(m_Folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    std::string m_FolderName;
    std::filesystem::path m_Folder, m_OldFolder;
    KitSystem* m_System = nullptr;
    SoundManager* m_Manager = nullptr;
};
