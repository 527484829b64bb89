#pragma once
// The platform's touch input: the kit's touches of the main view merge into
// a table of 128 finger slots between two frames; once a frame the table is
// published for scripts and a mouse is emulated from it. When the project
// turns the legacy input off, touches become GUI events directly.
// (ResetTouchInput is declared with the engine's platform seams,
// Runtime/Input/PlatformLayer.h.) Main thread.
#include <cstdint>

class ShellEvent;
class ShellTouchSet;
class ShellView;
struct Touch;

inline constexpr uint32_t kTouchSlotCount = 128;

// Starts input: the legacy touches unless the player settings turn them off.
void InputInit();
void InputShutdown();
bool IsLegacyInputEnabled();

// Whether a stylus touch's precise location, azimuth and altitude are read
// (else it is read like a finger); the shell clears it before the
// application starts.
bool IsPreciseStylusInputAllowed();
void SetPreciseStylusInputAllowed(bool allowed);

// The main view's touches of one phase with their event, as the kit gave them.
void EngineTouchesBegan(const ShellTouchSet* touches, const ShellEvent* event);
void EngineTouchesMoved(const ShellTouchSet* touches, const ShellEvent* event);
void EngineTouchesEnded(const ShellTouchSet* touches, const ShellEvent* event);
void EngineTouchesCancelled(const ShellTouchSet* touches, const ShellEvent* event);

// Merges the changed touches into the table; touches of the table missing
// from the event's set are cancelled.
void HandleTouches(const ShellTouchSet& changed, const ShellTouchSet& all);
// Fixes the frame's phases, publishes the live fingers, frees the finished
// ones and emulates the mouse.
void PublishTouches();
uint32_t GetTouchCount();
// The touch frame: 1 after start-up and every reset, one more at every publish.
uint32_t GetTouchFrame();
// False for an index at or past the published count.
bool GetTouch(uint32_t index, Touch& out);
// Published fingers that are not finished and not indirect.
uint32_t GetActiveTouchCount();

// Mode 0: touches of the view are ignored; 1: they are located in the main
// view; others: no special handling.
void SetViewTouchMode(ShellView* view, int32_t mode);

bool IsForceTouchAvailable();
bool IsStylusSupported();
bool IsTouchPressureSupported();
bool IsMultiTouchEnabled();
bool IsMousePresent();
void ResumeInput();

// Start-up as the engine would run it, with the legacy input on or off (tests).
void ResetTouchInputForTests(bool legacyInputEnabled);
