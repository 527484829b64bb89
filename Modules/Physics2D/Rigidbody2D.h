#pragma once
// The simulated 2D body. Until the 2D simulation is in the build it keeps
// what scripts set and add (velocities and the forces, summed); its position
// and rotation are its transform's.
#include <cstdint>
#include "Modules/Physics2D/PhysicsList2D.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/Math/Vector2.h"

class Rigidbody2D : public Component
{
public:
    Rigidbody2D(MemLabelId label, ObjectCreationMode mode);

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    const Vector2f& GetVelocity() const { return m_Velocity; }
    void SetVelocity(const Vector2f& velocity) { m_Velocity = velocity; }
    float GetAngularVelocity() const { return m_AngularVelocity; }
    void SetAngularVelocity(float velocity) { m_AngularVelocity = velocity; }
    void AddForce(const Vector2f& force, int32_t mode);
    const Vector2f& GetAccumulatedForce() const { return m_AccumulatedForce; }
    int32_t GetForceCount() const { return m_ForceCount; }

    // The link of the scene's depth-ordered body lists; a destroyed body leaves its list.
    PhysicsListNode2D<Rigidbody2D>& GetSceneListNode() { return m_SceneListNode; }

    DECLARE_OBJECT_TRANSFER();

private:
    PhysicsListNode2D<Rigidbody2D> m_SceneListNode{this};
    Vector2f m_Velocity;
    float m_AngularVelocity;
    Vector2f m_AccumulatedForce;
    int32_t m_ForceCount;
};
