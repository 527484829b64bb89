#pragma once
// The 3D physics ray cast that code outside the physics module uses (the
// cameras' mouse-event casts, lens flares), published by the physics module
// through GetPhysicsRaycast; null while there is none.
#include <cstdint>
#include "Runtime/Math/Vector3.h"
#include "Runtime/Modules/ModuleInterfaces.h"

class GameObject;
struct Ray;

// One hit as the physics side reports it; callers hand it back to ask for its object.
struct PhysicsRaycastHit
{
    Vector3f point{0.0f, 0.0f, 0.0f};
    Vector3f normal{0.0f, 0.0f, 0.0f};
    float distance = 0.0f;
    int32_t colliderInstanceID = 0;
};

class PhysicsRaycast : public IPhysicsQueries
{
public:
    virtual ~PhysicsRaycast() = default;
    // The closest hit of the ray in the physics scene up to the distance, on
    // the mask's layers; trigger interaction 0 takes the scene's default.
    // Lens flares cast from job workers, between the query calls of the base.
    virtual bool Raycast(int32_t sceneHandle, const Ray& ray, int32_t layerMask, int32_t triggerInteraction, PhysicsRaycastHit& hit,
                         float distance) = 0;
    // The game object of a hit: its rigid body's, else its collider's.
    virtual GameObject* GetHitGameObject(const PhysicsRaycastHit& hit) = 0;
};
