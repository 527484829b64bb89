#include "Modules/Physics/Collider.h"
#include <algorithm>
#include <cmath>
#include "Modules/Physics/PhysicsTransform.h"
#include "Modules/Physics/PrimitiveColliderSizes.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/RendererLocalAABB.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
Type gColliderType;
Type gBoxColliderType;
Type gSphereColliderType;
Type gCapsuleColliderType;
Type gMeshColliderType;
dynamic_array<Collider*> gLiveColliders(kMemPhysics);

Vector3f Scaled(const Vector3f& a, const Vector3f& b)
{
    return Vector3f(a.x * b.x, a.y * b.y, a.z * b.z);
}

Vector3f Absolute(const Vector3f& v)
{
    return Vector3f(std::fabs(v.x), std::fabs(v.y), std::fabs(v.z));
}

// Local bounds placed at the transform: moved by its position, sized by its lossy scale.
AABB PlacedBounds(const Component& component, const AABB& local)
{
    Transform* transform = PhysicsTransformOf(component);
    if (!transform)
        return local;
    const Vector3f scale = transform->GetWorldScaleLossy();
    return AABB(transform->GetPosition() + Scaled(local.m_Center, scale), Absolute(Scaled(local.m_Extent, scale)));
}

Vector3f LossyScaleOf(const Component& component)
{
    Transform* transform = PhysicsTransformOf(component);
    return transform ? transform->GetWorldScaleLossy() : Vector3f::one;
}

// A shape's world extent placed at the transform's point of the local centre.
AABB PlacedShapeBounds(const Component& component, const Vector3f& localCenter, const Vector3f& extent)
{
    Transform* transform = PhysicsTransformOf(component);
    if (!transform)
        return AABB(localCenter, extent);
    return AABB(transform->GetPosition() + Scaled(localCenter, transform->GetWorldScaleLossy()), extent);
}

// The bounds of the game object's renderer in its own space, when it has one with an extent.
bool FitBoundsOf(const Component& component, AABB& bounds)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject && GetRendererLocalAABB(*gameObject, bounds);
}

template <class T>
void RegisterColliderClass(Type* storage, const Type* base, const char* name, int32_t id, const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(storage, base, name, "", id, sizeof(T), false, true);
    desc.init.factory = &ProduceObjectOfClass<T>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}
} // namespace

const Type* Collider::GetClassType()
{
    return &gColliderType;
}

const Type* Collider::GetType() const
{
    return &gColliderType;
}

void Collider::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gColliderType, Behaviour::GetClassType(), "Collider", "", 56, sizeof(Collider), true);
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

Rigidbody* Collider::GetAttachedRigidbody() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject ? static_cast<Rigidbody*>(gameObject->QueryComponentByType(Rigidbody::GetClassType())) : nullptr;
}

void Collider::CleanupBeforeDelete()
{
    for (Collider* other : m_IgnoreSet)
        other->IgnoreCollision(this, false);
    m_IgnoreSet.clear();
    Behaviour::CleanupBeforeDelete();
}

void Collider::IgnoreCollision(Collider* other, bool ignore)
{
    if (!other || other == this)
        return;
    auto it = std::lower_bound(m_IgnoreSet.begin(), m_IgnoreSet.end(), other);
    const bool present = it != m_IgnoreSet.end() && *it == other;
    if (ignore && !present)
        m_IgnoreSet.insert(it, other);
    else if (!ignore && present)
        m_IgnoreSet.erase(it);
}

bool Collider::IsIgnoring(const Collider* other) const
{
    return std::binary_search(m_IgnoreSet.begin(), m_IgnoreSet.end(), other);
}

void Collider::WriteFilterAddress(const Collider* collider, PhysicsKit::FilterData& data)
{
    const uint64_t address = reinterpret_cast<uintptr_t>(collider);
    data.word1 = static_cast<uint32_t>(address);
    data.word3 = static_cast<uint32_t>(address >> 32);
}

