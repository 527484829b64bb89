#pragma once
// Platform facts kept by the shell that engine code reads.

// The rendering API the shell selected (ShellSelectedRenderingAPI).
int EngineGetSelectedRenderingAPI();
// The display list changed: the scripts get the new list and their
// displays-updated event.
void EngineDisplaysChanged();
// The player setting "iosUseCustomAppBackgroundBehavior": the project
// handles resigning active itself; false while no settings are loaded.
bool EngineUseCustomAppBackgroundBehavior();
