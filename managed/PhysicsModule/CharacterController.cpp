// QuarnEngine.CharacterController over its internal calls, and the
// ControllerColliderHit that "OnControllerColliderHit" passes, made from the
// native hit record once the domain's classes are registered.
#include "Modules/Physics/CharacterController.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace QuarnEngine
{
// Forwards the managed character controller's move and velocity to internal calls, and builds the
// object a script receives when the controller hits something. An entry run at static
// initialization installs the builder as the hit argument maker, and the matching cleanup removes
// it. Native code then calls it with a controller and a hit record, and gets back a managed object
// holding wrappers and copied values.
int32_t CharacterController::Move(Vector3 motion)
{
    // The count of 1 covers only the motion; the controller itself is the instance and is not
    // counted.
    static const KavexInternalCallSite<int32_t(CharacterController*, Vector3&)> site(&gKavexClassSlot<CharacterController>, "Move_Injected", 1);
    return site(this, motion);
}

// The native side writes the velocity through a reference to a local, which is then returned by
// value.
Vector3 CharacterController::get_velocity()
{
    static const KavexInternalCallSite<void(CharacterController*, Vector3&)> site(&gKavexClassSlot<CharacterController>,
                                                                                 "get_velocity_Injected", 1);
    Vector3 result;
    site(this, result);
    return result;
}

GameObject* ControllerColliderHit::get_gameObject()
{
    // A hit without a collider has no game object, so the call is skipped and null returned.
    if (!m_Collider)
        return nullptr;
    // The call belongs to Component, so its class slot is named here; a collider is accepted
    // because it derives from Component.
    static const KavexInternalCallSite<GameObject*(Component*)> site(&gKavexClassSlot<Component>, "get_gameObject", 0);
    return site(m_Collider);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

namespace
{
Vector3 ManagedVector(const Vector3f& v)
{
    return Vector3{v.x, v.y, v.z};
}

ScriptingObjectPtr MakeControllerColliderHit(::CharacterController& controller, const ControllerHitRecord& record)
{
    // Without the module's classes (no domain yet) there is no managed hit to make.
    if (!gKavexClassSlot<ControllerColliderHit>)
        return nullptr;
    // A new object for every hit, so a script may keep one without a later hit overwriting it.
    auto* hit = static_cast<ControllerColliderHit*>(KavexObjectNew(gKavexClassSlot<ControllerColliderHit>));
    // Both object references go through the write barrier because the collector must see them; the
    // vectors and numbers below are plain data and are simply assigned.
    KavexGCWriteBarrier(&hit->m_Controller, reinterpret_cast<QuarnEngine::CharacterController*>(Scripting::ScriptingWrapperFor(&controller)));
    KavexGCWriteBarrier(&hit->m_Collider, reinterpret_cast<QuarnEngine::Collider*>(Scripting::ScriptingWrapperFor(record.collider)));
    hit->m_Point = ManagedVector(record.point);
    hit->m_Normal = ManagedVector(record.normal);
    hit->m_MoveDirection = ManagedVector(record.moveDirection);
    hit->m_MoveLength = record.moveLength;
    hit->m_Flag = 0;
    return reinterpret_cast<ScriptingObjectPtr>(hit);
}

// Runs through the entry below; the unused pointer parameter is there to fit its callback type.
void InstallControllerHitArgumentMaker(void*)
{
    SetControllerHitArgumentMaker(&MakeControllerColliderHit);
}

// Clears the maker, so it is no longer called once the classes it allocates from are being torn
// down.
void DropControllerHitArgumentMaker(void*)
{
    SetControllerHitArgumentMaker(nullptr);
}

StaticInitCleanupEntry gControllerHitArgumentMakerStaticInit(&InstallControllerHitArgumentMaker, &DropControllerHitArgumentMaker, 0);
} // namespace

KX_CLASS(kPhysicsModuleImage, "QuarnEngine", "CharacterController", QuarnEngine::CharacterController, QuarnEngine::Collider)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The instance is implied in this signature, while the call site spells it out as its first
    // parameter.
    kx.InternalCall<int32_t(Vector3&)>("Move_Injected");
    kx.InternalCall<void(Vector3&)>("get_velocity_Injected");
    KX_METHOD(Move)
    KX_METHOD(get_velocity)
KX_END()

KX_CLASS(kPhysicsModuleImage, "QuarnEngine", "ControllerColliderHit", ControllerColliderHit, KavexObject)
    kx.Flags(kKavexClassPublic);
    // The two reference fields are described first; the collector depends on such descriptions to
    // find the objects a hit refers to.
    kx.Field("m_Controller", &Self::m_Controller, kKavexFieldPrivate);
    kx.Field("m_Collider", &Self::m_Collider, kKavexFieldPrivate);
    kx.Field("m_Point", &Self::m_Point, kKavexFieldPrivate);
    kx.Field("m_Normal", &Self::m_Normal, kKavexFieldPrivate);
    kx.Field("m_MoveDirection", &Self::m_MoveDirection, kKavexFieldPrivate);
    kx.Field("m_MoveLength", &Self::m_MoveLength, kKavexFieldPrivate);
    kx.Field("m_Flag", &Self::m_Flag, kKavexFieldPrivate);
    KX_METHOD(get_controller)
    KX_METHOD(get_collider)
    KX_METHOD(get_point)
    KX_METHOD(get_normal)
    KX_METHOD(get_moveDirection)
    KX_METHOD(get_moveLength)
    KX_METHOD(get_gameObject)
KX_END()
