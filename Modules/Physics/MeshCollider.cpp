// The mesh collider: which kit mesh its shape takes (the mesh's cached one,
// or one cooked for it), when it builds, and what it refuses.
#include <cmath>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/MeshCreation.h"
#include "Modules/Physics/PhysicsTransform.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/SimulationStep.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Platform/Physics/PhysicsKitMeshes.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Utilities/LogAssert.h"

namespace MeshColliderInternals
{
const char kMeshColliderSourceFile[] = "Modules/Physics/MeshCollider";
const char kConcaveTriggerRefused[] = "Triggers on concave MeshColliders are not supported";
const char kConcaveTriggerMessage[] = "Non-convex MeshCollider cannot be used as a trigger since Quarn 5.\n"
                                      "If you want to use this mesh as a trigger you have to make the MeshCollider convex.";
const char kConcaveBodyMessage[] = "Non-convex MeshCollider with non-kinematic Rigidbody is no longer supported since Quarn 5.\n"
                                   "If you want to use a non-convex mesh either make the Rigidbody kinematic or remove the Rigidbody component.";
// Off-diagonal scale entries above this make a skewed scale.
constexpr float kSkewTolerance = 0.01f;

// The instance ID ties the log entry to this collider.
void LogMeshColliderEntry(const char* message, const MeshCollider& collider, int32_t mode, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, mode, kMeshColliderSourceFile, line);
    entry.instanceID = collider.GetInstanceID();
    SubmitLogEntry(entry);
}
} // namespace MeshColliderInternals

using namespace MeshColliderInternals;

MeshCollider::MeshCollider(MemLabelId label, ObjectCreationMode mode)
    : Collider(label, mode), m_MeshUser(this), m_LocalBounds(Vector3f::zero, Vector3f::zero)
{
}

// Releasing clears the pointer, so it does no harm that CleanupBeforeDelete may have released the
// mesh already.
MeshCollider::~MeshCollider()
{
    ReleasePrivateKitMesh();
}

// Marking the mesh dirty makes the next SetSharedMesh build even when it is given the mesh already
// built.
void MeshCollider::Reset()
{
    Collider::Reset();
    m_Convex = false;
    m_CookingOptions = m_BuiltCookingOptions = kDefaultMeshCookingOptions;
    m_MeshDirty = true;
}

// The collider leaves the mesh's user list first, and its own kit mesh goes only after the base
// class has cleaned up.
void MeshCollider::CleanupBeforeDelete()
{
    m_MeshUser.RemoveFromList();
    Collider::CleanupBeforeDelete();
    ReleasePrivateKitMesh();
}

Mesh* MeshCollider::GetSharedMesh() const
{
    return m_Mesh;
}

// Any call, even with null, counts as a choice of mesh, so AddToManager will not replace it with
// the mesh filter's. The same mesh again is ignored unless the collider is dirty.
void MeshCollider::SetSharedMesh(Mesh* mesh)
{
    m_TookFilterMesh = true;
    const int32_t id = mesh ? mesh->GetInstanceID() : 0;
    if (id == m_BuiltMesh && !m_MeshDirty)
        return;
    m_Mesh = PPtr<Mesh>(mesh);
    BuildShape();
}

void MeshCollider::SetConvex(bool convex)
{
    // A trigger has to stay convex; SetIsTrigger refuses the same pair from the other side. To
    // make a convex trigger concave, turn the trigger off first.
    if (IsTrigger() && !convex)
    {
        LogMeshColliderEntry(kConcaveTriggerRefused, *this, kLogModeError, __LINE__);
        return;
    }
    m_Convex = convex;
    BuildShape();
}

void MeshCollider::SetIsTrigger(bool trigger)
{
    if (trigger && !m_Convex)
    {
        LogMeshColliderEntry(kConcaveTriggerRefused, *this, kLogModeError, __LINE__);
        return;
    }
    Collider::SetIsTrigger(trigger);
}

// Options select how the kit mesh is cooked, so a change needs a new shape; any value other than
// the default also stops the use of the mesh's cache.
void MeshCollider::SetCookingOptions(int32_t options)
{
    if (options == m_CookingOptions)
        return;
    m_CookingOptions = options;
    BuildShape();
}

// The shape goes before the kit mesh it was built on, and the collider then stops being a user of
// the deleted mesh.
void MeshCollider::OnMeshDeleted()
{
    ReleaseShape();
    ReleasePrivateKitMesh();
    m_MeshUser.RemoveFromList();
}

