#pragma once
// The base of the 2D collision shapes. A subclass describes a geometry as
// library shapes; the base turns them into fixtures of the body that carries
// the collider (the nearest active rigid body's, else the scene's ground
// body), gives them their material, density and trigger flag, and rebuilds
// them when the collider moves to another body. Disabled, inactive or
// shapeless colliders have no fixtures.
#include <cstddef>
#include <cstdint>
#include <vector>
#include "Modules/Physics2D/PhysicsList2D.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class Collider2D;
class CompositeGeometry2D;
class PhysicsScene2D;
class Rigidbody2D;
class r2BlockAllocator;
class r2Body;
class r2Contact;
class r2Shape;
struct r2Fixture;

// What a physics material asset offers the colliders that use it.
class PhysicsMaterialValues2D
{
public:
    virtual ~PhysicsMaterialValues2D() = default;
    virtual float GetFriction() const = 0;
    virtual float GetBounciness() const = 0;
};

// A contact of a collider used by an effector, as the effector keeps it: the
// collider's side first, then the other side, and whether the collider's
// fixture is the contact's first.
struct EffectorContact2D
{
    r2Body* body = nullptr;
    Collider2D* collider = nullptr;
    r2Fixture* fixture = nullptr;
    int32_t childIndex = 0;
    r2Body* otherBody = nullptr;
    Collider2D* otherCollider = nullptr;
    r2Fixture* otherFixture = nullptr;
    int32_t otherChildIndex = 0;
    r2Contact* contact = nullptr;
    uint8_t isFirst = 0;
};

// What an effector on a collider's game object decides about its contacts.
// The mask and exclusion questions are asked on job workers too while the
// world steps, so they only read.
class ColliderEffector2D
{
public:
    virtual ~ColliderEffector2D() = default;
    virtual bool GetUseColliderMask() const = 0;
    virtual uint32_t GetColliderMask() const = 0;
    // True when the effector refuses contacts with the other collider outright.
    virtual bool ExcludesCollider(const Collider2D& other) const = 0;
    // Whether a contact that began is kept in the effector's list.
    virtual bool TracksContact(bool isFirst, const Collider2D& collider, const Collider2D& other, const r2Contact& contact) = 0;
    // A contact that began, while the effector is enabled.
    virtual void OnContact(const EffectorContact2D& contact) = 0;
    virtual bool GetEffectorEnabled() const = 0;

    // The contacts it keeps, until they end.
    dynamic_array<EffectorContact2D> m_Contacts{kMemPhysics2D};
};

// The shapes a collider builds, in the scene world's block allocator; they
// are freed with the list (the fixtures hold their own copies).
class ColliderShapeList2D
{
public:
    explicit ColliderShapeList2D(r2BlockAllocator& allocator) : m_Allocator(allocator) {}
    ~ColliderShapeList2D();
    ColliderShapeList2D(const ColliderShapeList2D&) = delete;
    ColliderShapeList2D& operator=(const ColliderShapeList2D&) = delete;

    template <class Shape>
    Shape& Add()
    {
        Shape* shape = new (Allocate(sizeof(Shape))) Shape();
        m_Shapes.push_back(Entry{shape, sizeof(Shape)});
        return *shape;
    }
    size_t size() const { return m_Shapes.size(); }
    r2Shape* operator[](size_t index) const { return m_Shapes[index].shape; }

private:
    struct Entry
    {
        r2Shape* shape;
        int32_t size;
    };
    void* Allocate(int32_t size);

    r2BlockAllocator& m_Allocator;
    dynamic_array<Entry> m_Shapes{kMemTempAlloc};
};

class Collider2D : public Behaviour
{
public:
    Collider2D(MemLabelId label, ObjectCreationMode mode);
    // However it goes, a destroyed collider leaves its fixtures and lists.
    ~Collider2D() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void Reset() override;

    // Builds the fixtures on the carrying body, that body's rigid body excluded when given; false without any.
    bool Create(const Rigidbody2D* excluded = nullptr);
    void DestroyShapes();
    void Recreate(const Rigidbody2D* excluded = nullptr);
    // The world went with its fixtures: nothing of it is touched again.
    void ForgetDestroyedWorld();
    // Builds again on the body the collider now belongs to.
    void Reattach(Rigidbody2D* body);
    void ReattachAfterParentChange();

