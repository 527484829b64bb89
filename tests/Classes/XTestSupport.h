#pragma once
// The window tests' hand on an X server: a connection that finds the
// player's window and sends it clicks, drags, resizes, closes and typing
// through XTest, a wait for a condition with a time limit, and a session of
// a screenless server with one player window on it.
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cctype>
#include <cstdint>
#include <chrono>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include "tests/Classes/PlayerRunSupport.h"
#include "tests/Classes/XServerSupport.h"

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

    // A left-button click at the window's pixel (x, y) from its bottom left;
    // afterEach runs after the move there and after the press (see Drag).
    void Click(Window window, int height, float x, float y, const std::function<void()>& afterEach) const
    {
        Drag(window, height, x, x, y, 0, afterEach);
    }

    // The pointer moved to the window's pixel (x0, y), the left button pressed
    // there, moved in steps to (x1, y) and released there, as a hand drags the
    // mouse. After the first move, the press and each step, afterEach runs: it
    // waits until the program has taken that in, so that however slow the
    // program is it sees each of them in a frame of its own rather than the
    // whole gesture in one.
    void Drag(Window window, int height, float x0, float x1, float y, int steps, const std::function<void()>& afterEach) const
    {
        MoveTo(window, height, x0, y);
        afterEach();
        XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
        XSync(m_Display, False);
        afterEach();
        for (int step = 1; step <= steps; ++step)
        {
            MoveTo(window, height, x0 + (x1 - x0) * float(step) / float(steps), y);
            afterEach();
        }
        XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
        XSync(m_Display, False);
    }

    // The colour the window shows at its pixel (x, y) from its bottom left,
    // as 8-bit red, green and blue; false outside the window.
    bool ReadPixel(Window window, int height, float x, float y, uint8_t rgb[3]) const
    {
        XImage* image = XGetImage(m_Display, window, int(x), height - 1 - int(y), 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return false;
        const unsigned long pixel = XGetPixel(image, 0, 0);
        const unsigned long masks[3] = {image->red_mask, image->green_mask, image->blue_mask};
        for (int channel = 0; channel < 3; ++channel)
        {
            unsigned long mask = masks[channel], value = pixel & mask;
            while (mask && !(mask & 1))
                mask >>= 1, value >>= 1;
            rgb[channel] = uint8_t(mask ? value * 255 / mask : 0);
        }
        XDestroyImage(image);
        return true;
    }

    // The window's title as the window manager reads it; empty without one.
    std::string Title(Window window) const
    {
        char* name = nullptr;
        if (!XFetchName(m_Display, window, &name) || !name)
            return std::string();
        const std::string title = name;
        XFree(name);
        return title;
    }

    // Resizes the window as a window manager would.
    void Resize(Window window, int width, int height) const
    {
        XResizeWindow(m_Display, window, unsigned(width), unsigned(height));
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

    // Types the text's letters, digits and line feeds (Return) as key presses,
    // shift held for capitals; afterEach runs after each key (see Drag).
    void Type(const std::string& text, const std::function<void()>& afterEach) const
    {
        const KeyCode shift = XKeysymToKeycode(m_Display, XK_Shift_L);
        for (const char c : text)
        {
            const char lower = char(std::tolower(static_cast<unsigned char>(c)));
            const KeySym symbol = c == '\n' ? KeySym(XK_Return) : XStringToKeysym(std::string(1, lower).c_str());
            const KeyCode key = XKeysymToKeycode(m_Display, symbol);
            const bool capital = lower != c;
            if (capital)
                XTestFakeKeyEvent(m_Display, shift, True, CurrentTime);
            XTestFakeKeyEvent(m_Display, key, True, CurrentTime);
            XTestFakeKeyEvent(m_Display, key, False, CurrentTime);
            if (capital)
                XTestFakeKeyEvent(m_Display, shift, False, CurrentTime);
            XSync(m_Display, False);
            afterEach();
        }
    }

private:
    // The pointer to the window's pixel (x, y) from its bottom left.
    void MoveTo(Window window, int height, float x, float y) const
    {
        int rootX = 0, rootY = 0;
        Window child = 0;
        XTranslateCoordinates(m_Display, window, DefaultRootWindow(m_Display), int(x), height - 1 - int(y), &rootX, &rootY, &child);
        XTestFakeMotionEvent(m_Display, DefaultScreen(m_Display), rootX, rootY, CurrentTime);
        XSync(m_Display, False);
    }

    Display* m_Display;
};

// How often the word stands in the text.
inline size_t CountOf(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        ++count;
    return count;
}

// Waits until the condition holds or the time is up; whether it held.
template <class Condition>
inline bool WaitFor(Condition condition, std::chrono::steady_clock::duration limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A screenless X server, the test's connection to it and one player window
// started on it; the player is killed with the object if it still runs.
class XTestWindowSession
{
public:
    XTestWindowSession() = default;
    ~XTestWindowSession() { Kill(); }
    XTestWindowSession(const XTestWindowSession&) = delete;
    XTestWindowSession& operator=(const XTestWindowSession&) = delete;

    // Starts the X server; the calling test is skipped where there is none or it lacks XTest.
    void StartServer()
    {
        const std::string xvfb = FindOnPath("Xvfb");
        if (xvfb.empty())
            GTEST_SKIP() << "Xvfb is not installed (package xvfb): the XTest clicks need an X server";
        std::string reason;
        if (!m_Server.Start(xvfb, reason))
            GTEST_SKIP() << "no X server could start for the XTest clicks: " << reason;
        m_X = std::make_unique<XConnection>(m_Server.Display());
        ASSERT_NE(m_X->Get(), nullptr);
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(m_X->Get(), &event, &error, &major, &minor))
            GTEST_SKIP() << "the X server has no XTest extension";
    }

    // The player with the arguments on the server's display, its sound on
    // SDL's dummy driver and its data and cache below home, left running;
    // true once its window of the size is viewable and ready() holds.
    template <class Ready>
    bool StartPlayer(const std::string& player, const std::vector<std::string>& arguments, const std::string& home, const std::string& output,
                     const std::string& errors, int width, int height, Ready ready, std::chrono::steady_clock::duration limit)
    {
        std::vector<std::string> environment = {"DISPLAY=" + m_Server.Display(), "XDG_DATA_HOME=" + home, "XDG_CACHE_HOME=" + home + "/cache",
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
        m_Output = output;
        m_Pid = StartPlayerChild(player, arguments, output, errors, envp.data());
        if (m_Pid <= 0)
            return false;
        return WaitFor([&] { return Ended() || ((m_Window = m_X->FindWindow(width, height)) && ready()); }, limit) && m_Window && m_Status == -1;
    }

    bool Ended()
    {
        if (m_Pid > 0 && waitpid(m_Pid, &m_Status, WNOHANG) == m_Pid)
            m_Pid = 0;
        return m_Pid == 0;
    }

    // Closes the window unless the player ended, and waits for its end (killing it past the limit).
    void CloseWindow(std::chrono::steady_clock::duration limit)
    {
        if (!Ended())
            m_X->Close(m_Window);
        if (!WaitFor([&] { return Ended(); }, limit))
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, &m_Status, 0);
            m_Pid = 0;
        }
    }

    // Ends a player still running at once.
    void Kill()
    {
        if (m_Pid > 0)
        {
            kill(m_Pid, SIGKILL);
            waitpid(m_Pid, nullptr, 0);
            m_Pid = 0;
        }
    }

    // Waits until the player's output holds count more of the line than now
    // (a frame probe's line: count frames begun after what was just sent);
    // false when the player ended first or the time ran out.
    bool WaitForMore(const std::string& line, size_t count, std::chrono::steady_clock::duration limit)
    {
        const size_t seen = CountOf(ReadWholeFile(m_Output), line);
        return WaitFor([&] { return Ended() || CountOf(ReadWholeFile(m_Output), line) >= seen + count; }, limit) && !Ended();
    }

    const XConnection& X() const { return *m_X; }
    Window GetWindow() const { return m_Window; }
    // The player's wait status once it ended; -1 before.
    int WaitStatus() const { return m_Status; }

private:
    TestXServer m_Server;
    std::unique_ptr<XConnection> m_X;
    std::string m_Output;
    pid_t m_Pid = 0;
    int m_Status = -1;
    Window m_Window = 0;
};
