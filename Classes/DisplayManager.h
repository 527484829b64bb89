#pragma once
// The connected screens, one DisplayConnection each, kept up to date from the
// kit's screen notifications; the connection owns the screen's window, view
// and display surface, decides which parts of the surface a rebuild renews,
// and presents it. Main thread only.
#include <cstddef>
#include <cstdint>
#include "Classes/DisplaySurface.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShellScreen;
class ShellView;
class ShellWindow;

class DisplayConnection
{
public:
    // The screen in its preferred mode without overscan compensation.
    explicit DisplayConnection(ShellScreen& screen);
    ~DisplayConnection();
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // The main screen's window and view, made by the application controller (not owned).
    void CreateWithWindowAndView(ShellWindow* window, ShellView* view);
    // A window and view of the connection's own; not for the main screen.
    void CreateView(bool useForRendering, bool showRightAway = true);
    void ShouldShowWindow(bool show);
    void InitRendering();
    void RecreateSurface(const RenderingSurfaceParams& params);
    void Present();
    // Takes effect after the next present.
    void RequestRenderingResolution(double width, double height);

    ShellScreen& GetScreen() const { return *m_Screen; }
    ShellWindow* GetWindow() const { return m_Window; }
    ShellView* GetView() const { return m_View; }
    double GetScreenWidth() const { return m_ScreenWidth; }
    double GetScreenHeight() const { return m_ScreenHeight; }
    QuarnDisplaySurfaceBase* GetSurface() const { return m_Surface; }
    // The record as the API's; asking for the other API's is a programming error.
    QuarnDisplaySurfaceGLES* GetSurfaceGLES() const;
    bool NeedsRecreateSurface() const { return m_NeedRecreateSurface; }
    double GetRequestedRenderingWidth() const { return m_RequestedWidth; }
    double GetRequestedRenderingHeight() const { return m_RequestedHeight; }

private:
    bool m_NeedRecreateSurface = false;
    double m_RequestedWidth = -1.0;
    double m_RequestedHeight = -1.0;
    ShellScreen* m_Screen;
    ShellWindow* m_Window = nullptr;
    ShellView* m_View = nullptr;
    double m_ScreenWidth = 0.0;
    double m_ScreenHeight = 0.0;
    QuarnDisplaySurfaceBase* m_Surface = nullptr;
    bool m_OwnsWindowAndView = false;
};

class DisplayManager
{
public:
    // Makes the singleton; a second call is a programming error and keeps the first.
    static void Initialize();
    // The singleton, made on first use.
    static DisplayManager& Instance();
    static bool Exists();
    static void DestroyForTests();

    DisplayConnection* GetMainDisplay() const { return m_MainDisplay; }
    size_t GetDisplayCount() const { return m_Connections.size(); }
    bool DisplayAvailable(const ShellScreen* screen) const { return Display(screen) != nullptr; }
    DisplayConnection* Display(const ShellScreen* screen) const;
    // A key that is not a screen (null) is a programming error.
    DisplayConnection* operator[](const ShellScreen* screen) const;

    // Hands the screens (main first, at most the engine's eight) to the engine's list.
    void UpdateDisplayListCacheInQuarn();
    // The connections with a surface, in order (the main one first).
    template <class Function>
    void EnumerateDisplays(Function function, bool skipMain = false) const
    {
        for (const Entry& entry : m_Connections)
        {
            if (entry.connection->GetSurface() && !(skipMain && entry.connection == m_MainDisplay))
                function(*entry.connection);
        }
    }
    void StartFrameRendering();
    void EndFrameRendering();
    void Present();

private:
    struct Entry
    {
        ShellScreen* screen;
        DisplayConnection* connection;
    };

    DisplayManager();
    ~DisplayManager();
    void RegisterScreen(ShellScreen& screen);
    void ScreenDidConnect(ShellScreen& screen);
    void ScreenDidDisconnect(ShellScreen& screen);
    static void OnScreenNotification(const struct ShellNotification& notification, void* observer);

    dynamic_array<Entry> m_Connections;
    DisplayConnection* m_MainDisplay = nullptr;
};

// Functions for the engine.
int32_t QueryDisplayCount();
// The engine's settings at the drawable size.
RenderingSurfaceParams DefaultRenderingSurfaceParams();
// Creates the display's view and surface first when it has none.
void EnsureDisplaySurface(DisplayConnection* connection);
int32_t MainDisplayIndex();
// The main display's OpenGL ES context; both names are the same function.
void* MainDisplayContextGLES();
void* GetMainDisplayContextGLES();
// The main screen's maximum on kits from 10.3, else 30.
int32_t MaxFramesPerSecond();
void StartFrameRenderingAllDisplays();
// Clamped to 0..1.
void SetScreenBrightness(float brightness);
float GetScreenBrightness();
// The content scale for a screen: 1 when its native scale is unknown (0 or
// NaN), the engine's fixed-DPI scale when positive, else the native scale.
float ScreenScaleFactor(const ShellScreen& screen);
