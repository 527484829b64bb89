#include "Runtime/Camera/RenderLayers/GUIElement.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/RenderLayers/GUIManager.h"

namespace
{
Type gGUIElementType;
} // namespace

const Type* GUIElement::GetClassType()
{
    return &gGUIElementType;
}

const Type* GUIElement::GetType() const
{
    return &gGUIElementType;
}

void GUIElement::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gGUIElementType, Behaviour::GetClassType(), "GUIElement", "", 133, sizeof(GUIElement), true);
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void GUIElement::AddToManager()
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->QueueAdd(GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    if (GUIManager* manager = GetGUIManagerPtr())
        manager->QueueRemove(GetInstanceID());
}
