/*
 * Finds the image filters of a game object's camera through an installed lookup, and puts the
 * filters of its script components back into such a list. Until a lookup is installed, every game
 * object yields null.
 */
#include "Runtime/Kavex/CameraImageFilters.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Kavex/ImageFilters.h"
#include "Runtime/Kavex/KavexBehaviour.h"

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

void ReregisterScriptImageFilters(GameObject& gameObject, ImageFilters& filters)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component& component = gameObject.GetComponentAtIndex(i);
        if (!component.Is<KavexBehaviour>())
            continue;
        const KavexBehaviour& script = static_cast<KavexBehaviour&>(component);
        ImageFilter filter;
        // MakeImageFilter comes last, so it is asked only for enabled scripts that are in their
        // managers.
        if (!script.GetEnabled() || !script.IsAddedToManager() || !script.MakeImageFilter(filter))
            continue;
        filters.AddImageFilter(filter);
    }
}
