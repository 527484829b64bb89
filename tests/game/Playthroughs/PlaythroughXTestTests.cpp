// The game in its window under an X server without a screen, pressed as a
// person would: left-button clicks sent through the X server (XTest) at the
// centres of the English button and then of Level 1 load the plant, and a
// drag of the power slider's handle past its track raises the power to its end.
#include <chrono>
#include <cmath>
#include <sys/wait.h>
#include "tests/Classes/XServerSupport.h"
#include "tests/Classes/XTestSupport.h"
#include "tests/game/Playthroughs/PlaythroughControlSupport.h"

namespace
{
using namespace std::chrono_literals;

constexpr auto kWindowWait = 30s;

// The windowed player on a screenless X server, driven through XTest.
class PlaythroughWindowTest : public PlaythroughControlsTest
{
protected:
    void TearDown() override
    {
        m_Session.Kill();
        PlaythroughControlsTest::TearDown();
    }
    void StartServer() { m_Session.StartServer(); }
    // The listener calls of the English button (object 100 of the menu) and
    // of level 1's two intro panels' Resume buttons (objects 477 and 428 of
    // the plant) are counted too, the menu's controls printed again after a
    // resize, and both scenes print a line each frame.
    std::vector<BundleProbe> Probes() const override
    {
        std::vector<BundleProbe> probes = PlaythroughControlsTest::Probes();
        for (const char* scene : {"Menu.json", "Plant.json"})
            probes.push_back(BundleProbe{"FrameProbe", scene, "Frames", nullptr});
        probes.push_back(BundleProbe{"ButtonClickProbe", "Menu.json", "EnglishClicks", "button", 100});
        probes.push_back(BundleProbe{"ButtonClickProbe", "Plant.json", "SecondIntroResumeClicks", "button", 477});
        probes.push_back(BundleProbe{"ButtonClickProbe", "Plant.json", "MessageResumeClicks", "button", 428});
        probes.push_back(BundleProbe{"ResizedControlRectProbe", "Menu.json", kResizedMenuControls, "rootObject", 10});
        return probes;
    }
    static constexpr const char* kResizedMenuControls = "MenuResized";

    // The windowed player on the data home, left running while the test
    // clicks; true once its window shows the menu.
    bool StartWindow(const std::string& home)
    {
        m_Output = m_Root + "/window.out";
        m_Errors = m_Root + "/window.err";
        const bool ready = m_Session.StartPlayer(m_Player, {"--window", "--seed", "1", m_Data}, home, m_Output, m_Errors, 1334, 750,
                                                 [&] { return Printed("MenuControls: control "); }, kWindowWait);
        m_Window = m_Session.GetWindow();
        m_X = &m_Session.X();
        return ready;
    }

    bool Ended() { return m_Session.Ended(); }
    bool Printed(const char* text) const { return ReadWholeFile(m_Output).find(text) != std::string::npos; }

    // Closes the window unless the player ended, and waits for its end.
    void CloseWindow()
    {
        m_Session.CloseWindow(kWindowWait);
        m_Status = m_Session.WaitStatus();
    }

    // Each step of the click in frames of its own.
    void Click(const ControlRect& control) { m_X->Click(m_Window, 750, control.CentreX(), control.CentreY(), [&] { WaitForFrames(2); }); }

    // Clicks the control and waits until the probe of the object prints that
    // its button was clicked; whether it was.
    bool ClickAndWait(const ControlRect& control, const char* probe)
    {
        const std::string clicked = std::string("probe ") + probe + ": clicked";
        Click(control);
        return WaitFor([&] { return Ended() || Printed(clicked.c_str()); }, kWindowWait) && Printed(clicked.c_str());
    }

    // Clicks the language button and, once its click has come through (the
    // level buttons show from then on), the level button; whether the plant loaded.
    bool ClickIntoTheLevel(const ControlRect& language, const ControlRect& level)
    {
        if (!ClickAndWait(language, "EnglishClicks"))
            return false;
        Click(level);
        return WaitFor([&] { return Ended() || Printed("Probe: observe "); }, kWindowWait) && Printed("Probe: observe ");
    }

    // The control as the player last laid it out after a resize (no path before one).
    ControlRect LastResizedLayoutOf(const std::string& path) const
    {
        const std::vector<ControlRect> controls = ControlsPrintedBy(ReadWholeFile(m_Output), kResizedMenuControls);
        for (auto at = controls.rbegin(); at != controls.rend(); ++at)
            if (at->path == path)
                return *at;
        return ControlRect();
    }

