#pragma once
// The application controller's process-wide state, shared by its lifecycle,
// its frame loop and its plain functions. Main thread only, but for the two
// flags that the present callback reads on the render thread.
#include <atomic>
#include <cstdint>

class QuarnAppController;
struct ShellGLContext;

// Set by the controller's constructor.
extern QuarnAppController* gCurrentController;
// The engine has started and the game view is shown.
extern bool gAppReady;
// The start has been scheduled (once per process).
extern bool gStartScheduled;
// The engine was already paused when the application last resigned active.
extern bool gPausedAtResign;
// Inactive or quitting: the frame loop neither renders nor presents. Read
// by the present callback, which runs on the render thread behind it.
extern std::atomic<bool> gInactive;
// 1 << the orientation of the last status-bar change; 0 before the first.
extern uint32_t gStatusBarOrientationMask;

// The rendering API chosen at launch, and whether the choice has run.
extern int gSelectedRenderingAPI;
extern bool gRenderingAPISelected;
// Kept from the API choice for the process.
extern ShellGLContext* gGLContext;
extern void* gMetalBundle;
extern void* gMetalDevice;
// The engine has reported graphics ready.
extern bool gRenderingInited;
// Frames run outside the display link are not presented (read by the
// present callback too).
extern std::atomic<bool> gSkipPresent;
// The run loop delivers waiting input after each frame.
extern bool gRunLoopAcceptInput;

// The project's list is read this far.
constexpr int kRenderingAPICapacity = 3;
// The first API of the list (engine device types; the first three entries,
// unknown ones skipped, OpenGL ES 2 when none is left) that can be made; 0
// when none can. Keeps what each attempt made.
int ChooseRenderingAPI(const int* deviceTypes, int count);
