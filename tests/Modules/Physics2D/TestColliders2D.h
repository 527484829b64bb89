#pragma once
// Test-only 2D colliders (box, circle, capsule, a composite), a physics
// material, an effector and a hinge joint over the collider base and the
// joint hooks; the product registers no concrete 2D collider or joint. A
// fixture's RegisterTestClasses calls RegisterTestColliders2D.
#include <algorithm>
#include <cmath>
#include <vector>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CapsuleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2PolygonShape.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2RevoluteJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "Modules/Physics2D/Collider2D.h"
#include "Modules/Physics2D/CompositeGeometry2D.h"
#include "Modules/Physics2D/JointHooks2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Modules/Physics2D/Rigidbody2D.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"

namespace TestColliders2D
{
inline Type gBoxType, gCircleType, gCapsuleType, gMaterialType, gEffectorType, gCompositeType, gHingeType;

inline r2Vec2 Place(const Matrix4x4f& pose, float x, float y)
{
    const Vector3f p = pose.MultiplyPoint3(Vector3f(x, y, 0.0f));
    return r2Vec2(p.x, p.y);
}

// The larger of the pose's x and y scales, for round shapes.
inline float RoundScale(const Matrix4x4f& pose)
{
    const float x = std::sqrt(pose.Get(0, 0) * pose.Get(0, 0) + pose.Get(1, 0) * pose.Get(1, 0));
    const float y = std::sqrt(pose.Get(0, 1) * pose.Get(0, 1) + pose.Get(1, 1) * pose.Get(1, 1));
    return std::max(x, y);
}
} // namespace TestColliders2D

class TestBoxCollider2D : public Collider2D
{
public:
    TestBoxCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    static const Type* GetClassType() { return &TestColliders2D::gBoxType; }
    const Type* GetType() const override { return &TestColliders2D::gBoxType; }

    bool CreateShapes(ColliderShapeList2D& shapes, const Matrix4x4f& pose) override
    {
        if (!(size.x > 0.0f) || !(size.y > 0.0f))
            return false;
        const float hx = 0.5f * size.x, hy = 0.5f * size.y;
        const r2Vec2 corners[4] = {TestColliders2D::Place(pose, offset.x - hx, offset.y - hy), TestColliders2D::Place(pose, offset.x + hx, offset.y - hy),
                                   TestColliders2D::Place(pose, offset.x + hx, offset.y + hy), TestColliders2D::Place(pose, offset.x - hx, offset.y + hy)};
        for (int32_t i = 0; i < copies; ++i)
            shapes.Add<r2PolygonShape>().SetConvex(corners, 4);
        return true;
    }

    int32_t GetCompositeMode() const override { return 1; }
    void SetPolygon(const void* polygon) override { lastPolygon = polygon; }

    Vector2f size{1.0f, 1.0f};
    Vector2f offset{0.0f, 0.0f};
    // The same box this many times: one collider of several fixtures.
    int32_t copies = 1;
    const void* lastPolygon = nullptr;
};

// A composite that builds no fixtures of its own and counts its regenerations.
class TestCompositeCollider2D : public Collider2D, public CompositeGeometry2D
{
public:
    TestCompositeCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    static const Type* GetClassType() { return &TestColliders2D::gCompositeType; }
    const Type* GetType() const override { return &TestColliders2D::gCompositeType; }
    bool CreateShapes(ColliderShapeList2D&, const Matrix4x4f&) override { return false; }
    void Regenerate() override { ++regenerations; }

    int32_t regenerations = 0;
};

class TestCircleCollider2D : public Collider2D
{
public:
    TestCircleCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    static const Type* GetClassType() { return &TestColliders2D::gCircleType; }
    const Type* GetType() const override { return &TestColliders2D::gCircleType; }

    bool CreateShapes(ColliderShapeList2D& shapes, const Matrix4x4f& pose) override
    {
        if (!(radius > 0.0f))
            return false;
        r2CircleShape& circle = shapes.Add<r2CircleShape>();
        circle.m_position = TestColliders2D::Place(pose, offset.x, offset.y);
        circle.m_radius = radius * TestColliders2D::RoundScale(pose);
        return true;
    }

    float radius = 0.5f;
    Vector2f offset{0.0f, 0.0f};
};

// Upright: its two round ends sit height / 2 - radius above and below the centre.
class TestCapsuleCollider2D : public Collider2D
{
public:
    TestCapsuleCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    static const Type* GetClassType() { return &TestColliders2D::gCapsuleType; }
    const Type* GetType() const override { return &TestColliders2D::gCapsuleType; }

    bool CreateShapes(ColliderShapeList2D& shapes, const Matrix4x4f& pose) override
    {
        if (!(radius > 0.0f) || !(height >= 2.0f * radius))
            return false;
        const float reach = 0.5f * height - radius;
        r2CapsuleShape& capsule = shapes.Add<r2CapsuleShape>();
        capsule.m_vertex1 = TestColliders2D::Place(pose, offset.x, offset.y - reach);
        capsule.m_vertex2 = TestColliders2D::Place(pose, offset.x, offset.y + reach);
        capsule.m_radius = radius * TestColliders2D::RoundScale(pose);
        return true;
    }

