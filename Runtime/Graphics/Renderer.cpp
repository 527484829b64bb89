#include "Runtime/Graphics/Renderer.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"

namespace
{
Type gRendererType;
// Renderers cast and receive shadows unless told otherwise.
constexpr uint32_t kDefaultRendererFlags = (1u << 6) | (1u << 8);
} // namespace

Renderer::Renderer(MemLabelId label, ObjectCreationMode mode)
    : Component(label, mode), m_Materials(label), m_Flags(kDefaultRendererFlags)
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
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gRendererType, Component::GetClassType(), "Renderer", "", 25, sizeof(Renderer), true);
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

int32_t Renderer::GetMaterialInstanceID(int32_t slot) const
{
    return slot >= 0 && slot < GetMaterialCount() ? m_Materials[slot].GetInstanceID() : 0;
}

void Renderer::SetMaterialInstanceID(int32_t slot, int32_t instanceID)
{
    if (slot >= 0 && slot < GetMaterialCount())
        m_Materials[slot].SetInstanceID(instanceID);
}

void Renderer::SetMaterialCount(int32_t count)
{
    // No renderer scene holds this renderer, so its registration needs no update.
    m_Materials.resize_filled(static_cast<size_t>(count < 0 ? 0 : count), PPtr<Material>());
}

Material* Renderer::GetMaterial(int32_t slot) const
{
    return slot >= 0 && slot < GetMaterialCount() ? m_Materials[slot].Resolve() : nullptr;
}

Material* Renderer::GetAndAssignInstantiatedMaterial(int32_t slot, bool dontLogEditMode)
{
    Material* source = GetMaterial(slot);
    Material* instance = Material::GetInstantiatedMaterial(source, *this, dontLogEditMode);
    if (instance && instance != source)
    {
        if (GetMaterialCount() < slot + 1)
            SetMaterialCount(slot + 1);
        SetMaterialInstanceID(slot, instance->GetInstanceID());
    }
    return instance;
}

void Renderer::SetShadowCastingMode(int32_t mode)
{
    m_Flags = (m_Flags & ~kShadowModeMask) | ((static_cast<uint32_t>(mode) & 3u) << kShadowModeShift);
}

void Renderer::SetReceiveShadows(bool receive)
{
    m_Flags = receive ? m_Flags | kReceiveShadowsBit : m_Flags & ~kReceiveShadowsBit;
}

uint32_t Renderer::GetSortingLayerID() const
{
    const TagManager* tags = GetTagManager();
    return tags ? tags->GetSortingLayerUniqueIDFromValue(m_SortingLayer) : 0;
}

template <class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled");
    transfer.Transfer(m_Flags, "m_RendererFlags");
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot");
    transfer.Transfer(m_SortingLayer, "m_SortingLayer");
    transfer.Transfer(m_SortingOrder, "m_SortingOrder");
}

IMPLEMENT_OBJECT_TRANSFER(Renderer)