    // The player's last layout after a resize: from the last time its first control was printed.
    std::vector<ControlRect> LastResizedLayout() const
    {
        const std::vector<ControlRect> controls = ControlsPrintedBy(ReadWholeFile(m_Output), kResizedMenuControls);
        auto first = controls.end();
        for (auto at = controls.begin(); at != controls.end(); ++at)
            if (at->path == controls.front().path)
                first = at;
        return std::vector<ControlRect>(first, controls.end());
    }

    // Whether the window shows, inside either end of the control on its
    // centre's row (clear of a centred label), the colour the layout's
    // graphics give it there.
    bool WindowShowsControl(const std::vector<ControlRect>& layout, const ControlRect& control, int height, std::string& seen) const
    {
        bool shown = true;
        for (const float x : {control.x0 + 6.0f, control.x1 - 6.0f})
        {
            float colour[3];
            uint8_t rgb[3] = {};
            ComposedColourAt(layout, layout.size(), x, control.CentreY(), colour);
            const bool read = m_X->ReadPixel(m_Window, height, x, control.CentreY(), rgb);
            shown = shown && read && PixelShows(rgb, colour, 3);
            seen += " (" + std::to_string(rgb[0]) + ", " + std::to_string(rgb[1]) + ", " + std::to_string(rgb[2]) + ")";
        }
        return shown;
    }

    // Whether the data home's preferences hold English as the chosen language.
    bool StoresEnglish(const std::string& home) const
    {
        const std::string stored = ReadWholeFile(home + "/quarn3d/Preferences/" + kPreferenceFile);
        return stored.find("\"" + std::string(Game::kLanguageKey) + "\": \"English\"") != std::string::npos;
    }

    // Waits until the player has printed count more frames, in the menu or
    // the plant: from the second on they began after what was just sent, and
    // the scenes' own scripts ran before each line; false when the player
    // ended first or the time ran out.
    bool WaitForFrames(size_t count) { return m_Session.WaitForMore("probe Frames: frame ", count, kWindowWait); }

    // What the frame observer printed so far.
    std::vector<PlaythroughFrame> Observed() const
    {
        std::vector<PlaythroughFrame> frames;
        for (const std::string& text : ProbeLines(ReadWholeFile(m_Output), "Probe", "observe"))
        {
            PlaythroughFrame frame;
            if (ParsePlaythroughFrame("observe " + text, frame))
                frames.push_back(frame);
        }
        return frames;
    }

    // The product name of the game's player settings, as its content gives it.
    std::string ProductName() const
    {
        const std::string settings = ReadWholeFile(m_Source + "/game/content/globalgamemanagers.json");
        const std::string key = "\"productName\": \"";
        const size_t at = settings.find(key);
        return at == std::string::npos ? std::string("?") : settings.substr(at + key.size(), settings.find('"', at + key.size()) - at - key.size());
    }

