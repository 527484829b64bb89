#pragma once
// Events the shell raises outside the frame, kept as flags and delivered at a
// safe point of the next frame (ProcessPlatformEvents, run by the player
// loop's DeliverIosPlatformEvents). Main thread only.

void NotifyDisplayListChanged();
bool IsDisplayListChangeQueued();
void QueueApplicationPauseEvent();
void QueueApplicationResumeEvent();
bool IsApplicationPauseQueued();
bool IsApplicationResumeQueued();
void RequestKeyboardShow();
bool IsKeyboardShowRequested();
void ClearKeyboardShowRequest();

// A changed display list goes to the scripts; a queued pause, then a queued
// resume, goes to every active game object as "OnApplicationPause" (true,
// then false). Each flag is cleared as it is delivered.
void ProcessPlatformEvents();

void ResetDeferredPlayerEventsForTests();
