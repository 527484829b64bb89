#include "Runtime/Graphics/Renderer.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace
{
Type gRendererType;
} // namespace

Renderer::Renderer(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
}

const Type* Renderer::GetClassType()
{
    return &gRendererType;
}

const Type* Renderer::GetType() const
{
    return &gRendererType;
}

void Renderer::RegisterClass(const char* moduleName)
{
    // Abstract: only its derived classes are made.
    TypeRegistrationDesc desc = MakeTypeRegistration(&gRendererType, Component::GetClassType(), "Renderer", "", 25, sizeof(Renderer), true);
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}