Collider* Collider::FromFilterAddress(const PhysicsKit::FilterData& data)
{
    const uint64_t address = (static_cast<uint64_t>(data.word3) << 32) | data.word1;
    return reinterpret_cast<Collider*>(static_cast<uintptr_t>(address));
}

int32_t Collider::GetLiveCount()
{
    return static_cast<int32_t>(gLiveColliders.size());
}

Collider* Collider::GetLive(int32_t index)
{
    return index >= 0 && index < GetLiveCount() ? gLiveColliders[index] : nullptr;
}

// Destruction may run on the batch-deletion thread: a collider that was
// deactivated on the main thread has already left the live list, and touching
// the list from here would race with the main thread.
Collider::~Collider()
{
    if (IsAddedToManager())
        Collider::RemoveFromManager();
}

void Collider::AddToManager()
{
    gLiveColliders.push_back(this);
}

void Collider::RemoveFromManager()
{
    // Kept in order so that queries answer in the order colliders came alive.
    auto it = std::find(gLiveColliders.begin(), gLiveColliders.end(), this);
    if (it != gLiveColliders.end())
        gLiveColliders.erase(it);
}

BoxCollider::BoxCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(Vector3f::zero), m_Size(Vector3f::one)
{
}

const Type* BoxCollider::GetClassType()
{
    return &gBoxColliderType;
}

const Type* BoxCollider::GetType() const
{
    return &gBoxColliderType;
}

void BoxCollider::RegisterClass(const char* moduleName)
{
    RegisterColliderClass<BoxCollider>(&gBoxColliderType, Collider::GetClassType(), "BoxCollider", 65, moduleName);
}

void BoxCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Size = Vector3f::one;
}

void BoxCollider::AfterReset()
{
    AABB bounds;
    if (FitBoundsOf(*this, bounds))
    {
        SetSize(bounds.m_Extent * 2.0f);
        SetCenter(bounds.m_Center);
        return;
    }
    SetSize(Vector3f::one);
    SetCenter(Vector3f::zero);
}

AABB BoxCollider::GetWorldBounds() const
{
    bool negative = false;
    return PlacedShapeBounds(*this, m_Center, ComputeBoxHalfExtents(m_Size, LossyScaleOf(*this), negative));
}

template <class TransferFunction>
void BoxCollider::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(kSerializedVersion);
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        // The first version stored half sizes.
        if (transfer.IsVersionAtMost(1))
        {
            Vector3f extents = m_Size * 0.5f;
            transfer.Transfer(extents, "m_Extents");
            m_Size = extents * 2.0f;
        }
        else
            transfer.Transfer(m_Size, "m_Size");
    }
    else
        transfer.Transfer(m_Size, "m_Size");
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_TRANSFER(BoxCollider)

SphereCollider::SphereCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Center(Vector3f::zero), m_Radius(0.5f)
{
}

const Type* SphereCollider::GetClassType()
{
    return &gSphereColliderType;
}

const Type* SphereCollider::GetType() const
{
    return &gSphereColliderType;
}

void SphereCollider::RegisterClass(const char* moduleName)
{
    RegisterColliderClass<SphereCollider>(&gSphereColliderType, Collider::GetClassType(), "SphereCollider", 135, moduleName);
}

void SphereCollider::Reset()
{
    Collider::Reset();
    m_Center = Vector3f::zero;
    m_Radius = 0.5f;
}

void SphereCollider::AfterReset()
{
    AABB bounds;
    if (FitBoundsOf(*this, bounds))
    {
        SetRadius(std::max(bounds.m_Extent.x, std::max(bounds.m_Extent.y, bounds.m_Extent.z)));
        SetCenter(bounds.m_Center);
        return;
    }
    SetRadius(0.5f);
    SetCenter(Vector3f::zero);
}

AABB SphereCollider::GetWorldBounds() const
{
    // A sphere stays a sphere: the largest scale axis sizes it.
    return PlacedShapeBounds(*this, m_Center, Vector3f::one * ComputeSphereRadius(m_Radius, LossyScaleOf(*this)));
}

