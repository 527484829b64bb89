#pragma once
// Clips fetched by URL over a started kit and audio module: the mix goes to
// a WAV sink in the test's folder, the objects a test makes are destroyed
// before the module stops, and requests are begun and waited for while the
// main thread's jobs run.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Modules/QuarnWebRequest/Public/QuarnWebRequest.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "tests/Modules/Audio/Public/AudioClipTestFixture.h"

class AudioDownloadClipTest : public AudioClipFolderTest
{
protected:
    explicit AudioDownloadClipTest(const char* folderName) : AudioClipFolderTest(folderName) {}
    void SetUp() override
    {
        AudioClipFolderTest::SetUp();
        m_Wav = m_Folder / "mix.wav";
        SetKitAutomaticOutput(false, m_Wav.c_str());
        Manager().ReinitializeAudioSystem();
        ResetModuleFlagsForTests();
        AudioModuleStartup();
    }
    void TearDown() override
    {
        DestroyTestObjects();
        AudioModuleShutdown();
        ResetPlayerLoopSystemsForTests();
        AudioClipFolderTest::TearDown();
    }
    // The objects the test made, destroyed once.
    void DestroyTestObjects()
    {
        for (Object* object : m_Objects)
            DestroySingleObject(object);
        m_Objects.clear();
    }
    // Runs the main thread's jobs until the condition holds (20 s at most).
    template <class Condition>
    static bool RunMainThreadUntil(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition())
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            GetBackgroundJobQueue()->ExecuteMainThreadJobs();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    // A begun request of the URL into the handler.
    static QuarnWebRequest* Begin(const std::string& url, DownloadHandler* handler)
    {
        QuarnWebRequest* request = QuarnWebRequest::Create();
        EXPECT_EQ(request->SetUrl(url.c_str()), kWebErrorOK);
        EXPECT_EQ(request->SetDownloadHandler(handler), kWebErrorOK);
        EXPECT_EQ(request->Begin(), kWebErrorOK);
        return request;
    }

    std::filesystem::path m_Wav;
    std::vector<Object*> m_Objects;
};
