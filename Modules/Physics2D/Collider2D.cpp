/*
 * Turns a collider's geometry into fixtures on a Rigid2D body or into an entry of a composite, and
 * keeps that result in step with materials, layers, effectors and parents. Create picks the
 * carrying body and the pose relative to it, asks the subclass for geometry, then takes one of the
 * two routes; DestroyShapes undoes either. UsedComposite makes the choice from m_UsedByComposite
 * and m_CompositeID, so code that changes these destroys under the old values and creates under
 * the new. Engine messages arrive through the callbacks registered in InitializeCollider2DClass.
 * The functions at the end filter and record contacts for effectors.
 */
#include "Modules/Physics2D/Collider2D.h"
#include <cmath>
#include <new>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "Modules/Physics2D/CompositeGeometry2D.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsPoses2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

namespace
{
constexpr float kColliderDefaultFriction2D = 0.4f;
// The record the 2D trigger messages name as their parameter.
Type& gCollider2DType = gCollider2DClassType;

// The query by exact type justifies the unchecked cast; a null result stays null through it, and
// callers test for that.
Rigidbody2D* RigidbodyOf2D(const GameObject& gameObject)
{
    return static_cast<Rigidbody2D*>(gameObject.QueryComponentByExactType(Rigidbody2D::GetClassType()));
}

// On false both outputs are left as they were, which lets GetMaterialValues try one source after
// another with the same variables.
bool ReadMaterial2D(PPtr<Object> material, float& friction, float& bounciness)
{
    if (material.IsNull())
        return false;
    // An object that does not offer material values counts as no material, and so does a reference
    // that resolves to null, since dynamic_cast passes null through.
    const auto* values = dynamic_cast<const PhysicsMaterialValues2D*>(static_cast<Object*>(material));
    if (!values)
        return false;
    friction = values->GetFriction();
    bounciness = values->GetBounciness();
    return true;
}

// The planar pose of a transform (position, rotation about z only), inverted.
Matrix4x4f InversePlanarPose2D(Transform& transform)
{
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    // A turn by an angle about z is the quaternion (0, 0, sin(angle/2), cos(angle/2)), so 90
    // degrees gives about (0, 0, 0.707, 0.707). Tilt about x and y is dropped, and scale is not
    // part of the inverse, so it stays in the pose of the collider.
    const float half = 0.5f * AngleAboutZ2D(rotation);
    Matrix4x4f inverse;
    inverse.SetTRInverse(position, Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
    return inverse;
}

void OnCollider2DLayersChanged(Object* receiver, int32_t, MessageData&)
{
    static_cast<Collider2D*>(receiver)->RefreshFixtures();
}

void OnCollider2DComponentAdded(Object* receiver, int32_t, MessageData& data)
{
    auto* added = static_cast<Component*>(data.GetPointer());
    // ColliderEffector2D is not derived from Component, so the cast has to cross over at run time
    // from the added component's real type. Components that are not effectors give null and are
    // ignored; a later effector replaces the one held.
    if (auto* effector = dynamic_cast<ColliderEffector2D*>(added))
        static_cast<Collider2D*>(receiver)->SetEffector(effector);
}

void OnCollider2DComponentRemoved(Object* receiver, int32_t, MessageData& data)
{
    auto* collider = static_cast<Collider2D*>(receiver);
    auto* removed = dynamic_cast<ColliderEffector2D*>(static_cast<Component*>(data.GetPointer()));
    if (removed && collider->GetEffector())
        collider->SetEffector(nullptr);
}

void OnCollider2DSetPolygon(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->SetPolygon(data.GetPointer());
}

void OnCollider2DCompositeAdded(Object* receiver, int32_t, MessageData& data)
{
    if (auto* composite = static_cast<Collider2D*>(data.GetPointer()))
        static_cast<Collider2D*>(receiver)->OnCompositeAdded(*composite);
}

void OnCollider2DCompositeRemoved(Object* receiver, int32_t, MessageData& data)
{
    if (auto* composite = static_cast<Collider2D*>(data.GetPointer()))
        static_cast<Collider2D*>(receiver)->OnCompositeRemoved(*composite);
}

// Id 0 stands for no composite; GetComposite reads it the same way.
void SetCompositeID2D(int32_t& id, const Collider2D* composite)
{
    id = composite ? composite->GetInstanceID() : 0;
}

// A composite is a Collider2D that also implements CompositeGeometry2D, hence a cross-cast instead
// of a type comparison.
bool IsComposite2D(const Collider2D& collider)
{
    return dynamic_cast<const CompositeGeometry2D*>(&collider) != nullptr;
}

void InitializeCollider2DClass()
{
    // The handlers cast their receiver to Collider2D unchecked, which relies on their being
    // registered for this type.
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterMessageCallback(&gCollider2DType, kOnCompositeColliderAdded, &OnCollider2DCompositeAdded, nullptr);
    handler.RegisterMessageCallback(&gCollider2DType, kOnCompositeColliderRemoved, &OnCollider2DCompositeRemoved, nullptr);
    handler.RegisterMessageCallback(&gCollider2DType, kOnLayersChanged, &OnCollider2DLayersChanged, nullptr);
    handler.RegisterMessageCallback(&gCollider2DType, kOnDidAddComponent, &OnCollider2DComponentAdded, Component::GetClassType());
    handler.RegisterMessageCallback(&gCollider2DType, kOnDidRemoveComponent, &OnCollider2DComponentRemoved, Component::GetClassType());
    handler.RegisterMessageCallback(&gCollider2DType, kOnSetPolygon2D, &OnCollider2DSetPolygon, GetMessageParameterType(kMessageParameterPolygon2D));
}

// Create stores the collider itself as the user data of its fixtures. Callers still test for null,
// for fixtures that carry none.
Collider2D* ColliderOf2D(const r2Fixture* fixture)
{
    return static_cast<Collider2D*>(fixture->m_userData);
}

void AddEffectorContact2D(Collider2D& collider, Collider2D& other, r2Contact& contact, bool isFirst)
{
    ColliderEffector2D* effector = collider.GetEffector();
    if (!collider.GetUsedByEffector() || !effector)
        return;
    EffectorContact2D record;
    // The contact knows only A and B; the record is turned so that the effector's own collider
    // comes first. For the second collider, isFirst is false, so its fixture is B and the other
    // one is A.
    record.fixture = isFirst ? contact.GetFixtureA() : contact.GetFixtureB();
    record.otherFixture = isFirst ? contact.GetFixtureB() : contact.GetFixtureA();
    record.body = record.fixture->GetBody();
    record.collider = &collider;
    record.childIndex = isFirst ? contact.GetChildIndexA() : contact.GetChildIndexB();
    record.otherBody = record.otherFixture->GetBody();
    record.otherCollider = &other;
    record.otherChildIndex = isFirst ? contact.GetChildIndexB() : contact.GetChildIndexA();
    record.contact = &contact;
    record.isFirst = isFirst ? 1 : 0;
    // Tracking does not depend on the effector being enabled, only the OnContact call below does.
    // The record is stored first, so a tracked contact is already in the list when OnContact runs.
    if (effector->TracksContact(isFirst, collider, other, contact))
        effector->m_Contacts.push_back(record);
    if (effector->GetEffectorEnabled())
        effector->OnContact(record);
}

void RemoveEffectorContact2D(const Collider2D* collider, const r2Contact& contact)
{
    // The used-by-effector flag is not asked here: a contact recorded before the flag was turned
    // off must still leave the list, or its pointer would outlive the contact.
    ColliderEffector2D* effector = collider ? collider->GetEffector() : nullptr;
    if (!effector)
        return;
    dynamic_array<EffectorContact2D>& contacts = effector->m_Contacts;
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        if (contacts[i].contact != &contact)
            continue;
        // The last record fills the gap, so removal moves one element but does not keep the order:
        // taking a out of a, b, c leaves c, b.
        contacts[i] = contacts.back();
        contacts.pop_back();
        return;
    }
}

// Answers for one direction only. A collider not used by an effector accepts all others, while one
// marked as used but without an effector accepts none. Without the collider mask in use, the
// exclusion question is not asked either.
bool EffectorAccepts2D(const Collider2D& collider, const Collider2D& other)
{
    if (!collider.GetUsedByEffector())
        return true;
    const ColliderEffector2D* effector = collider.GetEffector();
    if (!effector)
        return false;
    if (!effector->GetUseColliderMask())
        return true;
    if (effector->ExcludesCollider(other))
        return false;
    const GameObject* gameObject = other.GetGameObjectPtr();
    // Each layer is one bit of the mask: layer 3 tests 1 << 3 = 8, so a mask of 12 (bits 2 and 3)
    // lets it pass and a mask of 4 does not. A collider without a game object has no layer and is
    // refused.
    return gameObject && (effector->GetColliderMask() & (1u << gameObject->GetLayer())) != 0;
}
} // namespace

