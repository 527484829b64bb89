#include <new>
#include "External/Rigid2D/Rigid2D/Common/r2BlockAllocator.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2DistanceJoint.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Joints/r2RevoluteJoint.h"

namespace r2JointFactoryDetail
{
template <typename JointClass, typename Definition>
r2Joint* Make(const r2JointDef* def, r2BlockAllocator* allocator)
{
    void* memory = allocator->Allocate(sizeof(JointClass));
    return new (memory) JointClass(static_cast<const Definition*>(def));
}

int32_t SizeOf(int32_t type)
{
    switch (type)
    {
        case e_revoluteJoint: return sizeof(r2RevoluteJoint);
        case e_distanceJoint: return sizeof(r2DistanceJoint);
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
        case e_distanceJoint: return Make<r2DistanceJoint, r2DistanceJointDef>(def, allocator);
        default: return nullptr;
    }
}

void r2Joint::Destroy(r2Joint* joint, r2BlockAllocator* allocator)
{
    const int32_t size = r2JointFactoryDetail::SizeOf(joint->m_type);
    if (size == 0)
        return;
    joint->~r2Joint();
    allocator->Free(joint, size);
}
