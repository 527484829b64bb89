// The shell video player's sound, heard in the kit's WAV sink at the
// player's volume.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdio>
#include <thread>
#include "Classes/VideoPlayer.h"
#include "Modules/Audio/Public/VideoAudioBridge.h"
#include "Platform/Audio/KitSystem.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"
#include "tests/Support/MediaFixtures.h"

namespace VideoPlayerAudioTests
{
// The callbacks do nothing because the test polls ReadyToPlay instead of waiting to be told.
class NoDelegate : public VideoPlayerDelegate
{
public:
    void OnPlayerReady() override {}
    void OnPlayerDidFinishPlayingVideo() override {}
    void OnPlayerError(const char*) override {}
};

class VideoPlayerAudioTest : public AudioManagerTest
{
protected:
    // The WAV output is chosen before InitKit starts the system, and the bridge is installed once
    // the manager is running.
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        SetKitAutomaticOutput(false, m_Folder.File("mix.wav").c_str());
        ASSERT_TRUE(Manager().InitKit(0));
        InstallVideoAudioBridge();
    }
    // Undoes the setup from the top: the player unloads while the bridge is still installed, and
    // the bridge goes before the manager does.
    void TearDown() override
    {
        m_Player.UnloadPlayer();
        RemoveVideoAudioBridge();
        AudioManagerTest::TearDown();
    }
    // The level of the mix's middle after the blocks (stereo floats).
    float MiddleOfMix(int32_t blocks)
    {
        const uint32_t length = Manager().GetDSPBufferLength();
        // Advances by the blocks' playing time: 4 blocks of 1024 frames at 48000 Hz would be about
        // 0.085 seconds.
        ShellClockAdvance(blocks * length / static_cast<double>(Manager().GetOutputSampleRate()));
        Manager().GetKitSystem()->Update();
        // Moves the output off the file and restarts the audio system before the file is opened
        // for reading.
        SetKitAutomaticOutput(false, nullptr);
        Manager().ReinitializeAudioSystem();
        std::vector<float> mix(static_cast<size_t>(blocks) * length * 2);
        std::FILE* file = std::fopen(m_Folder.File("mix.wav").c_str(), "rb");
        if (!file)
            return -1.0f;
        std::fseek(file, 44, SEEK_SET);
        mix.resize(std::fread(mix.data(), sizeof(float), mix.size(), file));
        std::fclose(file);
        // With two floats per frame, this index is the left sample that starts the second block. A
        // mix too short for it gives -1, which cannot pass for a level.
        return mix.size() > 2 * size_t(length) ? mix[2 * size_t(length)] : -1.0f;
    }

    TestMediaFolder m_Folder;
    NoDelegate m_Delegate;
    VideoPlayer m_Player;
};

TEST_F(VideoPlayerAudioTest, TheMoviesSoundIsHeardAtThePlayersVolume)
{
    TestMovie movie;
    TestMovieAudioTrack track;
    // A constant level makes the result independent of which sample is read.
    track.sample = [](uint32_t, uint16_t) { return 0.5f; };
    movie.audio.push_back(track);
    std::string error;
    ASSERT_TRUE(WriteTestMovie(m_Folder.File("movie.mov"), movie, error)) << error;
    m_Player.delegate = &m_Delegate;
    ASSERT_TRUE(m_Player.LoadVideo(MediaURL::FileURLWithPath(m_Folder.File("movie.mov"))));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!m_Player.ReadyToPlay() && std::chrono::steady_clock::now() < end)
    {
        m_Player.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(m_Player.ReadyToPlay());
    ASSERT_TRUE(m_Player.SetAudioVolume(0.5f));
    ASSERT_TRUE(m_Player.PlayVideoPlayer());
    for (int step = 0; step < 10; ++step)
    {
        // Ten steps play half a second of the movie, each waiting for the player to catch up
        // before the clock moves on.
        m_Player.AdvanceClock(0.05);
        ASSERT_TRUE(m_Player.GetPlayer()->WaitUntilCaughtUp(10.0));
    }
    // The track's 0.5 times the volume 0.5 gives 0.25; a volume that was ignored would leave 0.5,
    // far outside the tolerance.
    EXPECT_NEAR(MiddleOfMix(4), 0.25f, 0.02f);
}
} // namespace VideoPlayerAudioTests
