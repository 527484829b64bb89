#pragma once
// A media loader with a test owner over movies the tests write, the audio
// manager running so the owner's tracks can get providers and voices.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Modules/Audio/Public/VideoAudioBridge.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationMediaLoader.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"
#include "tests/Support/MediaFixtures.h"

class TestVideoPlayback : public AVFoundationVideoPlayback
{
public:
    bool GetPadSampleProvidersAtStart() const override { return false; }
    void Play() override
    {
        ++plays;
        if (priv.loader)
            priv.loader->Play();
    }

    PlayerPriv priv;
    int plays = 0;
};

class MediaLoaderTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        StartAudio(m_Wav.empty() ? nullptr : m_Wav.c_str());
        m_Playback = std::make_unique<TestVideoPlayback>();
        m_Playback->priv.playback = m_Playback.get();
        m_Loader = std::make_unique<AVFoundationMediaLoader>(&m_Playback->priv, false);
        m_Playback->priv.loader = m_Loader.get();
        m_Loader->SetErrorCallback(&RecordError, this);
    }
    void TearDown() override
    {
        if (m_Loader)
            m_Loader->StopOutput();
        m_Loader.reset();
        m_Playback.reset();
        RemoveVideoAudioBridge();
        AudioManagerTest::TearDown();
    }
    // The kit mixes into the WAV file when one is given.
    void StartAudio(const char* wav)
    {
        SetKitAutomaticOutput(false, wav);
        ASSERT_TRUE(Manager().InitKit(0));
        InstallVideoAudioBridge();
    }
    // A loader with split alpha in place of the fixture's.
    void UseSplitAlphaLoader()
    {
        m_Loader = std::make_unique<AVFoundationMediaLoader>(&m_Playback->priv, true);
        m_Playback->priv.loader = m_Loader.get();
        m_Loader->SetErrorCallback(&RecordError, this);
    }
    std::string Movie(const TestMovie& movie, const std::string& name = "movie.mp4")
    {
        const std::string path = m_Folder.File(name);
        std::string error;
        EXPECT_TRUE(WriteTestMovie(path, movie, error)) << error;
        return path;
    }
    // Flushes the queue until the condition holds (false after ten seconds).
    template <class Condition>
    bool FlushUntil(Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end)
        {
            m_Loader->UpdateQueueFlush();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    bool OpenReady(const std::string& path)
    {
        return m_Loader->OpenWithURL(path.c_str(), MediaURLOrigin::kCode) && FlushUntil([this] { return m_Loader->IsReady(); });
    }
    // Advances the media clock in steps, the decoding catching up after each.
    void PlayFor(double seconds)
    {
        for (double done = 0.0; done < seconds - 1e-9; done += 0.05)
        {
            m_Loader->AdvanceMediaClock(0.05);
            if (MediaPlayer* player = m_Loader->GetPlayer())
            {
                ASSERT_TRUE(player->WaitUntilCaughtUp(10.0));
            }
            m_Loader->UpdateQueueFlush();
        }
    }
    static void RecordError(void* target, const core::string& message)
    {
        static_cast<MediaLoaderTest*>(target)->m_Errors.emplace_back(message.c_str());
    }

    TestMediaFolder m_Folder;
    // The kit's WAV sink, when a test sets it before SetUp.
    std::string m_Wav;
    std::unique_ptr<TestVideoPlayback> m_Playback;
    std::unique_ptr<AVFoundationMediaLoader> m_Loader;
    std::vector<std::string> m_Errors;
};
