// The headless mix written by --audio-out: 60 frames at 1/30 s give the
// whole stereo blocks that start before the virtual clock's two seconds,
// silent while nothing is clicked, and two runs write the same bytes; a
// played level is heard from its first click on.
#include <gtest/gtest.h>
#include <fstream>
#include <sndfile.h>
#include <vector>
#include <algorithm>
#include <cmath>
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

    // The interleaved stereo samples of a written WAV file.
    static std::vector<float> ReadSamples(const std::string& path)
    {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
        if (!file)
            return {};
        std::vector<float> samples(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
        EXPECT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
        sf_close(file);
        return samples;
    }

    // The root mean square of the stereo samples between two game frames.
    static double RmsBetweenFrames(const std::vector<float>& samples, int firstFrame, int endFrame)
    {
        const size_t first = static_cast<size_t>(firstFrame) * kRate / 30 * 2;
        const size_t end = std::min(samples.size(), static_cast<size_t>(endFrame) * kRate / 30 * 2);
        double sum = 0.0;
        for (size_t i = first; i < end; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        return end > first ? std::sqrt(sum / static_cast<double>(end - first)) : 0.0;
    }

    // The period in frames, between two bounds, at which the left channel
    // between two game frames best matches itself shifted.
    static int BestPeriodBetweenFrames(const std::vector<float>& samples, int firstFrame, int endFrame, int shortest, int longest)
    {
        const size_t first = static_cast<size_t>(firstFrame) * kRate / 30;
        const size_t end = std::min(samples.size() / 2, static_cast<size_t>(endFrame) * kRate / 30);
        int best = 0;
        double bestScore = -1.0;
        for (int lag = shortest; lag <= longest; ++lag)
        {
            double score = 0.0;
            for (size_t i = first; i + static_cast<size_t>(lag) < end; ++i)
                score += static_cast<double>(samples[i * 2]) * samples[(i + static_cast<size_t>(lag)) * 2];
            if (score > bestScore)
                bestScore = score, best = lag;
        }
        return best;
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

// Level 1 from the menu with the cooling slid to 0.6 at frame 45: nothing is
// heard before the first click at frame 10, the clicks are heard, the pump
// hums at 0.7 x its base frequency once the cooling is up, and two runs
// write the same bytes.
TEST_F(PlaythroughAudioOutTest, ALevelPlayIsSilentBeforeTheFirstClickAndHearsTheClicksAndThePumpAtItsCooledPitch)
{
    const std::string script = m_Root + "/heard.txt";
    std::ofstream(script) << "10 click Canvas/LanguagePanel/English\n"
                             "12 click Canvas/StartShownPanel/Level1\n"
                             "30 click Canvas/Level01/SecondIntroPanel/Resume\n"
                             "30 click Canvas/Level01/MessagePanel/Resume\n"
                             "45 slide Canvas/CoolingSliderObject 0.6\n"
                             "120 quit\n";
    auto play = [&](const std::string& name) {
        const std::string path = m_Root + "/" + name;
        const PlaythroughRun run = Play({"--seed", "1", "--input", script, "--audio-out", path}, FreshDataHome());
        EXPECT_EQ(run.child.status, 0) << run.child.errors;
        return path;
    };
    const std::string first = play("heard.wav");
    const std::vector<float> samples = ReadSamples(first);
    ASSERT_GT(samples.size(), static_cast<size_t>(110) * kRate / 30 * 2);
    // One frame of margin before the click's frame: the mix up to there is silent.
    EXPECT_EQ(RmsBetweenFrames(samples, 0, 9), 0.0);
    EXPECT_GT(RmsBetweenFrames(samples, 10, 14), 1e-3) << "the menu clicks";
    EXPECT_GT(RmsBetweenFrames(samples, 60, 110), 1e-3) << "the pump after the slide";
    // The pump's 55 Hz hum at the pitch 0.4 + 0.5 x 0.6 = 0.7 the cooling gives it.
    const double period = kRate / (55.0 * 0.7);
    const int measured = BestPeriodBetweenFrames(samples, 60, 110, 900, 1700);
    EXPECT_NEAR(measured, period, period * 0.02);

    const std::string second = play("heard-again.wav");
    EXPECT_EQ(ReadWholeFile(first), ReadWholeFile(second));
}
} // namespace
