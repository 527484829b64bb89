// The managed collision of a native collision record, installed as the
// collision messages' argument maker when the domain's classes register.
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsQueries.h"
#include "Modules/Physics/Rigidbody.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "Runtime/Kavex/CollisionMessageArgument.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace QuarnEngine
{
namespace
{
Vector3 ManagedVector(const Vector3f& v)
{
    return Vector3{v.x, v.y, v.z};
}

int32_t InstanceIDOf(const ::Collider* collider)
{
    return collider ? collider->GetInstanceID() : 0;
}

template <class T>
T* WrapperOf(::Object* object)
{
    return reinterpret_cast<T*>(Scripting::ScriptingWrapperFor(object));
}
} // namespace

Collision* MakeManagedCollision(const PhysicsCollision* collision)
{
    if (!collision)
        return nullptr;
    auto* result = static_cast<Collision*>(KavexObjectNew(gKavexClassSlot<Collision>));
    result->m_RelativeVelocity = ManagedVector(collision->relativeVelocity);
    if (collision->collider)
    {
        KavexGCWriteBarrier(&result->m_Collider, WrapperOf<Collider>(collision->collider));
        KavexGCWriteBarrier(&result->m_Rigidbody, WrapperOf<Rigidbody>(collision->collider->GetAttachedRigidbody()));
    }
    const int32_t count = collision->contactCount > 0 && collision->contacts ? collision->contactCount : 0;
    auto* contacts = static_cast<KavexArrayOf<ContactPoint>*>(KavexArrayNew(gKavexClassSlot<ContactPoint>, count));
    for (int32_t i = 0; i < count; ++i)
    {
        const PhysicsContact& contact = collision->contacts[i];
        (*contacts)[i] = ContactPoint{ManagedVector(contact.point), ManagedVector(contact.normal), InstanceIDOf(contact.thisCollider),
                                      InstanceIDOf(contact.otherCollider), contact.separation};
    }
    KavexGCWriteBarrier(&result->m_Contacts, contacts);
    return result;
}
} // namespace QuarnEngine

namespace
{
ScriptingObjectPtr MakeCollisionMessageArgument(const void* collision)
{
    return reinterpret_cast<ScriptingObjectPtr>(QuarnEngine::MakeManagedCollision(static_cast<const PhysicsCollision*>(collision)));
}

void InstallCollisionArgumentMaker(void*)
{
    SetCollisionArgumentMaker(&MakeCollisionMessageArgument);
}

StaticInitCleanupEntry gCollisionArgumentMakerStaticInit(&InstallCollisionArgumentMaker, nullptr, 0);
} // namespace