    float radius = 0.5f;
    float height = 2.0f;
    Vector2f offset{0.0f, 0.0f};
};

class TestPhysicsMaterial2D : public NamedObject, public PhysicsMaterialValues2D
{
public:
    TestPhysicsMaterial2D(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static const Type* GetClassType() { return &TestColliders2D::gMaterialType; }
    const Type* GetType() const override { return &TestColliders2D::gMaterialType; }
    float GetFriction() const override { return friction; }
    float GetBounciness() const override { return bounciness; }

    float friction = 0.4f;
    float bounciness = 0.0f;
};

class TestEffector2D : public Behaviour, public ColliderEffector2D
{
public:
    TestEffector2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    static const Type* GetClassType() { return &TestColliders2D::gEffectorType; }
    const Type* GetType() const override { return &TestColliders2D::gEffectorType; }
    bool GetUseColliderMask() const override { return useColliderMask; }
    uint32_t GetColliderMask() const override { return colliderMask; }
    bool ExcludesCollider(const Collider2D& other) const override { return &other == excluded; }
    bool TracksContact(bool, const Collider2D&, const Collider2D&, const r2Contact&) override { return tracks; }
    void OnContact(const EffectorContact2D& contact) override { heard.push_back(contact); }
    bool GetEffectorEnabled() const override { return GetEnabled(); }

    bool useColliderMask = false;
    uint32_t colliderMask = 0xFFFFFFFFu;
    const Collider2D* excluded = nullptr;
    // Whether a contact that began goes into the effector's list, and what it heard while enabled.
    bool tracks = true;
    std::vector<EffectorContact2D> heard;

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

// Pins its game object's rigid body to the scene's ground body where the body
// stands, and counts what the rigid body and scene ask of it.
class TestHingeJoint2D : public Behaviour, public JointComponent2D
{
public:
    TestHingeJoint2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~TestHingeJoint2D() override
    {
        if (joint)
            joint->GetBodyA()->GetWorld()->DestroyJoint(joint);
    }
    static const Type* GetClassType() { return &TestColliders2D::gHingeType; }
    const Type* GetType() const override { return &TestColliders2D::gHingeType; }

    void CreateJoint() override
    {
        ++creations;
        const auto* rigidbody =
            static_cast<const Rigidbody2D*>(GetGameObject().QueryComponentByExactType(Rigidbody2D::GetClassType()));
        r2Body* body = rigidbody ? rigidbody->GetBody() : nullptr;
        if (joint || !body || !rigidbody->GetScene())
            return;
        r2RevoluteJointDef def;
        def.bodyA = rigidbody->GetScene()->GetGroundBody();
        def.bodyB = body;
        def.localAnchorA = body->GetPosition();
        def.userData = static_cast<JointComponent2D*>(this);
        joint = body->GetWorld()->CreateJoint(&def);
    }
    void DestroyJoint(bool flag) override
    {
        destroyFlags.push_back(flag);
        if (joint)
            joint->GetBodyA()->GetWorld()->DestroyJoint(joint);
        joint = nullptr;
    }
    void ForgetLibraryJoint() override
    {
        ++forgotten;
        joint = nullptr;
    }
    Component& GetJointComponent() override { return *this; }
    r2Joint* GetLibraryJoint() const override { return joint; }

    r2Joint* joint = nullptr;
    int32_t creations = 0;
    int32_t forgotten = 0;
    std::vector<bool> destroyFlags;

protected:
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

template <class T>
void RegisterTestCollider2DType(Type* storage, const Type* base, const char* name, int32_t id)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(storage, base, name, "", id, sizeof(T), false);
    desc.init.factory = &ProduceObjectOfClass<T>;
    RegisterRuntimeType(desc);
}

inline void RegisterTestColliders2D()
{
    using namespace TestColliders2D;
    RegisterTestCollider2DType<TestBoxCollider2D>(&gBoxType, Collider2D::GetClassType(), "TestBoxCollider2D", 5420);
    RegisterTestCollider2DType<TestCircleCollider2D>(&gCircleType, Collider2D::GetClassType(), "TestCircleCollider2D", 5421);
    RegisterTestCollider2DType<TestCapsuleCollider2D>(&gCapsuleType, Collider2D::GetClassType(), "TestCapsuleCollider2D", 5422);
    RegisterTestCollider2DType<TestPhysicsMaterial2D>(&gMaterialType, NamedObject::GetClassType(), "TestPhysicsMaterial2D", 5423);
    RegisterTestCollider2DType<TestEffector2D>(&gEffectorType, Behaviour::GetClassType(), "TestEffector2D", 5424);
    RegisterTestCollider2DType<TestCompositeCollider2D>(&gCompositeType, Collider2D::GetClassType(), "TestCompositeCollider2D", 5425);
    RegisterTestCollider2DType<TestHingeJoint2D>(&gHingeType, Behaviour::GetClassType(), "TestHingeJoint2D", 5426);
}
