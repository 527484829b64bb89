#pragma once
// The platform screen manager: resolution, orientation and cursor state. Until
// the platform side fills it in, it is an empty record that start-up creates
// and shutdown deletes.

class ScreenManager;

// Creates the screen manager and makes it the global one (once).
void CreateScreenManager();
void DestroyScreenManager();
// Null outside Create .. Destroy.
ScreenManager* GetScreenManagerPtr();
