#pragma once
// The director's side of the player's pause: every playable graph learns
// whether the player is paused. There are no playable graphs yet: the notice
// is recorded.

// Tells every playable graph; resuming clears the pause bookkeeping.
void DirectorNotifyPlayerPaused(bool paused);
bool IsDirectorPaused();
// Number of notices received (tests).
int GetDirectorPauseNoticeCount();
void ResetDirectorForTests();
