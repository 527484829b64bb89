#pragma once
// Render-side state that scene loading and shutdown refresh or release.

// Lets the particle module and the renderer-side managers refresh their
// per-scene state.
void RefreshRenderersAfterSceneLoad();
// When a device exists, deletes the device-side objects of the render-state caches.
void ReleaseRenderStateCaches();