ColliderShapeList2D::~ColliderShapeList2D()
{
    for (const Entry& entry : m_Shapes)
    {
        // Add builds the shapes with placement new, so their destructor must be called by hand
        // before the block goes back. Free is given the same size that was asked of Allocate,
        // which is why Entry keeps it.
        entry.shape->~r2Shape();
        m_Allocator.Free(entry.shape, entry.size);
    }
}

void* ColliderShapeList2D::Allocate(int32_t size)
{
    return m_Allocator.Allocate(size);
}

Collider2D::Collider2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_Fixtures(kMemPhysics2D)
{
    // Density and the three flags have no initializers of their own and get their first values
    // here. The call is qualified because no override of a subclass can run during construction.
    Collider2D::Reset();
}

// Destruction may run on the batch-deletion thread; a collider deactivated on
// the main thread has already let its fixtures go.
Collider2D::~Collider2D()
{
    // While this destructor runs, GetCompositeMode resolves to the base version, which returns 0,
    // so DestroyShapes finds no composite and deals with the fixtures alone.
    if (!m_Fixtures.empty())
        DestroyShapes();
}

// Abstract: only subclasses are ever made.
QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(Collider2D, Behaviour, 53, .isAbstract = true, .initializeClass = &InitializeCollider2DClass)