template <class TransferFunction>
void SphereCollider::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_TRANSFER(SphereCollider)

CapsuleCollider::CapsuleCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_Radius(0.5f), m_Height(1.0f), m_Direction(1), m_Center(Vector3f::zero)
{
}

const Type* CapsuleCollider::GetClassType()
{
    return &gCapsuleColliderType;
}

const Type* CapsuleCollider::GetType() const
{
    return &gCapsuleColliderType;
}

void CapsuleCollider::RegisterClass(const char* moduleName)
{
    RegisterColliderClass<CapsuleCollider>(&gCapsuleColliderType, Collider::GetClassType(), "CapsuleCollider", 136, moduleName);
}

void CapsuleCollider::Reset()
{
    Collider::Reset();
    m_Radius = 0.5f;
    m_Height = 1.0f;
    m_Direction = 1;
    m_Center = Vector3f::zero;
}

void CapsuleCollider::AfterReset()
{
    AABB bounds;
    if (FitBoundsOf(*this, bounds))
    {
        SetRadius(std::max(bounds.m_Extent.x, bounds.m_Extent.z));
        SetHeight(bounds.m_Extent.y * 2.0f);
        SetCenter(bounds.m_Center);
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(1.0f);
        SetCenter(Vector3f::zero);
    }
    SetDirection(1);
}

AABB CapsuleCollider::GetWorldBounds() const
{
    const CapsuleShapeSize size = ComputeCapsuleSize(m_Radius, m_Height, m_Direction, LossyScaleOf(*this));
    Vector3f extent = Vector3f::one * size.radius;
    const int32_t axis = m_Direction >= 0 && m_Direction <= 2 ? m_Direction : 0;
    (&extent.x)[axis] += size.halfHeight;
    return PlacedShapeBounds(*this, m_Center, extent);
}

template <class TransferFunction>
void CapsuleCollider::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.SetVersion(1);
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Direction, "m_Direction");
    transfer.Transfer(m_Center, "m_Center");
}

IMPLEMENT_OBJECT_TRANSFER(CapsuleCollider)

MeshCollider::MeshCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_LocalBounds(Vector3f::zero, Vector3f::zero), m_TookFilterMesh(false), m_ShapeBuildCount(0)
{
}

const Type* MeshCollider::GetClassType()
{
    return &gMeshColliderType;
}

const Type* MeshCollider::GetType() const
{
    return &gMeshColliderType;
}

void MeshCollider::RegisterClass(const char* moduleName)
{
    RegisterColliderClass<MeshCollider>(&gMeshColliderType, Collider::GetClassType(), "MeshCollider", 64, moduleName);
}

Mesh* MeshCollider::GetSharedMesh() const
{
    return m_Mesh;
}

void MeshCollider::SetSharedMesh(Mesh* mesh)
{
    m_TookFilterMesh = true;
    m_Mesh = PPtr<Mesh>(mesh);
    BuildShape();
}

void MeshCollider::BuildShape()
{
    Mesh* mesh = m_Mesh;
    m_LocalBounds = mesh ? mesh->GetBounds() : AABB(Vector3f::zero, Vector3f::zero);
    if (mesh)
        ++m_ShapeBuildCount;
}

AABB MeshCollider::GetWorldBounds() const
{
    return PlacedBounds(*this, m_LocalBounds);
}

void MeshCollider::AddToManager()
{
    // A collider added without a mesh takes the mesh filter's, once.
    if (!m_TookFilterMesh && !static_cast<Mesh*>(m_Mesh) && GetGameObjectPtr())
    {
        m_TookFilterMesh = true;
        if (auto* filter = static_cast<MeshFilter*>(GetGameObject().QueryComponentByType(MeshFilter::GetClassType())))
        {
            m_Mesh = filter->GetSharedMesh();
            BuildShape();
        }
    }
    Collider::AddToManager();
}

template <class TransferFunction>
void MeshCollider::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
}

IMPLEMENT_OBJECT_TRANSFER(MeshCollider)
