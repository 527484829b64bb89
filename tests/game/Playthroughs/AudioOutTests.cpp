// The headless mix written by --audio-out: 60 frames at 1/30 s give the
// whole stereo blocks that start before the virtual clock's two seconds,
// silent while nothing is clicked, and two runs write the same bytes; a
// played level is heard from its first click on, each click as its clip
// sounds, the pump at the pitch and level the cooling gives it.
#include <gtest/gtest.h>
#include <fstream>
#include <sndfile.h>
#include <vector>
#include <algorithm>
#include <cmath>
#include "tests/game/Playthroughs/MixAnalysisSupport.h"
#include "tests/game/Playthroughs/PlaythroughSupport.h"
#include "tools/ContentBuilder/SoundSource.h"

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

    static std::vector<float> ReadSamples(const std::string& path) { return MixAnalysis::ReadStereoSamples(path); }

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

    // A sound description of the content as the builder renders it.
    std::vector<float> RenderedSound(const char* name, SoundDescription& description) const
    {
        const std::string text = ReadWholeFile(m_Source + "/game/content/sounds/" + name);
        int32_t line = 0;
        std::string message;
        EXPECT_TRUE(ParseSoundDescription(text, description, line, message)) << name << ":" << line << ": " << message;
        return RenderSoundDescription(description);
    }

    // The mono click as the kit plays it at the output rate: the rendered
    // clip stored as 16-bit PCM, read in steps of its rate over the output's
    // with linear interpolation.
    std::vector<float> PlayedClick() const
    {
        SoundDescription description;
        const std::vector<float> rendered = RenderedSound("menu-click.sound", description);
        std::vector<float> stored(rendered.size());
        for (size_t i = 0; i < rendered.size(); ++i)
            stored[i] = static_cast<float>(QuantizeSoundSample(rendered[i])) / 32768.0f;
        const double step = static_cast<double>(description.rate) / kRate;
        std::vector<float> played;
        for (double position = 0.0; position < static_cast<double>(stored.size()); position += step)
        {
            const size_t index = static_cast<size_t>(position);
            const float a = stored[index], b = index + 1 < stored.size() ? stored[index + 1] : 0.0f;
            played.push_back(a + (b - a) * static_cast<float>(position - static_cast<double>(index)));
        }
        return played;
    }

    // The largest difference of either side of the mix from the click × the
    // volume with the centre pan's gain of 1, started at the best output
    // frame within a few of the first sound from the given one, over the
    // click's first frames; that start.
    static double ClickError(const std::vector<float>& samples, size_t from, const std::vector<float>& click, size_t length, float volume,
                             size_t& bestStart)
    {
        size_t heard = from;
        while (heard * 2 < samples.size() && samples[heard * 2] == 0.0f)
            ++heard;
        double best = 1.0;
        for (size_t start = heard >= 4 ? heard - 4 : 0; start <= heard; ++start)
        {
            double worst = 0.0;
            for (size_t i = 0; i < std::min(length, click.size()) && (start + i) * 2 + 1 < samples.size(); ++i)
                for (int side = 0; side < 2; ++side)
                    worst = std::max(worst, std::fabs(static_cast<double>(samples[(start + i) * 2 + side]) - click[i] * volume));
            if (worst < best)
                best = worst, bestStart = start;
        }
        return best;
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
// heard before the first click at frame 10, each click is its clip, the pump
// hums at 0.7 x its base frequency and 0.3 x its clip's level once the
// cooling is up, and two runs write the same bytes.
TEST_F(PlaythroughAudioOutTest, AudioOutOfALevelIsSilentBeforeTheFirstClickAndHoldsEachClickAsItsClipAndThePumpAtItsCooledPitchAndLevel)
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
    // The pump's hum at the pitch 0.4 + 0.5 x 0.6 = 0.7 the cooling gives it.
    SoundDescription pump;
    const std::vector<float> pumpClip = RenderedSound("pump-loop.sound", pump);
    const double period = kRate / (pump.frequency * 0.7);
    const int measured = BestPeriodBetweenFrames(samples, 60, 110, int(period * 0.75), int(period * 1.4));
    EXPECT_NEAR(measured, period, period * 0.02);
    // The clicks of English (frame 10) and Level 1 (frame 12), each its clip at
    // volume 1 within the float mix's rounding, from the block that follows
    // its frame. The menu scene, which holds the buttons' source, unloads as
    // Level 1 starts: its click is cut at the end of its first block.
    const std::vector<float> click = PlayedClick();
    size_t firstClick = 0, secondClick = 0;
    EXPECT_LT(ClickError(samples, static_cast<size_t>(9) * kRate / 30, click, click.size(), 1.0f, firstClick), 1e-4) << "the first click";
    EXPECT_LT(ClickError(samples, firstClick + click.size(), click, kBlockFrames, 1.0f, secondClick), 1e-4) << "the second click";
    EXPECT_EQ(firstClick % kBlockFrames, 0u);
    EXPECT_EQ(secondClick - firstClick, static_cast<size_t>(3 * kBlockFrames)) << "two frames of 1600 output frames later, block-aligned";
    EXPECT_EQ(samples[(secondClick + kBlockFrames) * 2], 0.0f) << "cut with the menu";
    // The cooling's 0.6 sets the pump's volume to 0.5 x 0.6 = 0.3 of its clip,
    // whose two channels are the same signal.
    double sum = 0.0;
    for (float sample : pumpClip)
        sum += static_cast<double>(sample) * sample;
    const double clipRms = std::sqrt(sum / static_cast<double>(pumpClip.size()));
    EXPECT_NEAR(RmsBetweenFrames(samples, 60, 110), 0.3 * clipRms, 0.3 * clipRms * 0.05);

    const std::string second = play("heard-again.wav");
    EXPECT_EQ(ReadWholeFile(first), ReadWholeFile(second));
}
// Level 2 driven into the meltdown: the observer runs before the plant
// controller in each frame, so the frame it first reports the alarm shown
// follows the frame the controller showed it in. The alarm's loop starts at
// the first output frame of the last block that starts before that earlier
// frame's clock, the block its audio update mixed.
TEST_F(PlaythroughAudioOutTest, AudioOutOfTheMeltdownStartsTheAlarmInTheBlockOfTheFrameBeforeTheObserverReportsItShown)
{
    const std::string path = m_Root + "/alarm.wav";
    const PlaythroughRun run = Play({"--seed", "1", "--input", Script("level2-meltdown.txt"), "--audio-out", path}, FreshDataHome());
    ASSERT_EQ(run.child.status, 0) << run.child.errors;
    const PlaythroughFrame* shown = run.First([](const PlaythroughFrame& frame) { return frame.alarm == 1; });
    ASSERT_NE(shown, nullptr) << "the alarm comes on";
    const std::vector<float> samples = ReadSamples(path);
    const size_t frameClock = static_cast<size_t>(shown->frame - 1) * kRate / 30;
    const size_t expected = (frameClock + kBlockFrames - 1) / kBlockFrames * kBlockFrames - kBlockFrames;
    // Silent from after the menu's last click (frame 30) up to there.
    size_t heard = static_cast<size_t>(40) * kRate / 30;
    while (heard * 2 < samples.size() && samples[heard * 2] == 0.0f && samples[heard * 2 + 1] == 0.0f)
        ++heard;
    ASSERT_LT(heard * 2, samples.size()) << "the alarm is heard";
    // A clip summed from sines starts at a zero crossing: its first stored samples are silent.
    SoundDescription alarm;
    const std::vector<float> clip = RenderedSound("alarm-loop.sound", alarm);
    size_t leading = 0;
    while (leading < clip.size() && QuantizeSoundSample(clip[leading]) == 0)
        ++leading;
    EXPECT_EQ(heard - leading, expected) << "reported shown at game frame " << shown->frame;
    EXPECT_EQ(run.At(shown->frame - 1)->alarm, 0);
}
} // namespace