// Records what is being built, moves the user registration to the current mesh and renews the
// shape. Outside the manager there is no shape to keep, so the old one is only released.
void MeshCollider::BuildShape()
{
    m_BuiltMesh = m_Mesh.GetInstanceID();
    m_BuiltCookingOptions = m_CookingOptions;
    Mesh* mesh = m_Mesh;
    m_LocalBounds = mesh ? mesh->GetBounds() : AABB(Vector3f::zero, Vector3f::zero);
    // Leaving the old list first keeps the collider registered with one mesh at a time, and with
    // none when the mesh is null.
    m_MeshUser.RemoveFromList();
    if (mesh)
    {
        mesh->AddObjectUser(m_MeshUser);
        ++m_ShapeBuildCount;
    }
    if (IsAddedToManager())
        RebuildShape();
    else
        ReleaseShape();
}

// Tells whether the scale has to be multiplied into the vertices because a per-axis mesh scale
// will not do. A convex mesh mirrored on an axis needs it, and so does a skewed scale. A concave
// mesh scaled (-1, 1, 1) without skew does not.
bool MeshCollider::NeedsBakedTransform(const Matrix3x3f& scale, int32_t scaleKind) const
{
    if (m_Convex && (scale.Get(0, 0) < 0.0f || scale.Get(1, 1) < 0.0f || scale.Get(2, 2) < 0.0f))
        return true;
    if ((scaleKind & kNonUniformScale) == 0)
        return false;
    // Off-diagonal entries are skew, which three axis factors cannot express. An entry of 0.02
    // asks for baking; 0.005 is ignored.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (row != column && std::fabs(scale.Get(row, column)) > kSkewTolerance)
                return true;
    return false;
}

