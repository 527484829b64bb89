/*
 * Rebuilds the joints attached to a body through the components that own them, and reads a joint's
 * reaction. RebuildAttachedJoints2D collects the components first and then has each destroy and
 * re-create its library joint through RebuildJoint2D.
 */
#include "Modules/Physics2D/JointHooks2D.h"
#include <algorithm>
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2Joint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Object.h"

namespace
{
constexpr float kMinimumReactionTimeStep2D = 0.0001f;
} // namespace

void RebuildJoint2D(JointComponent2D& joint, bool flag)
{
    joint.DestroyJoint(flag);
    Component& component = joint.GetJointComponent();
    const GameObject* gameObject = component.GetGameObjectPtr();
    // The destroy above is unconditional, so a disabled or inactive component ends up without a
    // library joint.
    if (gameObject && gameObject->IsActive() && component.GetEnabled())
        joint.CreateJoint();
}

void CollectAttachedJoints2D(const r2Body& body, dynamic_array<JointComponent2D*>& joints)
{
    for (const r2JointEdge* edge = body.m_jointList; edge; edge = edge->next)
    {
        auto* joint = static_cast<JointComponent2D*>(edge->joint->GetUserData());
        // The search keeps a component whose joint shows up twice in the list from being rebuilt
        // twice.
        if (joint && std::find(joints.begin(), joints.end(), joint) == joints.end())
            joints.push_back(joint);
    }
}

void RebuildAttachedJoints2D(const r2Body& body)
{
    // Gathered first: a rebuild takes the joint out of the body's list and puts a new one in.
    dynamic_array<JointComponent2D*> joints(kMemTempAlloc);
    CollectAttachedJoints2D(body, joints);
    const bool stopped = !IsWorldPlaying();
    for (JointComponent2D* joint : joints)
        RebuildJoint2D(*joint, stopped);
}

Vector2f GetJointReactionForce2D(const JointComponent2D& joint, float timeStep)
{
    const r2Joint* libraryJoint = joint.GetLibraryJoint();
    // Written as a negated comparison so that NaN is refused too. The limit also keeps the inverse
    // finite: a step of 0.02 passes 50, and the smallest accepted step about 10000.
    if (!libraryJoint || !(timeStep >= kMinimumReactionTimeStep2D))
        return Vector2f(0.0f, 0.0f);
    const r2Vec2 force = libraryJoint->GetReactionForce(1.0f / timeStep);
    return Vector2f(force.x, force.y);
}

float GetJointReactionTorque2D(const JointComponent2D& joint, float timeStep)
{
    const r2Joint* libraryJoint = joint.GetLibraryJoint();
    // The same guard as for the force, NaN included.
    if (!libraryJoint || !(timeStep >= kMinimumReactionTimeStep2D))
        return 0.0f;
    return libraryJoint->GetReactionTorque(1.0f / timeStep);
}
