/*
 * Pushes a filter's m_Mesh to the mesh renderer beside it when the filter is loaded, when a
 * component-added message arrives and when a new mesh is set. These paths need a game object and
 * end with kOnMeshFilterChanged, so listeners run after the renderer has the mesh. Destruction
 * follows the same path with mesh ID 0. GetInstantiatedMesh gets its instance from
 * InstantiateMeshForOwner, which records ownership as the owner's instance ID, and sends a new one
 * back through SetSharedMesh.
 */
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
Type gMeshFilterType;

// Null without a game object as well as without a mesh renderer on it, so callers test the result.
MeshRenderer* MeshRendererOf(const Component& component)
{
    GameObject* const gameObject = component.GetGameObjectPtr();
    Component* const renderer = gameObject ? gameObject->QueryComponentByType(MeshRenderer::GetClassType()) : nullptr;
    return static_cast<MeshRenderer*>(renderer);
}

// A renderer added after the filter gets the mesh this way. The cast holds because the callback is
// registered for gMeshFilterType.
void MeshFilterComponentAdded(Object* receiver, int32_t, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

void InitializeMeshFilterClass()
{
    GetMessageHandler().RegisterMessageCallback(&gMeshFilterType, kOnDidAddComponent, &MeshFilterComponentAdded, nullptr);
    // Serialized data that still uses the name "m_LodMesh" is read into the field Transfer calls
    // "m_Mesh".
    RegisterAllowNameConversion("MeshFilter", "m_LodMesh", "m_Mesh");
}

void NotifyMeshFilterChanged(MeshFilter& filter)
{
    MessageData data;
    filter.SendMessageAny(kOnMeshFilterChanged, data);
}
} // namespace

MeshFilter::MeshFilter(MemLabelId label, ObjectCreationMode mode) : Component(label, mode)
{
}

QUARN_IMPLEMENT_CLASS(MeshFilter, Component, 33, .isSealed = true, .initializeClass = &InitializeMeshFilterClass)

void MeshFilter::AwakeFromLoad(int32_t mode)
{
    Component::AwakeFromLoad(mode);
    AssignMeshToRenderer();
}

void MeshFilter::AssignMeshToRenderer()
{
    if (!GetGameObjectPtr())
        return;
    MeshRenderer* const renderer = MeshRendererOf(*this);
    // Instance IDs are compared, so m_Mesh need not be resolved here. The notification below goes
    // out even when the renderer already had this mesh.
    if (renderer && renderer->GetSharedMeshID() != m_Mesh.GetInstanceID())
        renderer->SetSharedMesh(m_Mesh.GetInstanceID());
    NotifyMeshFilterChanged(*this);
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    // Stored before the game object check, so a filter without one still keeps the mesh for a
    // later AssignMeshToRenderer.
    m_Mesh = mesh;
    if (!GetGameObjectPtr())
        return;
    if (MeshRenderer* const renderer = MeshRendererOf(*this))
        renderer->SetSharedMesh(mesh.GetInstanceID());
    NotifyMeshFilterChanged(*this);
}

void MeshFilter::WillDestroyComponent()
{
    Component::WillDestroyComponent();
    if (!GetGameObjectPtr())
        return;
    MeshRenderer* const renderer = MeshRendererOf(*this);
    // ID 0 stands for no mesh. The filter's own m_Mesh is left as it is.
    if (renderer && renderer->GetSharedMeshID() != 0)
        renderer->SetSharedMesh(0);
    NotifyMeshFilterChanged(*this);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* const mesh = InstantiateMeshForOwner(m_Mesh.Resolve(), *this);
    // An equal ID means the owner already had its instance, or a mesh without vertices was taken
    // over in place. The renderer's mesh ID then needs no change.
    if (!mesh || mesh->GetInstanceID() == m_Mesh.GetInstanceID())
        return mesh;
    if (MeshRenderer* const renderer = MeshRendererOf(*this))
    {
        const RendererData& data = renderer->GetRendererData();
        // Both values are copied out before SetSharedMesh and written back after it, so the static
        // batch range outlasts the change of mesh.
        const uint16_t first = data.staticBatchFirstSubMesh;
        const uint16_t count = data.staticBatchSubMeshCount;
        SetSharedMesh(PPtr<Mesh>(mesh));
        renderer->SetStaticBatchInfo(first, count);
    }
    else
    {
        SetSharedMesh(PPtr<Mesh>(mesh));
    }
    return mesh;
}

Mesh* InstantiateMeshForOwner(Mesh* mesh, Object& owner)
{
    // Tested before the edit mode message, so repeated calls return the same instance without
    // logging again.
    if (mesh && mesh->GetOwnerInstanceID() == owner.GetInstanceID())
        return mesh;
    if (!IsWorldPlaying())
    {
        LogEntry entry = MakeLogEntry("Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please use "
                                      "MeshFilter.sharedMesh instead.",
                                      kLogModeError, "Runtime/Graphics/Mesh/MeshFilter.cpp", __LINE__);
        entry.instanceID = owner.GetInstanceID();
        SubmitLogEntry(entry);
    }
    if (mesh && mesh->GetVertexData().GetDataPointer())
    {
        Mesh* const copy = NewRegisteredObject<Mesh>(kMemBaseObject);
        // Name and owner are set after the state is copied, so the copy ends up with its own
        // values and not the source's.
        CopySerializedState(*mesh, *copy);
        copy->SetName((core::string(mesh->GetName()) + " Instance").c_str());
        copy->SetOwnerInstanceID(owner.GetInstanceID());
        return copy;
    }
    Mesh* const target = mesh ? mesh : NewRegisteredObject<Mesh>(kMemBaseObject);
    target->Reset();
    target->Clear(false);
    // A component on a game object lends that object's name; any other owner uses its own.
    const Component* const component = dynamic_cast<const Component*>(&owner);
    const GameObject* const gameObject = component ? component->GetGameObjectPtr() : nullptr;
    target->SetName(gameObject ? gameObject->GetName() : owner.GetName());
    target->SetOwnerInstanceID(owner.GetInstanceID());
    target->AwakeFromLoad(kAwakeFromLoadDefault);
    return target;
}

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Component::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_TRANSFER(MeshFilter)