void Collider2D::Reset()
{
    m_Material = PPtr<Object>();
    m_Density = 1.0f;
    m_IsTrigger = false;
    m_UsedByEffector = false;
    m_UsedByComposite = false;
}

void Collider2D::AddToManager()
{
    // The composite must be known before Create, which looks it up itself only when a body is
    // excluded. A composite is left out so that it does not become its own composite.
    if (!IsComposite2D(*this))
        SetCompositeID2D(m_CompositeID, FindComposite(GetAttachedRigidbody(true)));
    Create();
}

void Collider2D::RemoveFromManager()
{
    DestroyShapes();
}

r2Body* Collider2D::ComputeRelativePose(const Rigidbody2D* excluded, Matrix4x4f& pose) const
{
    // Walks from the collider's own object up through its parents and stops at the first rigid
    // body that is not excluded, is active and has a library body. With a body at x = 10 and the
    // collider at x = 12, unrotated, the pose holds x = 2; at 15 and 17 it is still 2.
    Transform* transform = GetGameObject().GetTransformPtr();
    const Matrix4x4f local = transform->GetLocalToWorldMatrix();
    for (Transform* owner = transform; owner; owner = owner->GetParent())
    {
        Rigidbody2D* body = RigidbodyOf2D(owner->GetGameObject());
        if (!body || body == excluded || !owner->GetGameObject().IsActive() || !body->GetBody())
            continue;
        // Relative to the carrying body's planar pose, so moving the body leaves it unchanged.
        MultiplyMatrices3x4(InversePlanarPose2D(*owner), local, pose);
        return body->GetBody();
    }
    // No rigid body carries the collider, so its world matrix serves as the pose on the ground
    // body. This reads m_Scene, which Create therefore sets before calling.
    pose = local;
    return m_Scene ? m_Scene->GetGroundBody() : nullptr;
}

