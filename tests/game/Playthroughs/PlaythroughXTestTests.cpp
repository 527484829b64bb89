// The game in its window under an X server without a screen, pressed as a
// person would: left-button clicks sent through the X server (XTest) at the
// centres of the English button and then of Level 1 load the plant, and a
// drag of the power slider's handle past its track raises the power to its end.
#include <chrono>
#include <sys/wait.h>
#include <thread>
#include "tests/Classes/XServerSupport.h"
#include "tests/Classes/XTestSupport.h"
#include "tests/game/Playthroughs/PlaythroughControlSupport.h"

namespace
{
using namespace std::chrono_literals;

constexpr auto kWindowWait = 30s;

size_t CountOf(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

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
    // The English button's listener calls are counted too: object 100 of the menu is the button.
    std::vector<BundleProbe> Probes() const override
    {
        std::vector<BundleProbe> probes = PlaythroughControlsTest::Probes();
        probes.push_back(BundleProbe{"ButtonClickProbe", "Menu.json", "EnglishClicks", "button", 100});
        return probes;
    }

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

    void Click(const ControlRect& control) const { m_X->Click(m_Window, 750, control.CentreX(), control.CentreY()); }

    // Clicks the language button, then the level button; whether the plant loaded.
    bool ClickIntoTheLevel(const ControlRect& language, const ControlRect& level)
    {
        Click(language);
        std::this_thread::sleep_for(500ms);
        Click(level);
        return WaitFor([&] { return Ended() || Printed("Probe: observe "); }, kWindowWait);
    }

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
    if (menuReady)
    {
        loaded = ClickIntoTheLevel(*english, *level1);
        std::this_thread::sleep_for(500ms);
    }
    CloseWindow();
    const std::string text = ReadWholeFile(m_Output);
    ASSERT_TRUE(menuReady) << "no window with the menu\n" << text << ReadWholeFile(m_Errors);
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
    if (menuReady)
    {
        loaded = ClickIntoTheLevel(*english, *level1);
        std::this_thread::sleep_for(1s);
        // The two intro panels, one above the other, then the handle to past the track's end.
        Click(*resume);
        std::this_thread::sleep_for(500ms);
        Click(*otherResume);
        std::this_thread::sleep_for(500ms);
        m_X->Drag(m_Window, 750, handle->CentreX(), track->x1 + 20.0f, handle->CentreY(), 5);
        full = WaitFor(
            [&] {
                const std::vector<PlaythroughFrame> frames = Observed();
                return Ended() || (!frames.empty() && frames.back().power == 1.0f);
            },
            kWindowWait);
    }
    const std::vector<PlaythroughFrame> frames = Observed();
    CloseWindow();
    const std::string text = ReadWholeFile(m_Output);
    ASSERT_TRUE(menuReady) << "no window with the menu\n" << text << ReadWholeFile(m_Errors);
    EXPECT_TRUE(loaded) << "the clicks never loaded the plant\n" << text;
    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(full && frames.back().power == 1.0f) << "the drag left the power at " << frames.back().power;
    EXPECT_TRUE(WIFEXITED(m_Status) && WEXITSTATUS(m_Status) == 0) << "status " << m_Status << "\n" << text << ReadWholeFile(m_Errors);
    const std::string stored = ReadWholeFile(home + "/quarn3d/Preferences/" + kPreferenceFile);
    EXPECT_EQ(StoredPreferenceInt(stored, Game::kCurrentLevelKey), 1) << "the preferences are on disk: " << stored;
}

TEST_F(PlaythroughWindowTest, WindowResizedThroughTheXServerLaysTheMenuOutAtItsNewSizeAndAClickThereChoosesEnglish)
{
    StartServer();
    if (IsSkipped() || HasFatalFailure())
        return;
    // The menu laid out headless on a view of the resized window's pixels (two to a point there).
    constexpr int kWidth = 1000, kHeight = 500;
    const std::string script = m_Root + "/resize.txt";
    std::ofstream(script) << "4 resize " << kWidth / 2 << " " << kHeight / 2 << "\n";
    const PlaythroughRun survey = Play({"--seed", "1", "--frames", "12", "--input", script}, FreshDataHome());
    const std::vector<ControlRect> before = ControlsPrintedBy(survey.child.output, kMenuControls);
    const std::vector<ControlRect> after = ControlsPrintedBy(survey.child.output, kMenuControls, "control-at-quit");
    const ControlRect* english = FindControl(after, "Canvas/LanguagePanel/English");
    const ControlRect* unscaled = FindControl(before, "Canvas/LanguagePanel/English");
    ASSERT_TRUE(english && unscaled) << survey.child.output;
    ASSERT_FALSE(unscaled->Contains(english->CentreX(), english->CentreY())) << "the button moved off its old centre";

    const std::string home = FreshDataHome();
    const bool menuReady = StartWindow(home);
    if (menuReady)
    {
        // Nothing shows when the player has laid the menu out again, so the
        // waits leave a sanitized player on a busy machine time for it.
        m_X->Resize(m_Window, kWidth, kHeight);
        std::this_thread::sleep_for(3s);
        m_X->Click(m_Window, kHeight, english->CentreX(), english->CentreY());
        std::this_thread::sleep_for(2s);
    }
    CloseWindow();
    const std::string text = ReadWholeFile(m_Output);
    ASSERT_TRUE(menuReady) << "no window with the menu\n" << text << ReadWholeFile(m_Errors);
    EXPECT_TRUE(WIFEXITED(m_Status) && WEXITSTATUS(m_Status) == 0) << "status " << m_Status << "\n" << text << ReadWholeFile(m_Errors);
    const std::string stored = ReadWholeFile(home + "/quarn3d/Preferences/" + kPreferenceFile);
    EXPECT_NE(stored.find("\"" + std::string(Game::kLanguageKey) + "\": \"English\""), std::string::npos) << stored;
}
} // namespace