    XTestWindowSession m_Session;
    const XConnection* m_X = nullptr;
    std::string m_Output, m_Errors;
    int m_Status = -1;
    Window m_Window = 0;
};

TEST_F(PlaythroughWindowTest, WindowClicksThroughTheXServerOnEnglishAndLevelOneLoadThePlantOnce)
{
    StartServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    // Where the buttons are: the headless view and the default window have the same pixels.
    const PlaythroughRun survey = Play({"--seed", "1", "--frames", "3"}, FreshDataHome());
    const std::vector<ControlRect> menu = ControlsPrintedBy(survey.child.output, kMenuControls);
    const ControlRect* english = FindControl(menu, "Canvas/LanguagePanel/English");
    const ControlRect* level1 = FindControl(menu, "Canvas/StartShownPanel/Level1");
    ASSERT_NE(english, nullptr) << survey.child.output;
    ASSERT_NE(level1, nullptr);

    const std::string home = FreshDataHome();
    const bool menuReady = StartWindow(home);
    bool loaded = false;
    std::string title;
    if (menuReady)
    {
        title = m_X->Title(m_Window);
        loaded = ClickIntoTheLevel(*english, *level1);
        // A few frames more, in which a second load would show.
        if (loaded)
            WaitForFrames(15);
    }
    CloseWindow();
    const std::string text = ReadWholeFile(m_Output);
    ASSERT_TRUE(menuReady) << "no window with the menu\n" << text << ReadWholeFile(m_Errors);
    EXPECT_EQ(title, ProductName()) << "the window bears the game's name";
    EXPECT_TRUE(loaded) << "the clicks never loaded the plant\n" << text;
    EXPECT_TRUE(WIFEXITED(m_Status) && WEXITSTATUS(m_Status) == 0) << "status " << m_Status << "\n" << text << ReadWholeFile(m_Errors);
    // Each button's listeners ran once: one language choice, one level load and so one plant start.
    EXPECT_EQ(CountOf(text, "probe EnglishClicks: clicked"), 1u) << text;
    EXPECT_EQ(CountOf(text, "probe Probe: Start"), 1u) << text;
    const std::string stored = ReadWholeFile(home + "/quarn3d/Preferences/" + kPreferenceFile);
    EXPECT_NE(stored.find("\"" + std::string(Game::kLanguageKey) + "\": \"English\""), std::string::npos) << stored;
    EXPECT_EQ(StoredPreferenceInt(stored, Game::kCurrentLevelKey), 1) << stored;
}

TEST_F(PlaythroughWindowTest, WindowDragOfThePowerHandleThroughTheXServerRaisesThePowerToItsEnd)
{
    StartServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    // The menu's and the plant's controls, laid out headless by level1.txt's clicks up to the panels' resumes.
    const std::string script = m_Root + "/survey.txt";
    std::ofstream(script) << "10 click Canvas/LanguagePanel/English\n12 click Canvas/StartShownPanel/Level1\n";
    const PlaythroughRun survey = Play({"--seed", "1", "--frames", "30", "--input", script}, FreshDataHome());
    const std::vector<ControlRect> menu = ControlsPrintedBy(survey.child.output, kMenuControls);
    const std::vector<ControlRect> plant = ControlsPrintedBy(survey.child.output, kPlantControls);
    const ControlRect* english = FindControl(menu, "Canvas/LanguagePanel/English");
    const ControlRect* level1 = FindControl(menu, "Canvas/StartShownPanel/Level1");
    const ControlRect* resume = FindControl(plant, "Canvas/Level01/SecondIntroPanel/Resume");
    const ControlRect* otherResume = FindControl(plant, "Canvas/Level01/MessagePanel/Resume");
    const ControlRect* handle = FindControl(plant, "Canvas/PowerSliderObject/HandleSlideArea/Handle");
    const ControlRect* track = FindControl(plant, "Canvas/PowerSliderObject/Background");
    ASSERT_TRUE(english && level1 && resume && otherResume && handle && track) << survey.child.output;

    const std::string home = FreshDataHome();
    const bool menuReady = StartWindow(home);
    bool loaded = false, full = false;
    const char* stuck = "no window";
    if (menuReady)
    {
        loaded = ClickIntoTheLevel(*english, *level1);
        // The level's set-up shows its two intro panels and stops the plant's
        // clock (a frame observed at time scale 0); then each panel's Resume
        // button, each click waited for, and the handle to past the track's end.
        const bool introShown = loaded && WaitFor(
                                              [&] {
                                                  const std::vector<PlaythroughFrame> frames = Observed();
                                                  return Ended() || (!frames.empty() && frames.back().scale == 0.0f);
                                              },
                                              kWindowWait);
        if (!introShown)
            stuck = loaded ? "the intro panels never stopped the plant's clock" : "the plant never loaded";
        else if (!ClickAndWait(*resume, "SecondIntroResumeClicks"))
            stuck = "the second intro panel's Resume never took the click";
        else if (!ClickAndWait(*otherResume, "MessageResumeClicks"))
            stuck = "the message panel's Resume never took the click";
        else
        {
            // Each step of the drag is taken in by frames of its own.
            m_X->Drag(m_Window, 750, handle->CentreX(), track->x1 + 20.0f, handle->CentreY(), 5, [&] { WaitForFrames(3); });
            full = WaitFor(
                [&] {
                    const std::vector<PlaythroughFrame> frames = Observed();
                    return Ended() || (!frames.empty() && frames.back().power == 1.0f);
                },
                kWindowWait);
            stuck = "the drag never raised the power to its end";
        }
    }
    const std::vector<PlaythroughFrame> frames = Observed();
    CloseWindow();
    const std::string text = ReadWholeFile(m_Output);
    ASSERT_TRUE(menuReady) << "no window with the menu\n" << text << ReadWholeFile(m_Errors);
    EXPECT_TRUE(loaded) << "the clicks never loaded the plant\n" << text;
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(full && frames.back().power == 1.0f) << stuck << "; the power stood at " << frames.back().power << "\n" << text;
    EXPECT_TRUE(WIFEXITED(m_Status) && WEXITSTATUS(m_Status) == 0) << "status " << m_Status << "\n" << text << ReadWholeFile(m_Errors);
    const std::string stored = ReadWholeFile(home + "/quarn3d/Preferences/" + kPreferenceFile);
    EXPECT_EQ(StoredPreferenceInt(stored, Game::kCurrentLevelKey), 1) << "the preferences are on disk: " << stored;
}

TEST_F(PlaythroughWindowTest, WindowResizedThroughTheXServerToThreeShapesDrawsTheMenuWhereItLaysItOutAndClicksThereChooseEnglishAndLoadTheLevelDrawnAtTheLastShape)
{
    StartServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    // The window's shapes in pixels, narrower, squarer and wider than the
    // 1334 x 750 it opens at; the menu laid out headless on views of the
    // same pixels (two to a point there), resized at frames 4, 8 and 12.
    struct Shape
    {
        int width, height;
    };
    constexpr Shape kShapes[] = {{900, 700}, {750, 750}, {2000, 600}};
    const std::string script = m_Root + "/resize.txt";
    {
        std::ofstream out(script);
        for (size_t shape = 0; shape < std::size(kShapes); ++shape)
            out << 4 + 4 * shape << " resize " << kShapes[shape].width / 2 << " " << kShapes[shape].height / 2 << "\n";
    }
    const PlaythroughRun survey = Play({"--seed", "1", "--frames", "16", "--input", script}, FreshDataHome());
    const std::vector<ControlRect> before = ControlsPrintedBy(survey.child.output, kMenuControls);
    const ControlRect* unscaled = FindControl(before, "Canvas/LanguagePanel/English");
    ASSERT_NE(unscaled, nullptr) << survey.child.output;
    // The English button after each resize: its path comes once in each of the probe's layouts.
    std::vector<ControlRect> english;
    for (const ControlRect& control : ControlsPrintedBy(survey.child.output, kResizedMenuControls))
        if (control.path == unscaled->path)
            english.push_back(control);
    ASSERT_EQ(english.size(), std::size(kShapes)) << survey.child.output;
    for (const ControlRect& shown : english)
        ASSERT_FALSE(unscaled->Contains(shown.CentreX(), shown.CentreY())) << "the button moved off its old centre";
    // Level 1's tile and, once it is clicked, the plant's pump, laid out headless at the last shape.
    const Shape& last = kShapes[std::size(kShapes) - 1];
    const std::string plantScript = m_Root + "/resize-plant.txt";
    std::ofstream(plantScript) << "4 resize " << last.width / 2 << " " << last.height / 2 << "\n8 click Canvas/LanguagePanel/English\n"
                               << "10 click Canvas/StartShownPanel/Level1\n";
    const PlaythroughRun plantSurvey = Play({"--seed", "1", "--frames", "40", "--input", plantScript}, FreshDataHome());
    const std::vector<ControlRect> plantAtLast = ControlsPrintedBy(plantSurvey.child.output, kPlantControls);
    const std::vector<ControlRect> menuAtLast = ControlsPrintedBy(plantSurvey.child.output, kResizedMenuControls);
    const ControlRect* level1 = FindControl(menuAtLast, "Canvas/StartShownPanel/Level1");
    const ControlRect* pump = FindControl(plantAtLast, "Canvas/Pump");
    ASSERT_TRUE(level1 && pump) << plantSurvey.child.output;

    const std::string home = FreshDataHome();
    const bool menuReady = StartWindow(home);
    size_t shapesShown = 0;
    bool clicked = false;
    std::string seen;
    for (size_t shape = 0; menuReady && shape < std::size(kShapes) && shapesShown == shape; ++shape)
    {
        // The player prints the menu's controls again once it has laid the
        // menu out at the window's new size; the window then draws the
        // button there, once a frame drawn at the new size has been shown.
        const ControlRect& expected = english[shape];
        m_X->Resize(m_Window, kShapes[shape].width, kShapes[shape].height);
        const bool laidOut = WaitFor(
            [&] {
                const ControlRect shown = LastResizedLayoutOf(expected.path);
                return Ended() || (std::abs(shown.CentreX() - expected.CentreX()) <= 1.0f && std::abs(shown.CentreY() - expected.CentreY()) <= 1.0f);
            },
            kWindowWait);
        const std::string at = " at " + std::to_string(kShapes[shape].width) + " x " + std::to_string(kShapes[shape].height) + ":";
        const bool drawn = laidOut && !Ended() && WaitFor(
                                                      [&] {
                                                          seen = at;
                                                          return Ended() || WindowShowsControl(LastResizedLayout(), LastResizedLayoutOf(expected.path),
                                                                                               kShapes[shape].height, seen);
                                                      },
                                                      kWindowWait) &&
                           !Ended();
        if (drawn)
            ++shapesShown;
    }
    bool plantShown = false;
    if (shapesShown == std::size(kShapes))
    {
        // The click's language choice is written to the preferences at once;
        // then Level 1's tile loads the plant, which the window draws at the same shape.
        m_X->Click(m_Window, last.height, english.back().CentreX(), english.back().CentreY(), [&] { WaitForFrames(2); });
        clicked = WaitFor([&] { return Ended() || (Printed("probe EnglishClicks: clicked") && StoresEnglish(home)); }, kWindowWait);
        if (clicked && !Ended())
        {
            m_X->Click(m_Window, last.height, level1->CentreX(), level1->CentreY(), [&] { WaitForFrames(2); });
            plantShown = WaitFor(
                             [&] {
                                 seen = " the plant:";
                                 return Ended() || (Printed("PlantControls: control ") && WindowShowsControl(plantAtLast, *pump, last.height, seen));
                             },
                             kWindowWait) &&
                         !Ended();
        }
    }
    CloseWindow();
    const std::string text = ReadWholeFile(m_Output);
    ASSERT_TRUE(menuReady) << "no window with the menu\n" << text << ReadWholeFile(m_Errors);
    EXPECT_EQ(shapesShown, std::size(kShapes)) << "the window shows" << seen << " where the English button is laid out\n" << text;
    EXPECT_TRUE(clicked && Printed("probe EnglishClicks: clicked")) << "the click never reached the English button\n" << text;
    EXPECT_TRUE(plantShown) << "the window shows" << seen << " where the pump is laid out\n" << text;
    EXPECT_TRUE(WIFEXITED(m_Status) && WEXITSTATUS(m_Status) == 0) << "status " << m_Status << "\n" << text << ReadWholeFile(m_Errors);
    EXPECT_TRUE(StoresEnglish(home)) << ReadWholeFile(home + "/quarn3d/Preferences/" + kPreferenceFile);
}

TEST_F(PlaythroughWindowTest, WindowClickOnTheMainMenusQuitEndsTheRunAfterItsFrameWithExitCodeZero)
{
    StartServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    // The main screen, the language chosen before; Quit where it is laid out headless.
    const PlaythroughRun survey = Play({"--seed", "1", "--frames", "3"}, FreshDataHome(0, "English"));
    const std::vector<ControlRect> menu = ControlsPrintedBy(survey.child.output, kMenuControls);
    const ControlRect* quit = FindControl(menu, "Canvas/StartShownPanel/MainBar/QuitButton");
    ASSERT_TRUE(quit && quit->active) << survey.child.output;

    const bool menuReady = StartWindow(FreshDataHome(0, "English"));
    bool ended = false;
    if (menuReady)
    {
        Click(*quit);
        ended = WaitFor([&] { return Ended(); }, kWindowWait);
    }
    CloseWindow();
    const std::string text = ReadWholeFile(m_Output);
    ASSERT_TRUE(menuReady) << "no window with the menu\n" << text << ReadWholeFile(m_Errors);
    EXPECT_TRUE(ended) << "the window stayed open after Quit\n" << text;
    EXPECT_TRUE(WIFEXITED(m_Status) && WEXITSTATUS(m_Status) == 0) << "status " << m_Status << "\n" << text << ReadWholeFile(m_Errors);
    // The run's own end: its frame count after the menu's last frame.
    const size_t ran = text.rfind("\nRan ");
    ASSERT_NE(ran, std::string::npos) << text;
    EXPECT_EQ(text.find("probe Frames: frame ", ran), std::string::npos) << "no frame after the run's end\n" << text;
}
} // namespace