bool Collider2D::Create(const Rigidbody2D* excluded)
{
    GameObject* gameObject = GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActive() || !GetEnabled() || !IsAddedToManager() || !gameObject->GetTransformPtr())
        return false;
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    PhysicsScene2D* scene = manager ? manager->GetSceneOfGameObject(*gameObject) : nullptr;
    // Fixtures cannot be added while the world is locked. Returning here, ahead of DestroyShapes,
    // leaves existing fixtures as they are.
    if (!scene || !scene->GetWorld() || scene->GetWorld()->IsLocked())
        return false;
    manager->CheckNoParticleQueries("changed its fixtures");
    // Only fixtures need clearing: a composite entry under the same id is emptied and refilled by
    // the hand-over. DestroyShapes also resets m_Scene, so the scene is stored after it.
    if (!m_Fixtures.empty())
        DestroyShapes();
    m_Scene = scene;
    r2Body* body = ComputeRelativePose(excluded, m_RelativePose);
    Rigidbody2D* rigidbody = body ? static_cast<Rigidbody2D*>(body->GetUserData()) : nullptr;
    // The planar pose leaves the body's scale out, so that scale ends up in the shapes themselves.
    // The value they were built with is kept here, or 1 without a rigid body.
    m_BuiltScale = rigidbody ? rigidbody->GetGameObject().GetTransformPtr()->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);

    r2World& world = *scene->GetWorld();
    // Passing over the excluded body can end at a different one, so the composite is looked up
    // again on that body before UsedComposite decides the route.
    if (excluded)
        SetCompositeID2D(m_CompositeID, FindComposite(rigidbody));
    ColliderShapeList2D shapes(world.m_blockAllocator);
    if (CompositeGeometry2D* composite = UsedComposite())
    {
        // The composite takes the geometry in place of the collider's own fixtures.
        if (GetCompositeMode() == 2)
        {
            std::vector<std::vector<Vector2f>> paths;
            // The hand-over below runs even when no paths were made; the empty list then clears
            // what the composite held for this collider.
            const bool made = CreatePaths(paths, m_RelativePose);
            AddCompositePaths2D(*composite, GetInstanceID(), paths);
            return made;
        }
        const bool made = CreateShapes(shapes, m_RelativePose);
        std::vector<const r2PolygonShape*> polygons;
        // When CreateShapes fails, the loop does not run and an empty set is handed over. Shapes
        // other than polygons have no outline to merge and are left out.
        for (size_t i = 0; made && i < shapes.size(); ++i)
        {
            if (shapes[i]->GetType() == r2Shape::e_polygon)
                polygons.push_back(static_cast<const r2PolygonShape*>(shapes[i]));
        }
        // The pointers are borrowed from the shape list, which lives until this function returns;
        // the composite copies the vertices during the call.
        AddCompositeShapes2D(*composite, GetInstanceID(), polygons.data(), polygons.size());
        return made;
    }
    if (!body || !CreateShapes(shapes, m_RelativePose) || shapes.size() == 0)
        return false;

    r2FixtureDef def;
    // m_Fixtures is empty at this point, so the rigid body's material is found through the
    // parents, not through a fixture.
    GetMaterialValues(def.friction, def.restitution);
    const bool autoMass = rigidbody && rigidbody->GetUseAutoMass() && body->GetType() == r2_dynamicBody;
    // The collider's density matters only when a dynamic body derives its mass from its colliders.
    // With m_Density 2.5 on a static body the fixtures still get 1.
    def.density = autoMass ? m_Density : 1.0f;
    def.isSensor = m_IsTrigger;
    def.userData = this;
    m_Fixtures.reserve(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i)
    {
        def.shape = shapes[i];
        if (r2Fixture* fixture = body->CreateFixture(&def, false))
            m_Fixtures.push_back(fixture);
    }
    // Done once after the loop, so that the mass takes in all the new fixtures together.
    body->ResetMassData();
    scene->AddCollider(*this);
    WatchTransform(true);
    return !m_Fixtures.empty();
}

