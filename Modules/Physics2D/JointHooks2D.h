#pragma once
// What a 2D joint component offers the rigid bodies and scenes whose library
// joints it owns. A component's library joint carries the component (as a
// JointComponent2D pointer) as its user data, and the component destroys it
// before the component itself goes; joints without one (a rigid body's own
// line joints) are left to their owner. Rigid bodies rebuild the joints
// attached to them when they are moved or reset, and hand them back before
// their body goes.
#include "Runtime/Math/Vector2.h"
#include "Runtime/Utilities/dynamic_array.h"

class Component;
class r2Body;
class r2Joint;

class JointComponent2D
{
public:
    virtual ~JointComponent2D() = default;
    // Makes the library joint when the component can have one.
    virtual void CreateJoint() = 0;
    // Destroys the library joint. The flag is the caller's: the world is not
    // playing (a rebuild), or a deactivation of mode 1 or 2.
    virtual void DestroyJoint(bool flag) = 0;
    // The library joint went with its body or its world: nothing of it is touched again.
    virtual void ForgetLibraryJoint() = 0;
    virtual Component& GetJointComponent() = 0;
    // Null while the component has no library joint.
    virtual r2Joint* GetLibraryJoint() const = 0;
};

// The component's destroy, then, on an active game object with the component enabled, its create.
void RebuildJoint2D(JointComponent2D& joint, bool flag);
// The components of the joints attached to the body, each once, in the body's joint order.
void CollectAttachedJoints2D(const r2Body& body, dynamic_array<JointComponent2D*>& joints);
// Every joint attached to the body rebuilt by its component, the flag telling whether the world is not playing.
void RebuildAttachedJoints2D(const r2Body& body);

// The reaction of the component's library joint over the time step; zero
// without a joint or for a time step below 0.0001.
Vector2f GetJointReactionForce2D(const JointComponent2D& joint, float timeStep);
float GetJointReactionTorque2D(const JointComponent2D& joint, float timeStep);
