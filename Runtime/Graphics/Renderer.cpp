#include "Runtime/Graphics/Renderer.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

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

void Renderer::SetMaterialCount(int32_t count)
{
    m_Materials.resize_filled(size_t(count < 0 ? 0 : count), PPtr<Object>());
}

template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot");
}

IMPLEMENT_OBJECT_TRANSFER(Renderer)
