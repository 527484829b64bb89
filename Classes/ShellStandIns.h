#pragma once
// The calls of the application controller into the shell's window, views,
// view controllers, display manager, display surfaces, keyboard and motion
// sensors. The window's, the view controllers', the display manager's and
// the main view's calls reach them; the rest do not exist yet: each is a
// no-op under the name of what it will do, and the objects it would make are
// null.
#include <cstdint>

class DisplayConnection;
class QuarnView;
class ShellView;
class ShellViewController;
class ShellWindow;

// The window over the main screen's bounds.
ShellWindow* CreateMainWindow();
void BeginGeneratingDeviceOrientationNotifications();
// The rendering view's class set-up for the chosen API.
void InitializeRenderingViewForAPI(int renderingAPI);

void InitializeDisplayManager();
DisplayConnection* GetMainDisplayConnection();
void CreateDisplayWithWindowAndView(DisplayConnection* display, ShellWindow* window, QuarnView* view);
void UpdateDisplayListCacheInQuarn();
// The main display's surface record and context.
void InitMainDisplayRendering();
// Marks the main display's surface as the one scripts' screenshots capture.
void AllowMainDisplayScreenshot();
// Presents every display's frame.
void PresentDisplays();

void InitRenderingMTL();

void RecreateRenderingSurfaceIfNeeded(QuarnView* view);
// Until the main view lays itself out: the main display at its drawable
// size with the engine's settings, handed to the engine as its back buffer.
void RecreateRenderingSurface(QuarnView* view);
void ProcessKeyboard(QuarnView* view);
// 1 portrait until the view knows its content's orientation.
int GetContentOrientation(QuarnView* view);

void InitializeKeyboardDelegate();
// The full-screen movie that keeps the engine paused, and its resumption
// when the application becomes active again.
bool IsFullScreenMoviePlaying();
void TryResumeFullScreenMovie();
// While the movie keeps the engine paused, each refresh draws its frame into
// the main display's back buffer and presents it.
void PresentFullScreenMovie();

void AddSubview(ShellView* parent, ShellView* child);
void RemoveFromSuperview(ShellView* view);
// The window's root view controller and the orientations it supports (a
// mask of 1 << orientation).
ShellViewController* GetRootViewControllerOfWindow(ShellWindow* window);
// The interface orientation a controller's screen is in, above 4 as 1;
// portrait (1) without a controller.
int InterfaceOrientationOfViewController(ShellViewController* controller);
uint32_t GetSupportedInterfaceOrientations(ShellViewController* controller);
// The on-screen keyboard around an interface rotation.
void KeyboardStartReorientation();
void KeyboardFinishReorientation();
