#pragma once
// The image filters of a game object's camera. Script components with
// OnRenderImage add their filter here when they are added to the managers and
// remove it when they leave; the camera class installs the lookup while it is
// registered.
class GameObject;
class ImageFilters;

using CameraImageFiltersLookup = ImageFilters* (*)(GameObject& gameObject);

// Null forgets the lookup.
void SetCameraImageFiltersLookup(CameraImageFiltersLookup lookup);
// The filters of the game object's camera; null when it has no camera.
ImageFilters* GetCameraImageFilters(GameObject& gameObject);

// Every enabled script component of the game object that is in its managers
// puts its filter into the camera's list again (once: adding replaces an
// earlier entry of the same filter).
void ReregisterScriptImageFilters(GameObject& gameObject, ImageFilters& filters);
