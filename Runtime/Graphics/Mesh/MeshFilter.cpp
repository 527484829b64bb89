#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gMeshFilterType;
} // namespace

MeshFilter::MeshFilter(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
}

const Type* MeshFilter::GetClassType()
{
    return &gMeshFilterType;
}

const Type* MeshFilter::GetType() const
{
    return &gMeshFilterType;
}

void MeshFilter::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc =
        MakeTypeRegistration(&gMeshFilterType, Component::GetClassType(), "MeshFilter", "", 33, sizeof(MeshFilter), false, true);
    desc.init.factory = &ProduceObjectOfClass<MeshFilter>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject)
        return;
    if (Component* renderer = gameObject->QueryComponentByType(MeshRenderer::GetClassType()))
        static_cast<MeshRenderer*>(renderer)->SetSharedMesh(mesh);
    MessageData data;
    SendMessageAny(kOnMeshFilterChanged, data);
}

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_TRANSFER(MeshFilter)
