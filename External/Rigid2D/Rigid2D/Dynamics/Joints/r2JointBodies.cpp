#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2JointBodies.h"

#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"

void r2JointBodies::Capture(const r2Joint& joint)
{
    const r2Body* a = joint.m_bodyA;
    const r2Body* b = joint.m_bodyB;
    indexA = joint.m_indexA;
    indexB = joint.m_indexB;
    localCenterA = a->m_sweep.localCenter;
    localCenterB = b->m_sweep.localCenter;
    invMassA = a->m_invMass;
    invMassB = b->m_invMass;
    invIA = a->m_invI;
    invIB = b->m_invI;
}
