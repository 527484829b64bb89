// The managed collision of a native collision record, installed as the
// collision messages' argument maker when the domain's classes register.
// Each side of a record sees the other side: its body and collider, the
// velocity of the other relative to itself and normals pointing its way.
#include <algorithm>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/ContactReports.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "Runtime/Kavex/CollisionMessageArgument.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace QuarnEngine
{
namespace
{
// The reused array starts with room for this many points.
constexpr int32_t kReusedContactCapacity = 64;

// The module's cache for reuse mode, held through strong handles.
uint32_t gReusedCollisionHandle = 0;
uint32_t gReusedContactsHandle = 0;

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
    return object ? reinterpret_cast<T*>(Scripting::ScriptingWrapperFor(object)) : nullptr;
}

KavexArrayOf<ContactPoint>* NewContactArray(int32_t count)
{
    return static_cast<KavexArrayOf<ContactPoint>*>(KavexArrayNew(gKavexClassSlot<ContactPoint>, count));
}

// The cached array when it holds count points, else a new one cached in its place.
KavexArrayOf<ContactPoint>* ReusedContactArray(int32_t count)
{
    auto* cached = static_cast<KavexArrayOf<ContactPoint>*>(KavexGCHandleGetTarget(gReusedContactsHandle));
    if (cached && static_cast<int32_t>(cached->Length()) >= count)
        return cached;
    KavexGCHandleFree(gReusedContactsHandle);
    auto* contacts = NewContactArray(cached ? count : std::max(count, kReusedContactCapacity));
    gReusedContactsHandle = KavexGCHandleNew(contacts, false);
    return contacts;
}

Collision* ReusedCollision()
{
    if (auto* cached = static_cast<Collision*>(KavexGCHandleGetTarget(gReusedCollisionHandle)))
        return cached;
    auto* collision = static_cast<Collision*>(KavexObjectNew(gKavexClassSlot<Collision>));
    gReusedCollisionHandle = KavexGCHandleNew(collision, false);
    return collision;
}

bool ReusesCollisions()
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager && manager->m_ReuseCollisionCallbacks;
}
} // namespace

Collision* MakeManagedCollision(const PhysicsCollisionRecord* record)
{
    if (!record)
        return nullptr;
    const bool sideA = record->side == 0;
    ::Rigidbody* otherBody = sideA ? record->rigidbodyB : record->rigidbodyA;
    ::Collider* otherCollider = sideA ? record->colliderB : record->colliderA;
    const int32_t count = static_cast<int32_t>(record->contacts.size());
    const bool reuse = ReusesCollisions();
    KavexArrayOf<ContactPoint>* contacts = reuse ? ReusedContactArray(count) : NewContactArray(count);
    for (int32_t i = 0; i < count; ++i)
    {
        const PhysicsContactEntry& entry = record->contacts[static_cast<size_t>(i)];
        const Vector3f normal = sideA ? entry.normal : -entry.normal;
        (*contacts)[i] = ContactPoint{ManagedVector(entry.point), ManagedVector(normal), InstanceIDOf(sideA ? entry.colliderA : entry.colliderB),
                                      InstanceIDOf(sideA ? entry.colliderB : entry.colliderA), entry.separation};
    }
    Collision* result = reuse ? ReusedCollision() : static_cast<Collision*>(KavexObjectNew(gKavexClassSlot<Collision>));
    result->m_Impulse = ManagedVector(record->impulse);
    // The other body's velocity minus the receiver's.
    result->m_RelativeVelocity = ManagedVector(sideA ? -record->relativeVelocity : record->relativeVelocity);
    KavexGCWriteBarrier(&result->m_Rigidbody, WrapperOf<Rigidbody>(otherBody));
    KavexGCWriteBarrier(&result->m_Collider, WrapperOf<Collider>(otherCollider));
    result->m_ContactCount = count;
    KavexGCWriteBarrier(&result->m_ReusedContacts, reuse ? contacts : nullptr);
    KavexGCWriteBarrier(&result->m_LegacyContacts, reuse ? nullptr : contacts);
    return result;
}

void ReleaseCachedScriptCollision()
{
    KavexGCHandleFree(gReusedCollisionHandle);
    KavexGCHandleFree(gReusedContactsHandle);
    gReusedCollisionHandle = 0;
    gReusedContactsHandle = 0;
}
} // namespace QuarnEngine

namespace
{
ScriptingObjectPtr MakeCollisionMessageArgument(const void* record)
{
    return reinterpret_cast<ScriptingObjectPtr>(QuarnEngine::MakeManagedCollision(static_cast<const PhysicsCollisionRecord*>(record)));
}

void InstallCollisionArgumentMaker(void*)
{
    SetCollisionArgumentMaker(&MakeCollisionMessageArgument);
}

void DropCollisionArgumentMaker(void*)
{
    QuarnEngine::ReleaseCachedScriptCollision();
}

StaticInitCleanupEntry gCollisionArgumentMakerStaticInit(&InstallCollisionArgumentMaker, &DropCollisionArgumentMaker, 0);
} // namespace
