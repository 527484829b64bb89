/*
 * Turns an element's going live or stopping into queued requests that carry its instance id, not a
 * pointer.
 */
#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/RenderLayers/GUIManager.h"

namespace
{
Type gGUIElementType;
} // namespace

QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(GUIElement, Behaviour, 133, .isAbstract = true)

void GUIElement::AddToManager()
{
    // Without a manager the request is dropped, not kept for later.
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->QueueAdd(GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->QueueRemove(GetInstanceID());
}
