#pragma once
// The hook through which the player loop's mouse-event step reaches the
// managed mouse-event dispatch. The InputLegacy module installs
// SendMouseEventsIfUsed at start-up; without it the step does nothing.
using MouseEventsHook = void (*)();

void SetMouseEventsHook(MouseEventsHook hook);
MouseEventsHook GetMouseEventsHook();
// Runs the installed hook, if any (the player loop's step).
void RunMouseEventsHook();

// The InputLegacy hook: when the world is playing and the build settings'
// "usesOnMouseEvents" is set, calls QuarnEngine.SendMouseEvents::DoSendMouseEvents(1);
// otherwise, and without build settings, nothing.
void SendMouseEventsIfUsed();

void ResetMouseEventsHookForTests();