void Collider2D::DestroyShapes()
{
    // The entry is found through the current flag and id, so callers must change m_UsedByComposite
    // or m_CompositeID only after this call; otherwise the entry would stay in the former
    // composite.
    if (CompositeGeometry2D* composite = UsedComposite())
        RemoveCompositeEntry2D(*composite, GetInstanceID());
    if (!m_Fixtures.empty())
    {
        if (const PhysicsManager2D* manager = GetPhysicsManager2DPtr())
            manager->CheckNoParticleQueries("changed its fixtures");
        // Create puts all the fixtures of a collider on one body, so the first one names the body
        // for them all.
        r2Body* body = m_Fixtures[0]->GetBody();
        r2World* world = body->GetWorld();
        if (!world->IsLocked())
        {
            for (r2Fixture* fixture : m_Fixtures)
                body->DestroyFixture(fixture, false);
            body->ResetMassData();
        }
    }
    ForgetDestroyedWorld();
}

void Collider2D::ForgetDestroyedWorld()
{
    // Noted before the list is cleared, since the transform watch is withdrawn only from a
    // collider that had fixtures. The fixture pointers are dropped here without being followed, so
    // this also works after their world is gone.
    const bool had = !m_Fixtures.empty();
    m_Fixtures.clear();
    m_SceneListNode.RemoveFromList();
    if (had)
        WatchTransform(false);
    m_Scene = nullptr;
}

void Collider2D::Recreate(const Rigidbody2D* excluded)
{
    // Destroying first makes the old result go even if Create then declines, as it does for a
    // disabled or inactive collider; Create alone would return early and keep the old fixtures.
    DestroyShapes();
    Create(excluded);
}

void Collider2D::Reattach(Rigidbody2D* body)
{
    // The entry must leave the old composite before the id below is replaced, because afterwards
    // UsedComposite would lead to the new body's composite.
    if (CompositeGeometry2D* composite = UsedComposite())
        RemoveCompositeEntry2D(*composite, GetInstanceID());
    SetCompositeID2D(m_CompositeID, FindComposite(body));
    if (!GetEnabled())
        return;
    // The pairs begin anew on the new body, without an Exit for the old one.
    if (m_Scene)
        m_Scene->GetContacts().RemoveColliderReports(*this);
    // Comes after the contact reports are removed, because destroying the shapes clears m_Scene.
    Recreate();
}

CompositeGeometry2D* Collider2D::UsedComposite() const
{
    Collider2D* composite = GetComposite();
    // A collider whose geometry has mode 0 keeps building its own fixtures even when it is marked
    // as used by a composite.
    if (!composite || !m_UsedByComposite || GetCompositeMode() == 0)
        return nullptr;
    return dynamic_cast<CompositeGeometry2D*>(composite);
}

Collider2D* Collider2D::GetComposite() const
{
    Object* object = m_CompositeID != 0 ? Object::IDToPointer(m_CompositeID) : nullptr;
    // An id that now resolves to some other kind of object is treated as no composite.
    return object && object->Is<Collider2D>() ? static_cast<Collider2D*>(object) : nullptr;
}

Collider2D* Collider2D::FindComposite(const Rigidbody2D* body)
{
    const GameObject* gameObject = body ? body->GetGameObjectPtr() : nullptr;
    // The first composite in component order wins. A null body gives a null game object, and the
    // loop does not run.
    for (int32_t i = 0; gameObject && i < gameObject->GetComponentCount(); ++i)
    {
        Component& component = gameObject->GetComponentAtIndex(i);
        if (component.Is<Collider2D>() && IsComposite2D(static_cast<Collider2D&>(component)))
            return &static_cast<Collider2D&>(component);
    }
    return nullptr;
}

void Collider2D::OnCompositeAdded(Collider2D& composite)
{
    if (&composite == GetComposite() || IsComposite2D(*this))
        return;
    // A composite of another body takes nothing from this collider.
    if (GetAttachedRigidbody(true) != composite.GetAttachedRigidbody(true))
        return;
    // The collider keeps its fixtures and only remembers the id, so that SetUsedByComposite(true)
    // can hand its geometry over later.
    if (!m_UsedByComposite)
    {
        m_CompositeID = composite.GetInstanceID();
        return;
    }
    DestroyShapes();
    m_CompositeID = composite.GetInstanceID();
    if (GetEnabled() && GetGameObjectPtr() && GetGameObject().IsActive())
        Create();
}

