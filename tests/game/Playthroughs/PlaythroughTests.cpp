// The game played by its event scripts from the menu, each run on a fresh
// preference folder: conditions are checked on what the frame observer saw,
// frame by frame within bounded windows of frames, and on the preferences
// the run left on disk.
#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include "tests/game/Playthroughs/MixAnalysisSupport.h"
#include "tests/game/Playthroughs/PlaythroughSupport.h"
#include "tests/Support/PNGReader.h"

namespace
{
// A game-time second of the 30 frames a second the virtual clock steps by default.
constexpr int kFramesPerSecond = 30;

std::vector<std::string> PlaythroughArguments(const std::string& script)
{
    return {"--seed", "1", "--input", script};
}

// The overload light's range and intensity: one more at each check from the
// fifth counted on, none before; the meltdown's stop holds them.
void ExpectOverloadLightBrightensFromTheFifthCheck(const PlaythroughRun& run)
{
    ASSERT_FALSE(run.frames.empty());
    const float range = run.frames.front().range, intensity = run.frames.front().intensity;
    ASSERT_GT(range, 0.0f) << "the overload light has a range";
    for (const PlaythroughFrame& frame : run.frames)
    {
        const float brightened = static_cast<float>(std::max(0, frame.ticks - 4));
        EXPECT_EQ(frame.range, range + brightened) << "frame " << frame.frame << ", check " << frame.ticks;
        EXPECT_EQ(frame.intensity, intensity + brightened) << "frame " << frame.frame << ", check " << frame.ticks;
    }
    EXPECT_EQ(run.frames.back().range, range + 3.0f) << "checks 5, 6 and 7 brighten it, then the meltdown stops the game";
}

// The heat indicator's core signs, both shown until its first tick: then one
// of the two, the cool sign while the plant starts cool, the hot sign at the
// overload.
void ExpectCoreSignsSwapBeforeTheOverload(const PlaythroughRun& run, const PlaythroughFrame& overload)
{
    const PlaythroughFrame* cool = run.First([](const PlaythroughFrame& f) { return f.core == "cool"; });
    ASSERT_NE(cool, nullptr) << "the cool core sign never showed alone";
    EXPECT_LT(cool->frame, overload.frame);
    EXPECT_EQ(overload.core, "hot") << "frame " << overload.frame << ": the hot core sign shows at the overload";
    for (const PlaythroughFrame& frame : run.frames)
    {
        if (frame.frame < cool->frame)
            continue;
        EXPECT_TRUE(frame.core == "hot" || frame.core == "cool") << "frame " << frame.frame << ": core signs " << frame.core;
    }
}

// The overload, the light four checks later, the meltdown six seconds of game
// time after the overload with the game stopped to the end of the run; the
// core signs swap on the way.
void ExpectOverloadLightAndMeltdown(const PlaythroughRun& run, int firstFrame, int lastFrame)
{
    ExpectOverloadLightBrightensFromTheFifthCheck(run);
    const PlaythroughFrame* overload = run.First([](const PlaythroughFrame& f) { return f.overloaded != 0; });
    ASSERT_NE(overload, nullptr) << "no overload";
    ExpectCoreSignsSwapBeforeTheOverload(run, *overload);
    EXPECT_GE(overload->frame, firstFrame);
    EXPECT_LE(overload->frame, lastFrame);
    EXPECT_EQ(overload->ticks, 1);
    const PlaythroughFrame* light = run.First([](const PlaythroughFrame& f) { return f.ticks >= 5; });
    ASSERT_NE(light, nullptr) << "no overload light";
    EXPECT_NEAR(light->frame - overload->frame, 4 * kFramesPerSecond, 1) << "the light comes four checks after the overload";
    EXPECT_EQ(light->light, 1);
    const PlaythroughFrame* meltdown = run.First([](const PlaythroughFrame& f) { return f.ticks >= 7; });
    ASSERT_NE(meltdown, nullptr) << "no meltdown";
    EXPECT_NEAR(meltdown->frame - overload->frame, 6 * kFramesPerSecond, 1) << "the meltdown comes six seconds after the overload";
    EXPECT_EQ(meltdown->meltdown, 1);
    EXPECT_NE(meltdown->ending, "none");
    for (const PlaythroughFrame& frame : run.frames)
    {
        // The last Update comes as the run ends, after its frames.
        if (frame.frame >= 0 && frame.frame < meltdown->frame)
        {
            const bool overloaded = frame.frame >= overload->frame;
            EXPECT_EQ(frame.sign, overloaded ? 1 : 0) << "frame " << frame.frame << ": the overload sign shows from the overload to the meltdown";
            EXPECT_EQ(frame.light, frame.frame >= light->frame ? 1 : 0) << "frame " << frame.frame;
            EXPECT_EQ(frame.meltdown, 0) << "frame " << frame.frame;
            EXPECT_EQ(frame.ending, "none") << "frame " << frame.frame;
            continue;
        }
        EXPECT_EQ(frame.scale, 0.0f) << "frame " << frame.frame << ": the meltdown stopped the game";
        EXPECT_EQ(frame.sign, 0) << "frame " << frame.frame;
        EXPECT_EQ(frame.ticks, meltdown->ticks) << "frame " << frame.frame << ": no check runs after the meltdown";
    }
}

// The frames of the script's clicks that pressed a button: the player names
// each one that found none ("line N: click PATH: ...").
std::vector<int> PressedClickFrames(const std::string& script, const std::string& output)
{
    std::vector<int> frames;
    std::istringstream lines(script);
    int number = 0;
    for (std::string line; std::getline(lines, line);)
    {
        ++number;
        std::istringstream fields(line);
        int frame = 0;
        std::string verb;
        if (!(fields >> frame >> verb) || verb != "click" ||
            output.find("line " + std::to_string(number) + ": click ") != std::string::npos)
            continue;
        if (frames.empty() || frames.back() != frame)
            frames.push_back(frame);
    }
    return frames;
}

// Level 1's mix carries the plant: the pump's hum in its band from the
// cooling's slide on to the meltdown, a click within 50 ms of every frame
// whose click pressed a button and at no other time before the alarm, and
// an alarm whose spectrum holds nothing but its own partials (and the
// pump's) stronger than 40 dB below its fundamental.
void ExpectLevel1Mix(const PlaythroughRun& run, const std::string& script, const std::string& wav)
{
    using namespace MixAnalysis;
    const std::vector<float> samples = ReadStereoSamples(wav);
    ASSERT_GT(samples.size(), OutputFrameOf(890) * 2);
    const PlaythroughFrame* alarm = run.First([](const PlaythroughFrame& f) { return f.alarm == 1; });
    const PlaythroughFrame* meltdown = run.First([](const PlaythroughFrame& f) { return f.meltdown == 1; });
    ASSERT_TRUE(alarm && meltdown);

    // The pump: 110 Hz pitched by 0.4 + 0.5 x the cooling's 0.3, heard from
    // soon after the slide at frame 30 on; nothing before the first click.
    constexpr size_t kWindow = 8192;
    const double hum = 110.0 * (0.4 + 0.5 * 0.3);
    const double silence = BandLevel(Spectrum(samples, 0, kWindow), kWindow, 0.5 * hum, 4.5 * hum);
    EXPECT_EQ(silence, 0.0) << "the menu before its first click";
    for (size_t at = OutputFrameOf(40); at + kWindow < OutputFrameOf(meltdown->frame); at += kWindow)
        EXPECT_GT(BandLevel(Spectrum(samples, at, kWindow), kWindow, 0.5 * hum, 4.5 * hum), 2e-3) << "the pump at output frame " << at;

    // A click at each press, its first edge within 50 ms of the press's frame.
    const std::vector<int> pressed = PressedClickFrames(script, run.child.output);
    ASSERT_GE(pressed.size(), 3u) << "English, level 1 and the intro panels";
    // The alarm sounds from the block before the frame the observer sees it in.
    const std::vector<size_t> onsets = Onsets(samples, 0.1f, kRate / 20, OutputFrameOf(alarm->frame - 2));
    std::string heard;
    for (size_t onset : onsets)
        heard += " " + std::to_string(onset);
    ASSERT_EQ(onsets.size(), pressed.size()) << "one click for each frame with a press; clicks at output frames" << heard;
    for (size_t i = 0; i < pressed.size(); ++i)
        EXPECT_LE(std::fabs(double(onsets[i]) - double(OutputFrameOf(pressed[i]))), 0.05 * kRate) << "the click of frame " << pressed[i];

    // The alarm, once it has sounded half a second, before the meltdown silences it.
    constexpr size_t kAlarmWindow = 32768;
    const size_t from = OutputFrameOf(alarm->frame + 15);
    ASSERT_LT(from + kAlarmWindow, OutputFrameOf(meltdown->frame - 1)) << "the alarm sounds long enough to be measured";
    const std::vector<double> spectrum = Spectrum(samples, from, kAlarmWindow);
    size_t fundamental = 0;
    for (size_t bin = 1; bin < spectrum.size(); ++bin)
        if (std::fabs(BinFrequency(bin, kAlarmWindow) - 880.0) < 10.0 && spectrum[bin] > spectrum[fundamental])
            fundamental = bin;
    double strongest = 0.0;
    size_t strongestBin = 0;
    for (size_t bin = 1; bin < spectrum.size(); ++bin)
        if (BinFrequency(bin, kAlarmWindow) > 20.0 && !NearMultipleOf(bin, kAlarmWindow, 880.0) && !NearMultipleOf(bin, kAlarmWindow, hum) &&
            spectrum[bin] > strongest)
            strongest = spectrum[bin], strongestBin = bin;
    const double decibels = 20.0 * std::log10(strongest / spectrum[fundamental]);
    EXPECT_LT(decibels, -40.0) << "at " << BinFrequency(strongestBin, kAlarmWindow) << " Hz";
    std::printf("mix: pump band %.4f, %zu clicks, the alarm's strongest other component %.1f dB at %.0f Hz\n",
                BandLevel(Spectrum(samples, OutputFrameOf(300), kWindow), kWindow, 0.5 * hum, 4.5 * hum), onsets.size(), decibels,
                BinFrequency(strongestBin, kAlarmWindow));
}

// The lines a default run prints of what was played: the scenes, the levels
// and their outcomes, the screenshots and the sound written, the frames run,
// and what the event script's own lines caused ("line N: ..."); the probes'
// lines are the test's, and the address sanitizer's build, whose heap lies
// above 16 GB, has the allocator say so. Every other line is named.
std::vector<std::string> LinesNotOfThePlay(const std::string& output)
{
    static const std::regex played(
        "Scene [^ ]+ loaded|Level [0-9]+ (started|succeeded at .* s|ended in a meltdown at .* s|failed, .*|still running at .* s)|"
        "Screenshot .* \\([0-9]+ x [0-9]+\\)|Sound .* \\(.* s, [0-9]+ Hz, [0-9]+ channels\\)|Ran [0-9]+ frames|line [0-9]+: .*|probe .*|"
        "Using memoryadresses from more than 16GB of memory");
    std::vector<std::string> others;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
        if (!std::regex_match(line, played))
            others.push_back(line);
    return others;
}

TEST_F(PlaythroughTest, Level1IsWonAtTheFirstOverloadAndEndsInTheMeltdownAtTheSameFramesInEveryRunAndItsMixCarriesThePlant)
{
    const PlaythroughRun run = Play(PlaythroughArguments(Script("level1.txt")), FreshDataHome());
    ExpectCleanRun(run);
    ExpectEveryControlReached(run);
    ASSERT_FALSE(run.frames.empty()) << run.child.output;
    // scripts/play's run prints what was played, nothing of the engine's start or the lifecycle.
    EXPECT_EQ(LinesNotOfThePlay(run.child.output), std::vector<std::string>{}) << run.child.output;
    // The game ships with crash reporting off and no endpoint: nothing is posted.
    EXPECT_EQ(run.child.output.find("Uploading Crash Report"), std::string::npos) << run.child.output;
    // The level select's click at frame 12 loads the plant scene in the background.
    EXPECT_GE(run.frames.front().frame, 13);
    EXPECT_LE(run.frames.front().frame, 20);
    const PlaythroughFrame* powered = run.First([](const PlaythroughFrame& f) { return f.power == 1.0f && f.scale == 1.0f; });
    ASSERT_NE(powered, nullptr) << "the intro was not resumed with the power at 1";
    EXPECT_LE(powered->frame, 40);

    const PlaythroughFrame* overload = run.First([](const PlaythroughFrame& f) { return f.overloaded != 0; });
    ASSERT_NE(overload, nullptr);
    for (const PlaythroughFrame& frame : run.frames)
    {
        const bool won = frame.frame >= overload->frame || frame.frame < 0;
        EXPECT_EQ(frame.level, won ? 2 : 1) << "frame " << frame.frame << ": level 1 completes at the first overload";
        EXPECT_EQ(frame.highest, won ? 2 : 0) << "frame " << frame.frame;
    }
    ExpectOverloadLightAndMeltdown(run, 300, 800);
    EXPECT_EQ(run.storedLevel, 2);
    EXPECT_EQ(run.storedHighest, 2);
    // Without the social framework a sign-in fails at once, and nothing else of it shows.
    EXPECT_EQ(ProbeLines(run.child.output, kGameCenterProbe, "authenticate"),
              (std::vector<std::string>{"false GameCenter is not supported"}))
        << run.child.output;

    // The plant scene, the overload and everything observed come at the same
    // frames again; this time the mix is written, and heard.
    std::vector<std::string> arguments = PlaythroughArguments(Script("level1.txt"));
    const std::string wav = m_Root + "/level1.wav";
    arguments.insert(arguments.end(), {"--audio-out", wav});
    const PlaythroughRun again = Play(arguments, FreshDataHome());
    ExpectCleanRun(again);
    EXPECT_EQ(LinesNotOfThePlay(again.child.output), std::vector<std::string>{}) << again.child.output;
    EXPECT_NE(again.child.output.find("\nSound " + wav + " ("), std::string::npos) << again.child.output;
    EXPECT_EQ(again.observed, run.observed);
    ExpectLevel1Mix(again, ReadWholeFile(Script("level1.txt")), wav);
}

TEST_F(PlaythroughTest, Level1LeftUnpoweredRunsThePlantFor600FramesWithoutAnErrorOrException)
{
    // level1.txt's clicks without its slides: the plant runs on at power 0, never stopped by a meltdown.
    std::string clicks;
    std::istringstream lines(ReadWholeFile(Script("level1.txt")));
    for (std::string line; std::getline(lines, line);)
        if (line.find(" slide ") == std::string::npos && line.find(" quit") == std::string::npos)
            clicks += line + "\n";
    const std::string script = WriteScript("unpowered.txt", clicks);
    constexpr int kPlantFrames = 600;
    const PlaythroughRun run = Play({"--seed", "1", "--frames", std::to_string(20 + kPlantFrames), "--input", script}, FreshDataHome());
    ExpectCleanRun(run);
    ASSERT_FALSE(run.frames.empty()) << run.child.output;
    EXPECT_LE(run.frames.front().frame, 20) << "the plant scene loads after the level select's click";
    const auto later = [](const PlaythroughFrame& a, const PlaythroughFrame& b) { return a.frame < b.frame; };
    const PlaythroughFrame& last = *std::max_element(run.frames.begin(), run.frames.end(), later);
    EXPECT_GE(last.frame - run.frames.front().frame, kPlantFrames - 2) << "the plant ran to the run's end";
    EXPECT_EQ(last.scale, 1.0f) << "the game is not stopped";
    EXPECT_EQ(last.meltdown, 0);
}

TEST_F(PlaythroughTest, Level2MeltdownFollowsItsStageOnceTheProgressPanelUnlockedTheLevelAndTheLevelNeverSucceeds)
{
    // A first start: the script unlocks the levels as a player does.
    const PlaythroughRun run = Play(PlaythroughArguments(Script("level2-meltdown.txt")), FreshDataHome());
    ExpectCleanRun(run);
    ExpectEveryControlReached(run);
    ASSERT_FALSE(run.frames.empty()) << run.child.output;
    const PlaythroughFrame* stage = run.First([](const PlaythroughFrame& f) { return f.stage != 0; });
    ASSERT_NE(stage, nullptr) << "the stage never fired";
    EXPECT_GT(stage->heat, 1000.0f);
    EXPECT_EQ(stage->scale, 0.0f) << "the stage panel pauses the game";
    EXPECT_EQ(stage->overloaded, 0);
    ExpectOverloadLightAndMeltdown(run, stage->frame, stage->frame + 300);
    for (const PlaythroughFrame& frame : run.frames)
    {
        EXPECT_EQ(frame.success, 0) << "frame " << frame.frame;
        EXPECT_EQ(frame.level, 2) << "frame " << frame.frame;
        EXPECT_EQ(frame.highest, 12) << "frame " << frame.frame << ": the progress panel's unlock";
    }
    EXPECT_EQ(run.storedLevel, 2);
    EXPECT_EQ(run.storedHighest, 12);
}

TEST_F(PlaythroughTest, Level8ShopBuysAnAffordableOfferOnceAndHidesBuyForOneItCannotPay)
{
    const PlaythroughRun run = Play(PlaythroughArguments(Script("level8-shop.txt")), FreshDataHome());
    ExpectCleanRun(run);
    ExpectEveryControlReached(run);
    struct ShopStep
    {
        int frame;
        float money;
        int buy;
    };
    // Buy hidden before any offer, then the frames of the script's clicks: offer 1, Buy, offers 9, 7, 9, Buy.
    const ShopStep steps[] = {{19, 1200.0f, 0}, {20, 1200.0f, 1}, {21, 900.0f, 0}, {22, 900.0f, 0}, {23, 900.0f, 1},
                              {24, 900.0f, 0},  {25, 900.0f, 1}, {26, 750.0f, 0}, {39, 750.0f, 0}};
    for (const ShopStep& step : steps)
    {
        const PlaythroughFrame* frame = run.At(step.frame);
        ASSERT_NE(frame, nullptr) << "frame " << step.frame << " not observed\n" << run.child.output;
        EXPECT_EQ(frame->money, step.money) << "frame " << step.frame;
        EXPECT_EQ(frame->buy, step.buy) << "frame " << step.frame;
        EXPECT_EQ(frame->scale, 0.0f) << "frame " << step.frame << ": the intro keeps the game paused";
    }
    EXPECT_EQ(run.storedLevel, 8);
}

TEST_F(PlaythroughTest, PlatformPauseStopsThePlantWhileInactiveAndTheLevelGoesOnWhereItStood)
{
    const PlaythroughRun paused = Play(PlaythroughArguments(Script("level1-pause.txt")), FreshDataHome());
    ExpectCleanRun(paused);
    ExpectEveryControlReached(paused);
    ASSERT_GE(paused.pauses.size(), 2u) << paused.child.output;
    EXPECT_EQ(paused.pauses[0], "pause 200 true");
    EXPECT_EQ(paused.pauses[1], "pause 260 false");
    for (size_t i = 2; i < paused.pauses.size(); ++i)
        EXPECT_EQ(paused.pauses[i].compare(0, 9, "pause -1 "), 0) << "only the end of the run pauses again: " << paused.pauses[i];

    // Resigning draws one more frame, which delivers the pause message; then
    // no frame runs until the application is active again.
    const PlaythroughFrame* resigned = paused.At(200);
    const PlaythroughFrame* active = paused.At(260);
    ASSERT_TRUE(resigned && active) << paused.child.output;
    for (const PlaythroughFrame& frame : paused.frames)
        EXPECT_FALSE(frame.frame > 200 && frame.frame < 260) << "frame " << frame.frame << " ran while the application was inactive";
    EXPECT_EQ(active->heat, resigned->heat) << "no model step while inactive";

    // The same drive without the pause: the plant goes the same way, 60 frames later.
    const PlaythroughRun straight = Play(PlaythroughArguments(Script("level1.txt")), FreshDataHome());
    const PlaythroughFrame* overloadPaused = paused.First([](const PlaythroughFrame& f) { return f.overloaded != 0; });
    const PlaythroughFrame* overloadStraight = straight.First([](const PlaythroughFrame& f) { return f.overloaded != 0; });
    ASSERT_TRUE(overloadPaused && overloadStraight);
    EXPECT_NEAR(overloadPaused->frame - overloadStraight->frame, 60, 2);
    EXPECT_EQ(overloadPaused->heat, overloadStraight->heat);
    EXPECT_EQ(paused.storedLevel, 2);
}

// The mean difference, over the three channels, between vertically
// neighbouring pixels of the water around the brightest point of the
// planet's disc (the sun's highlight), grey land left out: a smooth
// highlight changes by a level or so from row to row, a banded one by many.
double HighlightRowDifference(const PNGPicture& picture)
{
    const auto pixel = [&](int x, int y) { return picture.Pixel(uint32_t(x), uint32_t(y)); };
    const auto brightness = [&](int x, int y) { return int(pixel(x, y)[0]) + pixel(x, y)[1] + pixel(x, y)[2]; };
    const auto water = [&](int x, int y) { return !(std::abs(int(pixel(x, y)[0]) - int(pixel(x, y)[2])) < 25 && pixel(x, y)[0] < 210); };
    int cx = 0, cy = 0;
    for (int y = 150; y < 600; y += 2)
        for (int x = 450; x < 880; x += 2)
            if (brightness(x, y) > brightness(cx, cy))
                cx = x, cy = y;
    double sum = 0.0;
    int pairs = 0;
    for (int y = cy - 60; y < cy + 60; ++y)
        for (int x = cx - 60; x < cx + 60; ++x)
            if (water(x, y) && water(x, y + 1))
            {
                for (int channel = 0; channel < 3; ++channel)
                    sum += std::abs(int(pixel(x, y)[channel]) - int(pixel(x, y + 1)[channel])) / 3.0;
                ++pairs;
            }
    EXPECT_GT(pairs, 2000) << "water around the highlight at " << cx << ", " << cy;
    return pairs ? sum / pairs : 0.0;
}

TEST_F(PlaythroughTest, PlanetEffectsRunThreeHundredFramesOfTheSecondSceneWithoutAnErrorAndTheSunsHighlightShowsNoBands)
{
    // The impact explosive launches and stops, the fire spreader throws its
    // two waves of debris from the shared prefab, the light flickers.
    std::vector<std::string> arguments = PlaythroughArguments(Script("planet-effects.txt"));
    const std::string shot = m_Root + "/planet.png";
    arguments.insert(arguments.end(), {"--screenshot-at", "300", shot});
    const PlaythroughRun run = Play(arguments, FreshDataHome());
    ExpectCleanRun(run);
    EXPECT_NE(run.child.output.find("Scene Planet loaded\n"), std::string::npos) << "the menu's mode button loads the scene\n" << run.child.output;
    // The water's highlight is smooth: no stripes the height data does not have.
    PNGPicture picture;
    std::string error;
    ASSERT_TRUE(ReadPNGForTests(shot, picture, error)) << error;
    EXPECT_LT(HighlightRowDifference(picture), 3.0);
}

TEST_F(PlaythroughTest, PicturesOfTheMenuAreOpaqueAndTheSameFilesInEveryRun)
{
    // Frames count from 0: the run of 61 frames presents frame 60.
    std::vector<std::string> pictures[2];
    for (int run = 0; run < 2; ++run)
    {
        const std::string first = m_Root + "/a" + std::to_string(run) + ".png";
        const std::string second = m_Root + "/b" + std::to_string(run) + ".png";
        const PlaythroughRun played =
            Play({"--seed", "1", "--frames", "61", "--screenshot-at", "30", first, "--screenshot-at", "60", second}, FreshDataHome());
        ExpectCleanRun(played);
        for (const std::string& path : {first, second})
        {
            PNGPicture picture;
            std::string error;
            ASSERT_TRUE(ReadPNGForTests(path, picture, error)) << error << "\n" << played.child.output;
            EXPECT_EQ(picture.width, 1334u);
            EXPECT_EQ(picture.height, 750u);
            // Opaque as the screen: alpha 255 everywhere, the cleared corner the camera's clear colour.
            size_t seeThrough = 0;
            for (size_t i = 3; i < picture.pixels.size(); i += 4)
                seeThrough += picture.pixels[i] != 255;
            EXPECT_EQ(seeThrough, 0u) << path;
            const uint8_t* corner = picture.Pixel(2, 2);
            EXPECT_EQ(std::vector<int>(corner, corner + 4), (std::vector<int>{49, 77, 121, 255})) << path;
            pictures[run].push_back(ReadWholeFile(path));
        }
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the files differ between runs";
}
TEST_F(PlaythroughTest, PlanetOrbitTurnsTheCameraAroundThePlanetFor300FramesWithoutErrors)
{
    const PlaythroughRun run = Play(PlaythroughArguments(Script("planet-orbit.txt")), FreshDataHome());
    ExpectCleanRun(run);
    ExpectEveryControlReached(run);
    EXPECT_NE(run.child.output.find("Scene Planet loaded\n"), std::string::npos) << "the menu's mode button loads the scene\n" << run.child.output;
    // The scene gives the planet its camera and its sun: neither is missing at its build.
    EXPECT_EQ(run.child.output.find("Planet 'Planet' has no"), std::string::npos) << run.child.output;
}

TEST_F(PlaythroughTest, PlanetTouchTakesTapsPinchesAndALineFor300FramesWithoutErrors)
{
    const PlaythroughRun run = Play(PlaythroughArguments(Script("planet-touch.txt")), FreshDataHome());
    ExpectCleanRun(run);
    ExpectEveryControlReached(run);
}

TEST_F(PlaythroughTest, QuitInTheMainMenuEndsTheRunAfterItsFrameWithExitCodeZeroAndNoLaterLifecycleStep)
{
    // The main screen, its language chosen before; Quit pressed in frame 10, a script quit far later.
    const std::string script = WriteScript("quit.txt", "10 click Canvas/StartShownPanel/MainBar/QuitButton\n200 quit\n");
    const PlaythroughRun run = Play({"-v", "--seed", "1", "--input", script}, FreshDataHome(0, "English"));
    ExpectCleanRun(run);
    // Frame 10 runs to its end, then nothing: no frame, no resigning or termination.
    const std::string end = "\nRan 11 frames\n";
    ASSERT_NE(run.child.output.find(end), std::string::npos) << run.child.output;
    EXPECT_EQ(run.child.output.substr(run.child.output.find(end) + end.size()), "") << run.child.output;
    EXPECT_EQ(run.child.output.find("-> applicationWillResignActive()"), std::string::npos) << run.child.output;
    EXPECT_EQ(run.child.output.find("-> applicationWillTerminate()"), std::string::npos) << run.child.output;
}
} // namespace

namespace LockedTileClicks
{
// On a first start level 8's tile lies under its lock: a click there, like
// a tap, does not start the level, and prints why; level 1's tile starts.
TEST_F(PlaythroughTest, Level8ShopTileStaysLockedToAClickOnAFirstStartWhileLevelOnesStarts)
{
    const std::string script = WriteScript("locked.txt", "4 click Canvas/LanguagePanel/English\n6 click Canvas/StartShownPanel/Level8\n"
                                                         "8 click Canvas/StartShownPanel/Level1\n");
    const PlaythroughRun run = Play({"--seed", "1", "--frames", "20", "--input", script}, FreshDataHome());
    ExpectCleanRun(run);
    EXPECT_NE(run.child.output.find("line 2: click Canvas/StartShownPanel/Level8: a tap where the Button is drawn does not reach it\n"),
              std::string::npos)
        << run.child.output;
    EXPECT_EQ(run.child.output.find("Level 8 started"), std::string::npos) << run.child.output;
    EXPECT_NE(run.child.output.find("Level 1 started"), std::string::npos) << run.child.output;
    EXPECT_EQ(run.storedLevel, 1);
}
} // namespace LockedTileClicks
