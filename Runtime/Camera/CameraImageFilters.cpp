/*
 * Finds a game object's image filters through one registered function pointer, and answers null as
 * long as no lookup has been set.
 */
#include "Runtime/Camera/CameraImageFilters.h"

namespace
{
CameraImageFiltersLookup gCameraImageFiltersLookup = nullptr;
}

void SetCameraImageFiltersLookup(CameraImageFiltersLookup lookup)
{
    gCameraImageFiltersLookup = lookup;
}

ImageFilters* GetCameraImageFilters(GameObject& gameObject)
{
    return gCameraImageFiltersLookup ? gCameraImageFiltersLookup(gameObject) : nullptr;
}

void ResetCameraImageFiltersForTests()
{
    gCameraImageFiltersLookup = nullptr;
}