void Collider2D::OnCompositeRemoved(Collider2D& composite)
{
    if (IsComposite2D(*this) || GetAttachedRigidbody(true) != composite.GetAttachedRigidbody(true))
        return;
    // The entry is withdrawn while the id still leads to the composite. Once the id is 0,
    // UsedComposite returns null and Create builds fixtures of the collider's own.
    if (m_UsedByComposite)
        DestroyShapes();
    m_CompositeID = 0;
    if (m_UsedByComposite && GetEnabled() && GetGameObjectPtr() && GetGameObject().IsActive())
        Create();
}

void Collider2D::SetUsedByComposite(bool used)
{
    if (used == m_UsedByComposite)
        return;
    // Runs under the old flag: turning it on destroys the fixtures here and hands the geometry
    // over below; turning it off removes the composite entry here and builds fixtures below.
    DestroyShapes();
    m_UsedByComposite = used;
    Create();
}

void Collider2D::ReattachAfterParentChange()
{
    // Without a search this is the body the fixtures sit on now, null when there are none. The
    // parents already describe the new place, so a search would not give the old body.
    Rigidbody2D* old = GetAttachedRigidbody(false);
    const GameObject* gameObject = GetGameObjectPtr();
    Rigidbody2D* now = gameObject ? Rigidbody2D::FindRigidbodyForCollider(*gameObject, nullptr) : nullptr;
    if (old == now && !m_Fixtures.empty())
        return;
    // Excluding the old body keeps the walk up the parents from settling on it again, and makes
    // Create look up the composite anew. If the body is the same and only fixtures were lacking,
    // nothing is excluded.
    Recreate(old == now ? nullptr : old);
}

// Turns both notices for this transform on or off: its own changes and those of its hierarchy. A
// negative system index means there is no system to address, and each of the two is skipped by
// itself.
void Collider2D::WatchTransform(bool interested)
{
    PhysicsManager2D* manager = GetPhysicsManager2DPtr();
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject ? gameObject->GetTransformPtr() : nullptr;
    if (!manager || !transform)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (!access.hierarchy)
        return;
    if (TransformChangeDispatch* changes = GetTransformChangeDispatchPtr(); changes && manager->GetColliderChangeSystem() >= 0)
        changes->SetSystemInterested(*access.hierarchy, access.index, manager->GetColliderChangeSystem(), interested);
    TransformHierarchyChangeDispatch* hierarchy = GetTransformHierarchyChangeDispatchPtr();
    if (hierarchy && manager->GetColliderHierarchySystem() >= 0)
        hierarchy->SetSystemInterested(*access.hierarchy, access.index, manager->GetColliderHierarchySystem(), interested);
}

r2Body* Collider2D::GetBody() const
{
    return m_Fixtures.empty() ? nullptr : m_Fixtures[0]->GetBody();
}

Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    // Fixtures settle the answer, even if their body has no rigid body and the result is null; the
    // parents are not searched then.
    if (r2Body* body = GetBody())
        return static_cast<Rigidbody2D*>(body->GetUserData());
    if (!search || !GetGameObjectPtr())
        return nullptr;
    for (Transform* transform = GetGameObject().GetTransformPtr(); transform; transform = transform->GetParent())
    {
        // Takes the nearest rigid body whether or not it is active or has a library body, unlike
        // ComputeRelativePose, which passes over such ones.
        if (Rigidbody2D* body = RigidbodyOf2D(transform->GetGameObject()))
            return body;
    }
    return nullptr;
}

void Collider2D::GetMaterialValues(float& friction, float& bounciness) const
{
    // The first source that resolves supplies both values; friction and bounciness are never mixed
    // from two materials.
    if (ReadMaterial2D(m_Material, friction, bounciness))
        return;
    if (const Rigidbody2D* body = GetAttachedRigidbody(true); body && ReadMaterial2D(body->GetMaterial(), friction, bounciness))
        return;
    if (const Physics2DSettings* settings = GetPhysics2DSettingsPtr(); settings && ReadMaterial2D(settings->m_DefaultMaterial, friction, bounciness))
        return;
    friction = kColliderDefaultFriction2D;
    bounciness = 0.0f;
}

