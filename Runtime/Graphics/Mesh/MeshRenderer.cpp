#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace
{
Type gMeshRendererType;
} // namespace

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode) : Renderer(label, mode, kRendererMesh)
{
}

const Type* MeshRenderer::GetClassType()
{
    return &gMeshRendererType;
}

const Type* MeshRenderer::GetType() const
{
    return &gMeshRendererType;
}

void MeshRenderer::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gMeshRendererType, Renderer::GetClassType(), "MeshRenderer", "", 23, sizeof(MeshRenderer), false);
    desc.init.factory = &ProduceObjectOfClass<MeshRenderer>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}
