#pragma once
// The simulated body. Until the physics simulation is in the build it keeps
// what scripts set and add: velocities, mass and the forces and explosion
// pushes it was given, summed; nothing moves by itself.
#include <cstdint>
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Vector3.h"

class Rigidbody : public Component
{
public:
    Rigidbody(MemLabelId label, ObjectCreationMode mode);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    const Vector3f& GetVelocity() const { return m_Velocity; }
    // Values that are not finite are refused with an error (as for the forces below).
    void SetVelocity(const Vector3f& velocity);
    const Vector3f& GetAngularVelocity() const { return m_AngularVelocity; }
    void SetAngularVelocity(const Vector3f& velocity);
    float GetMass() const { return m_Mass; }
    // Masses below the smallest the simulation accepts are raised to it with a warning.
    void SetMass(float mass);

    void AddForce(const Vector3f& force, int32_t mode);
    // The push of an explosion at `position`: along the line from the
    // position to the body, falling off linearly to 0 at `radius`.
    void AddExplosionForce(float force, const Vector3f& position, float radius, float upwardsModifier, int32_t mode);

    const Vector3f& GetAccumulatedForce() const { return m_AccumulatedForce; }
    int32_t GetForceCount() const { return m_ForceCount; }
    int32_t GetExplosionCount() const { return m_ExplosionCount; }

    DECLARE_OBJECT_TRANSFER();

private:
    Vector3f m_Velocity;
    Vector3f m_AngularVelocity;
    float m_Mass;
    Vector3f m_AccumulatedForce;
    int32_t m_ForceCount;
    int32_t m_ExplosionCount;
};
