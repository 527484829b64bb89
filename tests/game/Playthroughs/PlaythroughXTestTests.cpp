// The game in its window under an X server without a screen, pressed as a
// person would: left-button clicks sent through the X server (XTest) at the
// centres of the English button and then of Level 1 load the plant.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include "tests/Classes/XServerSupport.h"
#include "tests/game/Playthroughs/PlaythroughControlSupport.h"

namespace
{
using namespace std::chrono_literals;

constexpr auto kWindowWait = 30s;

// A connection to the test's X server, closed with the object.
class XConnection
{
public:
    explicit XConnection(const std::string& display) : m_Display(XOpenDisplay(display.c_str())) {}
    ~XConnection()
    {
        if (m_Display)
            XCloseDisplay(m_Display);
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;
    Display* Get() const { return m_Display; }

    // The viewable top-level window of the size, searched one level below
    // the root (no window manager reparents it); 0 when there is none.
    Window FindWindow(int width, int height) const
    {
        Window root = DefaultRootWindow(m_Display), parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (!XQueryTree(m_Display, root, &root, &parent, &children, &count))
            return 0;
        for (unsigned int i = 0; i < count && !found; ++i)
        {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_Display, children[i], &attributes) && attributes.map_state == IsViewable &&
                attributes.width == width && attributes.height == height)
                found = children[i];
        }
        if (children)
            XFree(children);
        return found;
    }

    // A left-button click at the window's pixel (x, y) from its bottom left.
    void Click(Window window, int height, float x, float y) const
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(m_Display, window, DefaultRootWindow(m_Display), int(x), height - 1 - int(y), &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_Display, DefaultScreen(m_Display), rootX, rootY, CurrentTime);
        XSync(m_Display, False);
        std::this_thread::sleep_for(100ms);
        XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
        XSync(m_Display, False);
        std::this_thread::sleep_for(100ms);
        XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
        XSync(m_Display, False);
    }

    // Asks the window to close, as a window manager's close button does.
    void Close(Window window) const
    {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_Display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(m_Display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_Display, window, False, NoEventMask, &event);
        XSync(m_Display, False);
    }

private:
    Display* m_Display;
};

// Waits until the condition holds or the time is up; whether it held.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::steady_clock::duration limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

size_t CountOf(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

TEST_F(PlaythroughControlsTest, WindowClicksThroughTheXServerOnEnglishAndLevelOneLoadThePlantOnce)
{
    const std::string xvfb = FindOnPath("Xvfb");
    if (xvfb.empty())
        GTEST_SKIP() << "Xvfb is not installed (package xvfb): the XTest clicks need an X server";
    TestXServer server;
    std::string reason;
    if (!server.Start(xvfb, reason))
        GTEST_SKIP() << "no X server could start for the XTest clicks: " << reason;
    XConnection x(server.Display());
    ASSERT_NE(x.Get(), nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x.Get(), &event, &error, &major, &minor))
        GTEST_SKIP() << "the X server has no XTest extension";

    // Where the buttons are: the headless view and the default window have the same pixels.
    const PlaythroughRun survey = Play({"--seed", "1", "--frames", "3"}, FreshDataHome());
    const std::vector<ControlRect> menu = ControlsPrintedBy(survey.child.output, kMenuControls);
    const ControlRect* english = FindControl(menu, "Canvas/LanguagePanel/English");
    const ControlRect* level1 = FindControl(menu, "Canvas/StartShownPanel/Level1");
    ASSERT_NE(english, nullptr) << survey.child.output;
    ASSERT_NE(level1, nullptr);

    // The windowed player, left running while the test clicks.
    const std::string home = FreshDataHome();
    const std::string output = m_Root + "/window.out", errors = m_Root + "/window.err";
    std::vector<std::string> environment = {"DISPLAY=" + server.Display(), "XDG_DATA_HOME=" + home, "XDG_CACHE_HOME=" + home + "/cache",
                                            "SDL_AUDIODRIVER=dummy"};
    for (char** variable = environ; *variable; ++variable)
    {
        const std::string text = *variable;
        if (text.rfind("DISPLAY=", 0) != 0 && text.rfind("XDG_", 0) != 0 && text.rfind("SDL_AUDIODRIVER=", 0) != 0 &&
            text.rfind("WAYLAND_DISPLAY=", 0) != 0)
            environment.push_back(text);
    }
    std::vector<char*> envp;
    for (std::string& variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    const pid_t pid = StartPlayerChild(m_Player, {"--window", "--seed", "1", m_Data}, output, errors, envp.data());
    ASSERT_NE(pid, 0);
    int status = -1;
    const auto ended = [&] { return waitpid(pid, &status, WNOHANG) == pid; };
    const auto printed = [&](const char* text) { return ReadWholeFile(output).find(text) != std::string::npos; };

    Window window = 0;
    const bool menuReady = WaitFor([&] { return ended() || ((window = x.FindWindow(1334, 750)) && printed("MenuControls: control ")); },
                                   kWindowWait);
    bool loaded = false;
    if (menuReady && window && status == -1)
    {
        x.Click(window, 750, english->CentreX(), english->CentreY());
        std::this_thread::sleep_for(500ms);
        x.Click(window, 750, level1->CentreX(), level1->CentreY());
        loaded = WaitFor([&] { return ended() || printed("Probe: observe "); }, kWindowWait);
        std::this_thread::sleep_for(500ms);
        if (status == -1)
            x.Close(window);
    }
    if (status == -1 && !WaitFor(ended, kWindowWait))
    {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    const std::string text = ReadWholeFile(output);
    ASSERT_TRUE(menuReady && window) << "no window with the menu\n" << text << ReadWholeFile(errors);
    EXPECT_TRUE(loaded) << "the clicks never loaded the plant\n" << text;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status << "\n" << text << ReadWholeFile(errors);
    // Each button's listeners ran once: one level load, one plant start.
    EXPECT_EQ(CountOf(text, "probe Probe: Start"), 1u) << text;
    const std::string stored = ReadWholeFile(home + "/quarn3d/Preferences/" + kPreferenceFile);
    EXPECT_NE(stored.find("\"" + std::string(Game::kLanguageKey) + "\": \"English\""), std::string::npos) << stored;
    EXPECT_EQ(StoredPreferenceInt(stored, Game::kCurrentLevelKey), 1) << stored;
}
} // namespace