    // 0 nothing for a composite, 1 shapes, 2 outline paths.
    virtual int32_t GetCompositeMode() const { return 0; }
    // The library shapes of the geometry placed by the pose relative to the carrying body; false for none.
    virtual bool CreateShapes(ColliderShapeList2D& shapes, const Matrix4x4f& relativePose) = 0;
    // Outline paths for a composite of mode 2; false for none.
    virtual bool CreatePaths(std::vector<std::vector<Vector2f>>& /*paths*/, const Matrix4x4f& /*relativePose*/) { return false; }
    // The polygon sent with "OnSetPolygon2D", for a subclass that takes one.
    virtual void SetPolygon(const void* /*polygon*/) {}

    // The composite collider on the rigid body's game object, null for none.
    static Collider2D* FindComposite(const Rigidbody2D* body);
    // Null once the composite is gone.
    Collider2D* GetComposite() const;
    // A composite joined or left the collider's game object.
    void OnCompositeAdded(Collider2D& composite);
    void OnCompositeRemoved(Collider2D& composite);

    // The rigid body of the first fixture's body; with search and no fixtures, that of the game object or an ancestor.
    Rigidbody2D* GetAttachedRigidbody(bool search) const;
    r2Body* GetBody() const;
    const dynamic_array<r2Fixture*>& GetFixtures() const { return m_Fixtures; }
    PhysicsScene2D* GetScene() const { return m_Scene; }
    const Matrix4x4f& GetRelativePose() const { return m_RelativePose; }
    const Vector3f& GetBuiltScale() const { return m_BuiltScale; }
    // The carrying body and the collider's pose relative to it.
    r2Body* ComputeRelativePose(const Rigidbody2D* excluded, Matrix4x4f& pose) const;

    // Friction and bounciness: the collider's material, else its rigid body's, else the settings' default, else 0.4 and 0.
    void GetMaterialValues(float& friction, float& bounciness) const;
    void ApplyMaterial();
    // Refilters the fixtures, wakes their body and mixes its contacts' friction and restitution again.
    void RefreshFixtures();
    // Wakes both bodies of every contact of the carrying body that is not disabled for good.
    void WakeContactBodies();
    // After the automatic transform sync: whether any fixture holds the point.
    bool OverlapPoint(const Vector2f& point) const;

    PPtr<Object> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<Object> material);
    float GetDensity() const { return m_Density; }
    void SetDensity(float density);
    bool GetIsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    bool GetUsedByEffector() const { return m_UsedByEffector; }
    void SetUsedByEffector(bool used) { m_UsedByEffector = used; }
    bool GetUsedByComposite() const { return m_UsedByComposite; }
    // A collider used by a composite hands it its geometry instead of building fixtures.
    void SetUsedByComposite(bool used);
    ColliderEffector2D* GetEffector() const { return m_Effector; }
    void SetEffector(ColliderEffector2D* effector) { m_Effector = effector; }

    // The link of the scene's list of colliders with fixtures.
    PhysicsListNode2D<Collider2D>& GetSceneListNode() { return m_SceneListNode; }

    DECLARE_OBJECT_TRANSFER();

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void WatchTransform(bool interested);
    CompositeGeometry2D* UsedComposite() const;

    PPtr<Object> m_Material;
    float m_Density;
    bool m_IsTrigger;
    bool m_UsedByEffector;
    bool m_UsedByComposite;

    dynamic_array<r2Fixture*> m_Fixtures;
    Matrix4x4f m_RelativePose = Matrix4x4f::identity;
    Vector3f m_BuiltScale{1.0f, 1.0f, 1.0f};
    ColliderEffector2D* m_Effector = nullptr;
    // Kept by id: a composite destroyed without telling leaves nothing dangling.
    int32_t m_CompositeID = 0;
    PhysicsScene2D* m_Scene = nullptr;
    PhysicsListNode2D<Collider2D> m_SceneListNode{this};
};

// Whether the effectors of two colliders let them touch: both enabled and each accepting the other.
bool ShouldEffectorsCollide2D(const Collider2D& a, const Collider2D& b);
// A contact began: the effector of each of its colliders used by one hears
// of it, the first fixture's collider first.
void AddEffectorContacts2D(r2Contact& contact);
// A contact ended: each effector that keeps it lets it go.
void RemoveEffectorContacts2D(const r2Contact& contact);
