#pragma once
// The kit's clock: seconds since the kit started. Headless it is virtual and
// moves only when the run advances it, by one fixed step per frame.

// Any thread.
double ShellClockNow();
void ShellClockAdvance(double seconds);
void ResetShellClockForTests();
