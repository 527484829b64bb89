#pragma once
// The renderer class's hooks that keep renderers registered in the renderer
// scene: the "OnLayersChanged" handler and the parent-hierarchy system. The
// renderer class's start-up and clean-up call these.

void InitializeRendererSceneHooks();
void CleanupRendererSceneHooks();
// The hierarchy system "Renderer::kSystemParentHierarchy"; -1 while not registered.
int GetRendererParentHierarchySystem();
// How many renderers of the game object are in the scene (tests and checks).
int GetSceneRendererCountOfGameObject(int gameObjectInstanceID);
