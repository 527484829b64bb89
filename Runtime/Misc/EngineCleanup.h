#pragma once
// The engine core's tear-down: every object destroyed, then the services
// stopped in the reverse of their start; and the tidy-up after a scene has
// replaced the previous ones. All on the main thread.

// The whole tear-down but the job system; called by the player's shutdown
// before the persistent manager and the asynchronous reader are destroyed.
void CleanupEngine();
// Undoes the graphics start; nothing (true) when graphics never started.
bool CleanupEngineGraphics();
// Destroys every object: scene roots first (their children go with them),
// then script components' managed sides, then everything that is not a game
// manager, then the managers from slot 23 down to 1, then whatever is left.
void CleanupAllObjects();
// Called by the scene-load operation when a scene loaded in single mode has
// been integrated.
void CleanupAfterSceneLoad();