void Collider2D::ApplyMaterial()
{
    if (m_Fixtures.empty())
        return;
    float friction = 0.0f;
    float bounciness = 0.0f;
    GetMaterialValues(friction, bounciness);
    for (r2Fixture* fixture : m_Fixtures)
    {
        // Written straight into the fixtures, so no rebuild is needed. Existing contacts hold
        // mixed values of their own, which RefreshFixtures then works out again.
        fixture->m_friction = friction;
        fixture->m_restitution = bounciness;
    }
    RefreshFixtures();
}

void Collider2D::RefreshFixtures()
{
    if (m_Fixtures.empty())
        return;
    for (r2Fixture* fixture : m_Fixtures)
        fixture->Refilter();
    r2Body* body = GetBody();
    body->SetAwake(true);
    // The list belongs to the body, so contacts of other colliders on it are mixed again too, from
    // their fixtures' current values.
    for (r2ContactEdge* edge = body->m_contactList; edge; edge = edge->next)
    {
        r2Contact* contact = edge->contact;
        contact->m_friction = r2MixFriction(contact->GetFixtureA()->m_friction, contact->GetFixtureB()->m_friction);
        contact->m_restitution = r2MixRestitution(contact->GetFixtureA()->m_restitution, contact->GetFixtureB()->m_restitution);
    }
}

void Collider2D::WakeContactBodies()
{
    r2Body* body = GetBody();
    for (r2ContactEdge* edge = body ? body->m_contactList : nullptr; edge; edge = edge->next)
    {
        r2Contact* contact = edge->contact;
        if ((contact->m_flags & r2Contact::kPersistentDisableFlag) != 0)
            continue;
        // Waking both sides saves finding out which fixture is on the carrying body.
        contact->GetFixtureA()->GetBody()->SetAwake(true);
        contact->GetFixtureB()->GetBody()->SetAwake(true);
    }
}

bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    // Must come before the loop, which reads the body's transform. A collider that feeds a
    // composite has no fixtures and so holds no point.
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->AutoSyncTransforms();
    for (const r2Fixture* fixture : m_Fixtures)
    {
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), r2Vec2(point.x, point.y)))
            return true;
    }
    return false;
}

void Collider2D::SetMaterial(PPtr<Object> material)
{
    m_Material = material;
    ApplyMaterial();
}

void Collider2D::SetDensity(float density)
{
    m_Density = density;
    // Density reaches the library when the fixtures are made, together with the body's mass, so a
    // change means a rebuild. Without fixtures the value waits for the next Create.
    if (!m_Fixtures.empty())
        Recreate();
}

void Collider2D::SetIsTrigger(bool trigger)
{
    m_IsTrigger = trigger;
    if (!m_Fixtures.empty())
        Recreate();
}

template <class TransferFunction>
void Collider2D::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Density, "m_Density");
    // The field is held as a PPtr<Object>, so the stored type name has to be given explicitly.
    transfer.TransferWithTypeString(m_Material, "m_Material", "PPtr<PhysicsMaterial2D>");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    transfer.Transfer(m_UsedByComposite, "m_UsedByComposite");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(Collider2D)

bool ShouldEffectorsCollide2D(const Collider2D& a, const Collider2D& b)
{
    // One refusal is enough: if a's mask holds b's layer but b's mask lacks a's, the two do not
    // touch.
    return a.GetEnabled() && b.GetEnabled() && EffectorAccepts2D(a, b) && EffectorAccepts2D(b, a);
}

void AddEffectorContacts2D(r2Contact& contact)
{
    Collider2D* first = ColliderOf2D(contact.GetFixtureA());
    Collider2D* second = ColliderOf2D(contact.GetFixtureB());
    if (!first || !second)
        return;
    AddEffectorContact2D(*first, *second, contact, true);
    AddEffectorContact2D(*second, *first, contact, false);
}

void RemoveEffectorContacts2D(const r2Contact& contact)
{
    // Each side is handled by itself, so a fixture without a collider does not keep the other
    // side's record from being removed.
    RemoveEffectorContact2D(ColliderOf2D(contact.GetFixtureA()), contact);
    RemoveEffectorContact2D(ColliderOf2D(contact.GetFixtureB()), contact);
}
