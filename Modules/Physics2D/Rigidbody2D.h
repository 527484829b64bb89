#pragma once
// The component that puts a game object under 2D physics: it owns one body
// of the 2D library in the 2D scene of its game object, keeps the stored
// settings and pushes them into the body, turns its position constraints
// into line joints, and answers the script-facing accessors with their
// checks. It has no enabled flag: m_Simulated takes that role.
#include <cstdint>
#include "External/Rigid2D/Rigid2D/Dynamics/r2BodyOwner.h"
#include "Modules/Physics2D/PhysicsList2D.h"
#include "Modules/Physics2D/PhysicsPoses2D.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector2.h"

class GameObject;
struct RootMotionData;
class PhysicsScene2D;
class r2Body;
class r2Joint;

enum RigidbodyType2D : int32_t
{
    kRigidbodyDynamic2D = 0,
    kRigidbodyKinematic2D = 1,
    kRigidbodyStatic2D = 2,
};

enum RigidbodyConstraints2D : int32_t
{
    kFreezePositionX2D = 1,
    kFreezePositionY2D = 2,
    kFreezeRotation2D = 4,
};

class Rigidbody2D : public Component
{
public:
    static constexpr int32_t kSerializedVersion = 4;
    static constexpr float kMinimumMass = 0.0001f;
    static constexpr float kMaximumValue = 1000000.0f;

    Rigidbody2D(MemLabelId label, ObjectCreationMode mode);
    ~Rigidbody2D() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(int32_t mode) override;
    void Deactivate(int32_t mode) override;

    // Creates the library body in the game object's 2D scene; nothing when one exists or there is no scene.
    void Create();
    r2Body* GetBody() const { return m_Body; }
    // The scene's world went with its bodies and joints: nothing of it is touched again.
    void ForgetDestroyedWorld();
    PhysicsScene2D* GetScene() const { return m_Scene; }

    int32_t GetBodyType() const { return m_BodyType; }
    void SetBodyType(int32_t type, bool force = false);
    bool GetSimulated() const { return m_Simulated; }
    void SetSimulated(bool simulated, bool resync = true);
    bool GetUseFullKinematicContacts() const { return m_UseFullKinematicContacts; }
    void SetUseFullKinematicContacts(bool use) { m_UseFullKinematicContacts = use; }
    bool GetUseAutoMass() const { return m_UseAutoMass; }
    void SetUseAutoMass(bool use);
    float GetMass() const { return m_Mass; }
    // Refused with a warning under auto mass; else kept within [0.0001, 1e6].
    void SetMass(float mass);
    float GetLinearDrag() const { return m_LinearDrag; }
    void SetLinearDrag(float drag);
    float GetAngularDrag() const { return m_AngularDrag; }
    void SetAngularDrag(float drag);
    float GetGravityScale() const { return m_GravityScale; }
    void SetGravityScale(float scale);
    PPtr<Object> GetMaterial() const { return m_Material; }
    void SetMaterial(PPtr<Object> material);
    int32_t GetInterpolation() const { return m_Interpolate; }
    void SetInterpolation(int32_t mode) { m_Interpolate = mode; }
    int32_t GetSleepMode() const { return m_SleepingMode; }
    void SetSleepMode(int32_t mode);
    int32_t GetCollisionDetection() const { return m_CollisionDetection; }
    void SetCollisionDetection(int32_t mode);
    int32_t GetConstraints() const { return m_Constraints; }
    void SetConstraints(int32_t constraints);

