#pragma once
// The engine core's start, in two steps: the services and the class registry
// before any data file is read, and the graphics-dependent services once the
// graphics device exists. Later steps rely on what earlier steps created, so
// the order is fixed. Both run on the main thread and always return true;
// failures inside the services are reported by the services.

// Called once by the player after the data folder and the file system are
// set up and before "globalgamemanagers" is loaded.
bool InitializeEngineNoGraphics();
// Called by the player after the graphics device has been created; a second
// call does nothing until CleanupEngineGraphics.
bool InitializeEngineGraphics();
bool IsEngineGraphicsStarted();

// Used by the graphics tear-down (EngineCleanup).
void ClearEngineGraphicsStarted();
