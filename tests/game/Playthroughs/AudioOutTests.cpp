// The headless mix written by --audio-out: 60 frames at 1/30 s give the
// whole stereo blocks that start before the virtual clock's two seconds,
// silent while the game plays no sound, and two runs write the same bytes.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <vector>
#include "tests/game/Playthroughs/PlaythroughSupport.h"

namespace
{
class PlaythroughAudioOutTest : public PlaythroughTest
{
protected:
    static constexpr int kFrames = 60;
    static constexpr int kRate = 48000;
    static constexpr int kBlockFrames = 1024;

    std::string PlayInto(const std::string& name)
    {
        const std::string path = m_Root + "/" + name;
        const PlaythroughRun run = Play({"--frames", std::to_string(kFrames), "--audio-out", path}, FreshDataHome());
        EXPECT_EQ(run.child.status, 0) << run.child.errors;
        return path;
    }
};

TEST_F(PlaythroughAudioOutTest, AudioOutWritesTheSilentStereoBlocksOfTheFrameScheduleAndTwoRunsAgree)
{
    const std::string first = PlayInto("first.wav");
    SF_INFO info{};
    SNDFILE* file = sf_open(first.c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.samplerate, kRate);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // The last audio update sees the clock at 60 × 1/30 s: every block whose
    // first frame lies before 2 s × 48000 has been mixed.
    const double dueFrames = kFrames * (1.0 / 30.0) * kRate;
    const sf_count_t blocks = static_cast<sf_count_t>((dueFrames + kBlockFrames - 1) / kBlockFrames);
    EXPECT_EQ(info.frames, blocks * kBlockFrames);
    std::vector<float> samples(static_cast<size_t>(info.frames) * 2);
    EXPECT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
    sf_close(file);
    size_t loud = 0;
    for (float sample : samples)
        loud += sample != 0.0f;
    EXPECT_EQ(loud, 0u);

    const std::string second = PlayInto("second.wav");
    EXPECT_EQ(ReadWholeFile(first), ReadWholeFile(second));
}
} // namespace
