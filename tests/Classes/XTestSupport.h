#pragma once
// The window tests' hand on an X server: a connection that finds the
// player's window and sends it clicks, drags, resizes, closes and typing
// through XTest, and a wait for a condition with a time limit.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <cctype>
#include <chrono>
#include <string>
#include <thread>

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
    void Click(Window window, int height, float x, float y) const { Drag(window, height, x, x, y, 0); }

    // The left button pressed at the window's pixel (x0, y), moved in steps to
    // (x1, y) and released there, as a hand drags the mouse.
    void Drag(Window window, int height, float x0, float x1, float y, int steps) const
    {
        MoveTo(window, height, x0, y);
        XTestFakeButtonEvent(m_Display, 1, True, CurrentTime);
        XSync(m_Display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        for (int step = 1; step <= steps; ++step)
            MoveTo(window, height, x0 + (x1 - x0) * float(step) / float(steps), y);
        XTestFakeButtonEvent(m_Display, 1, False, CurrentTime);
        XSync(m_Display, False);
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

    // Types the text's letters, digits and line feeds (Return) as key presses, shift held for capitals.
    void Type(const std::string& text) const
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
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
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
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    Display* m_Display;
};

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
