#pragma once
// The character controller (class 143): a collider that moves its game
// object as an upright capsule through the world without being simulated.
// Move sweeps the capsule of the physics kit's capsule controller along the
// motion, then places the transform at the result; what the capsule touched
// reaches the game object's scripts as "OnControllerColliderHit". The
// collider's shape is the one shape of the kit controller's kinematic actor;
// the controller exists while the game object is active and its settings are
// valid. A controller is never a trigger.
#include <cstdint>
#include "Modules/Physics/Collider.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class CharacterController;
struct RootMotionData;
namespace PhysicsKit
{
class CapsuleController;
}

// One contact of a move, kept between the kit's move and the messages.
struct ControllerHitRecord
{
    Collider* collider = nullptr;
    Vector3f point{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    Vector3f moveDirection{0.0f, 0.0f, 0.0f};
    float moveLength = 0.0f;
};

// Makes the message's managed ControllerColliderHit; the managed physics
// module installs it. Without one the message carries null.
using ControllerHitArgumentMaker = ScriptingObjectPtr (*)(CharacterController& controller, const ControllerHitRecord& record);
// Answers the maker it replaces.
ControllerHitArgumentMaker SetControllerHitArgumentMaker(ControllerHitArgumentMaker maker);

class CharacterController : public Collider
{
public:
    static constexpr int32_t kSerializedVersion = 2;

    CharacterController(MemLabelId label, ObjectCreationMode mode);
    ~CharacterController() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    void Reset() override;
    // Fits the capsule to the renderer's local bounds, else radius 0.5 and height 2.
    void AfterReset() override;
    DECLARE_OBJECT_TRANSFER();

    // The collision flags of the move (1 sides, 2 above, 4 below); 0 and
    // nothing changed without a controller or for a motion that is not finite.
    uint8_t Move(const Vector3f& motion);
    // The velocity of the last completed move.
    const Vector3f& GetVelocity() const { return m_Velocity; }
    float GetVerticalSpeed() const { return m_VerticalSpeed; }

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius);
    float GetHeight() const { return m_Height; }
    void SetHeight(float height);
    float GetSlopeLimit() const { return m_SlopeLimit; }
    float GetStepOffset() const { return m_StepOffset; }
    float GetSkinWidth() const { return m_SkinWidth; }
    float GetMinMoveDistance() const { return m_MinMoveDistance; }
    const Vector3f& GetCenter() const { return m_Center; }
    // The settings below build the controller anew.
    void SetSlopeLimit(float degrees);
    void SetStepOffset(float offset);
    void SetSkinWidth(float width);
    void SetMinMoveDistance(float distance) { m_MinMoveDistance = distance; }
    void SetCenter(const Vector3f& center);

    // The capsule under the transform's lossy scale: the radius by the larger
    // horizontal axis, the cylinder height (both caps taken off the scaled
    // height), each at least 1e-5.
    struct ScaledSize
    {
        float radius;
        float cylinderHeight;
    };
    ScaledSize ScaledRadiusAndHeight() const;
    // Logs each setting the kit cannot take; false when any.
    bool ValidateSettings() const;
    // True is refused with an error; the controller stays solid.
    void SetIsTrigger(bool trigger) override;
    AABB GetWorldBounds() const override;
    // Its shape rides the controller's own actor whatever body is above it.
    bool RebuildIfOwnerChanged() override { return false; }
    // The upright capsule's box were the controller at the transform.
    AABB ComputeWorldBoundsAt(Transform& transform) const;
    // Root motion: the delta with gravity's accumulated fall by the gravity weight, then the rotation.
    void OnAnimatorMoveBuiltin(RootMotionData& record);
    PhysicsKit::CapsuleController* GetKitController() const { return m_Controller; }

protected:
    void CreateShape() override;
    void FreeKitShape() override;
    void ApplyScale() override;
    void ApplyPose() override;

private:
    // Sends "OnControllerColliderHit" for each record; false when a handler took the controller away.
    bool DispatchHits();

    float m_Height;
    float m_Radius;
    float m_SlopeLimit;
    float m_StepOffset;
    float m_SkinWidth;
    float m_MinMoveDistance;
    Vector3f m_Center;

    PhysicsKit::CapsuleController* m_Controller = nullptr;
    float m_VerticalSpeed = 0.0f;
    Vector3f m_Velocity{0.0f, 0.0f, 0.0f};
    double m_LastMoveTime = 0.0;
};
