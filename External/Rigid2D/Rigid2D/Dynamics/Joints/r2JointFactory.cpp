/*
 * Creates and destroys joints in block-allocator memory, choosing the concrete class from a type
 * number. Create builds the object with placement new, and Destroy looks up the same class's size
 * from the type stored in the joint, runs the destructor and returns the block. The two switches
 * must therefore list the same types with the same classes.
 */
#include <new>
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2DistanceJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2FrictionJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2MouseJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2PrismaticJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2PulleyJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2RevoluteJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2RopeJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2WeldJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2WheelJoint.h"

namespace r2JointFactoryDetail
{
// The definition arrives as its base type and is cast down unchecked, so def->type must match the
// structure really passed. The shown definitions set it in their constructors.
template <typename JointClass, typename Definition>
r2Joint* Make(const r2JointDef* def, r2BlockAllocator* allocator)
{
    void* memory = allocator->Allocate(sizeof(JointClass));
    return new (memory) JointClass(static_cast<const Definition*>(def));
}

// Must give exactly the size that Make allocated for the type. A joint class added to Create but
// not here would yield 0, and Destroy would then return without running its destructor or freeing
// its block.
int32_t SizeOf(int32_t type)
{
    switch (type)
    {
        case e_revoluteJoint: return sizeof(r2RevoluteJoint);
        case e_prismaticJoint: return sizeof(r2PrismaticJoint);
        case e_distanceJoint: return sizeof(r2DistanceJoint);
        case e_pulleyJoint: return sizeof(r2PulleyJoint);
        case e_mouseJoint: return sizeof(r2MouseJoint);
        case e_wheelJoint: return sizeof(r2WheelJoint);
        case e_weldJoint: return sizeof(r2WeldJoint);
        case e_frictionJoint: return sizeof(r2FrictionJoint);
        case e_ropeJoint: return sizeof(r2RopeJoint);
        case e_motorJoint: return sizeof(r2MotorJoint);
        default: return 0;
    }
}
} // namespace r2JointFactoryDetail

r2Joint* r2Joint::Create(const r2JointDef* def, r2BlockAllocator* allocator)
{
    using r2JointFactoryDetail::Make;
    switch (def->type)
    {
        case e_revoluteJoint: return Make<r2RevoluteJoint, r2RevoluteJointDef>(def, allocator);
        case e_prismaticJoint: return Make<r2PrismaticJoint, r2PrismaticJointDef>(def, allocator);
        case e_distanceJoint: return Make<r2DistanceJoint, r2DistanceJointDef>(def, allocator);
        case e_pulleyJoint: return Make<r2PulleyJoint, r2PulleyJointDef>(def, allocator);
        case e_mouseJoint: return Make<r2MouseJoint, r2MouseJointDef>(def, allocator);
        case e_wheelJoint: return Make<r2WheelJoint, r2WheelJointDef>(def, allocator);
        case e_weldJoint: return Make<r2WeldJoint, r2WeldJointDef>(def, allocator);
        case e_frictionJoint: return Make<r2FrictionJoint, r2FrictionJointDef>(def, allocator);
        case e_ropeJoint: return Make<r2RopeJoint, r2RopeJointDef>(def, allocator);
        // r2MotorJoint derives from r2FrictionJoint, yet takes its own definition and reaches the
        // protected motor constructor through its own.
        case e_motorJoint: return Make<r2MotorJoint, r2MotorJointDef>(def, allocator);
        default: return nullptr;
    }
}

// The reserved type has no class and so nothing to free.
void r2Joint::Destroy(r2Joint* joint, r2BlockAllocator* allocator)
{
    // The size is read before the destructor runs, because m_type may not be read once the
    // object's lifetime has ended. The virtual destructor call then reaches the concrete class.
    const int32_t size = r2JointFactoryDetail::SizeOf(joint->m_type);
    if (size == 0)
        return;
    joint->~r2Joint();
    allocator->Free(joint, size);
}