    Vector2f GetPosition() const;
    void SetPosition(const Vector2f& position);
    // Degrees, not wrapped.
    float GetRotation() const;
    void SetRotation(float degrees);
    // Turns the body to the angle over the next fixed step.
    void MoveRotation(float degrees);
    Vector2f GetVelocity() const;
    void SetVelocity(const Vector2f& velocity);
    // Degrees per second.
    float GetAngularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);
    // Mode 0 adds to the force of the next step; any other is an impulse. Dynamic bodies only.
    void AddForce(const Vector2f& force, int32_t mode);
    // The force summed for the next step; zero without a body.
    Vector2f GetAccumulatedForce() const;
    bool IsSleeping() const;
    bool IsAwake() const;
    void WakeUp();
    void Sleep();

    // Rebuilds the line joints of the frozen axes (none when removeOnly or static).
    void ApplyConstraints(bool removeOnly = false);
    // Wakes the body and what touches it; called when its colliders change.
    void RefreshColliders();
    // Back at the origin, at rest, its joints rebuilt: for a body whose pose went non-finite.
    void ResetBodyPose();
    void EndPositionMove();
    void EndRotationMove();
    bool IsPositionMovePending() const { return m_PositionMovePending; }
    bool IsRotationMovePending() const { return m_RotationMovePending; }
    void ApplyRootMotion(RootMotionData& motion);

    // The nearest rigid body above, none for a static body.
    Rigidbody2D* GetParentRigidbody() const { return m_ParentRigidbody; }
    void FindParentRigidbody(const Rigidbody2D* excluded = nullptr);
    // The body the game object's colliders attach to: its own, else the nearest active ancestor's.
    static Rigidbody2D* FindRigidbodyForCollider(const GameObject& gameObject, const Rigidbody2D* excluded);
    // Takes the body to the list of its current hierarchy depth.
    void UpdateDepthOrder();

    // The poses the manager shows and writes; reset to the transform's whenever the body is created or teleported.
    PhysicsPoseRecord2D& GetPoses() { return m_Poses; }
    int32_t GetPoseIndex() const { return m_PoseIndex; }
    void SetPoseIndex(int32_t index) { m_PoseIndex = index; }
    void ResetPosesToTransform();

    // The link of the scene's depth-ordered body lists; a destroyed body leaves its list.
    PhysicsListNode2D<Rigidbody2D>& GetSceneListNode() { return m_SceneListNode; }

    DECLARE_OBJECT_TRANSFER();

private:
    // The library reads the mass settings through this; the component's own
    // SetMass is the script-facing one, which must not run for the library.
    class BodyOwner final : public r2BodyOwner
    {
    public:
        explicit BodyOwner(Rigidbody2D& body) : m_Rigidbody(body) {}
        float GetMass() const override { return m_Rigidbody.m_Mass; }
        void SetMass(float mass) override { m_Rigidbody.m_Mass = mass; }
        bool GetUseAutoMass() const override { return m_Rigidbody.m_UseAutoMass; }
        bool GetExplicitInertia(float*) const override { return false; }
        bool GetExplicitCenterOfMass(r2Vec2*) const override { return false; }
        void ApplyConstraints() override { m_Rigidbody.ApplyConstraints(false); }

    private:
        Rigidbody2D& m_Rigidbody;
    };

    void DestroyBody(int32_t mode);
    // Each joint attached to the body goes back to its component, which destroys it.
    void HandBackJoints(int32_t mode);
    void DestroyConstraintJoints();
    void SyncFirst() const;
    void TeleportBody(const Vector2f& position, float angle);

    // Stored, in this order.
    int32_t m_BodyType;
    bool m_Simulated;
    bool m_UseFullKinematicContacts;
    bool m_UseAutoMass;
    float m_Mass;
    float m_LinearDrag;
    float m_AngularDrag;
    float m_GravityScale;
    PPtr<Object> m_Material;
    int32_t m_Interpolate;
    int32_t m_SleepingMode;
    int32_t m_CollisionDetection;
    int32_t m_Constraints;

    BodyOwner m_BodyOwner{*this};
    r2Body* m_Body = nullptr;
    r2Joint* m_ConstraintJoints[2] = {nullptr, nullptr};
    PhysicsScene2D* m_Scene = nullptr;
    PhysicsListNode2D<Rigidbody2D> m_SceneListNode{this};
    int32_t m_PoseIndex = -1;
    Rigidbody2D* m_ParentRigidbody = nullptr;
    PhysicsPoseRecord2D m_Poses;
    Vector2f m_SavedLinearVelocity{0.0f, 0.0f};
    float m_SavedAngularVelocity = 0.0f; // radians per second
    bool m_PositionMovePending = false;
    bool m_RotationMovePending = false;
};