// Returns the kit mesh for the current transform, or null. `shared` tells who owns it: true means
// it belongs to the mesh's cache and must not be released here, false means the caller holds it
// and must release it. `scale` is what remains to be applied by the geometry; both outputs are set
// only once the readable check is passed.
PhysicsKit::KitMesh* MeshCollider::GetCookedMesh(Vector3f& scale, bool& shared)
{
    Mesh* mesh = m_Mesh;
    Transform* transform = PhysicsTransformOf(*this);
    if (!mesh || !transform || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return nullptr;
    const Matrix3x3f worldScale = transform->GetWorldScale();
    const int32_t scaleKind = transform->GetCombinedScaleKind();
    CollisionMeshCache& cache = mesh->GetCollisionMeshCache();
    // The cache serves only default options, a scale the geometry can carry and a cache that is
    // not dirty. Everything else is cooked for this collider alone.
    if (m_CookingOptions != kDefaultMeshCookingOptions || NeedsBakedTransform(worldScale, scaleKind) || cache.IsDirty())
    {
        // Cooking takes the vertices and triangles from the mesh, so an unreadable mesh fails here
        // with a message naming both objects.
        if (!mesh->GetIsReadable())
        {
            const core::string message = core::string("This MeshCollider (GameObject: '") + GetGameObject().GetName() + "' Mesh: '" +
                                         mesh->GetName() + "') requires the mesh to be marked as readable in order to be usable with the given transform.";
            LogMeshColliderEntry(message.c_str(), *this, kLogModeError, __LINE__);
            return nullptr;
        }
        // The world scale goes into the vertices, so the geometry must not apply it a second time.
        scale = Vector3f::one;
        shared = false;
        // The scale kind serves as the transform flags: zero leaves the vertices as they are, and
        // the flip bit turns the triangles.
        return CreateKitMeshWithOptions(*mesh, m_Convex, m_CookingOptions, worldScale, scaleKind);
    }
    scale = Vector3f(worldScale.Get(0, 0), worldScale.Get(1, 1), worldScale.Get(2, 2));
    shared = true;
    return static_cast<PhysicsKit::KitMesh*>(m_Convex ? cache.GetOrCreateConvexMesh(*mesh) : cache.GetOrCreateTriangleMesh(*mesh));
}

// Fills the geometry for a new shape and takes ownership of a privately cooked mesh. The scale
// parameter is unused because GetCookedMesh reads the transform itself. False means no shape can
// be made, and the mesh fields then keep their values.
bool MeshCollider::MakeKitGeometry(const Vector3f&, PhysicsKit::Geometry& geometry, PhysicsKit::Pose& pose)
{
    pose = PhysicsKit::Pose{};
    if (PhysicsKit::Shape* shape = GetKitShape())
    {
        // A shape already built keeps its kit mesh; only its pose is asked for.
        geometry = shape->GetGeometry();
        return true;
    }
    const Mesh* mesh = m_Mesh;
    if (!mesh || mesh->GetVertexCount() == 0 || mesh->GetPrimitiveCount() == 0)
        return false;
    // A concave mesh is accepted only without a body or on a kinematic one, and not as a trigger.
    // These checks come before cooking, so a refused collider costs no cooking.
    if (!m_Convex)
    {
        const Rigidbody* body = FindOwningBody();
        if (body && !body->IsKinematic())
        {
            DeferPhysicsMessage(kConcaveBodyMessage, this, false);
            return false;
        }
        if (IsTrigger())
        {
            DeferPhysicsMessage(kConcaveTriggerMessage, this, false);
            return false;
        }
    }
    Vector3f scale;
    bool shared = false;
    PhysicsKit::KitMesh* kitMesh = GetCookedMesh(scale, shared);
    if (!kitMesh)
        return false;
    // The old private mesh is released only now that its replacement exists. A shared mesh is not
    // stored as private, or ReleasePrivateKitMesh would release what the cache owns.
    ReleasePrivateKitMesh();
    m_PrivateKitMesh = shared ? nullptr : kitMesh;
    m_SharedKitMesh = shared;
    m_MeshDirty = false;
    geometry.type = m_Convex ? PhysicsKit::GeometryType::kConvexMesh : PhysicsKit::GeometryType::kTriangleMesh;
    geometry.mesh = kitMesh;
    geometry.meshScale = {scale.x, scale.y, scale.z};
    return true;
}

// Tries the new scale before the present shape is given up: if no kit mesh can be had for it, the
// shape stays with the scale it has.
void MeshCollider::ApplyScale()
{
    if (!GetKitShape())
        return;
    Vector3f scale;
    bool shared = false;
    PhysicsKit::KitMesh* probe = GetCookedMesh(scale, shared);
    if (!probe)
    {
        LogMeshColliderEntry("Setting scale failed, ignoring request. Please check all scaling axes are non-zero.", *this,
                             kLogModeWarningWithFileLine, __LINE__);
        KeepShapeScale();
        return;
    }
    // The new kit mesh (cooked or shared) goes onto a new shape.
    if (!shared)
        probe->Release();
    RebuildShape();
}

void MeshCollider::ReleasePrivateKitMesh()
{
    if (m_PrivateKitMesh)
        m_PrivateKitMesh->Release();
    m_PrivateKitMesh = nullptr;
}

// The bounds of the built shape come first. Without one they are estimated from the mesh's bounds,
// and without a transform the local bounds are returned as they are.
AABB MeshCollider::GetWorldBounds() const
{
    AABB bounds;
    if (GetShapeWorldBounds(bounds))
        return bounds;
    Transform* transform = PhysicsTransformOf(*this);
    if (!transform)
        return m_LocalBounds;
    const Vector3f scale = transform->GetWorldScaleLossy();
    const Vector3f centre(m_LocalBounds.m_Center.x * scale.x, m_LocalBounds.m_Center.y * scale.y, m_LocalBounds.m_Center.z * scale.z);
    // Absolute values keep half sizes positive under mirroring: extent 0.5 at scale -2 gives 1,
    // not -1.
    const Vector3f extent(std::fabs(m_LocalBounds.m_Extent.x * scale.x), std::fabs(m_LocalBounds.m_Extent.y * scale.y),
                          std::fabs(m_LocalBounds.m_Extent.z * scale.z));
    return AABB(transform->GetPosition() + centre, extent);
}

void MeshCollider::AddToManager()
{
    // A collider added without a mesh takes the mesh filter's, once.
    if (!m_TookFilterMesh && !static_cast<Mesh*>(m_Mesh) && GetGameObjectPtr())
    {
        // Set before the filter is looked up, so a missing filter or an empty one is not asked
        // again.
        m_TookFilterMesh = true;
        if (auto* filter = static_cast<MeshFilter*>(GetGameObject().QueryComponentByType(MeshFilter::GetClassType())))
        {
            m_Mesh = filter->GetSharedMesh();
            // Recording the mesh as built lets a later SetSharedMesh with the same mesh return
            // early once the dirty flag is cleared.
            m_BuiltMesh = m_Mesh.GetInstanceID();
            m_LocalBounds = m_Mesh ? static_cast<Mesh*>(m_Mesh)->GetBounds() : m_LocalBounds;
            if (Mesh* mesh = m_Mesh)
            {
                mesh->AddObjectUser(m_MeshUser);
                ++m_ShapeBuildCount;
            }
        }
    }
    // Comes last so that the collider enters the manager with its mesh already chosen.
    Collider::AddToManager();
}

void MeshCollider::RemoveFromManager()
{
    // The base class goes first; the private kit mesh is released only after the collider has left
    // the manager.
    Collider::RemoveFromManager();
    ReleasePrivateKitMesh();
}
