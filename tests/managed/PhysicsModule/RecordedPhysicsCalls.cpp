/*
 * Puts recording bodies in place of six physics internal calls. Each body copies arguments into
 * one process-wide list through Record, then hands the call on to the real binding and returns
 * what that gives, so results stay as they were while a test can read what came in. A static entry
 * hands over the registration function, which installs the recording bodies after the engine's
 * own. The list grows with each call and is not emptied here, so a reader that counts entries must
 * clear it first.
 */
#include "tests/managed/PhysicsModule/RecordedPhysicsCalls.h"
#include "Modules/Physics/ScriptBindings/PhysicsBindings.h"
#include "Runtime/Scripting/InternalCallRegistration.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

namespace
{
// The returned reference points into the vector and lasts until the next push_back, which may move
// the entries. A caller can fill in further fields at once but must not keep it.
RecordedPhysicsCall& Record(const char* call, const PhysicsSceneHandle& scene, const Ray& ray, float distance, int32_t layerMask,
                            int32_t triggerInteraction)
{
    RecordedPhysicsCall recorded;
    recorded.call = call;
    recorded.scene = scene.handle;
    recorded.ray = ray;
    recorded.distance = distance;
    recorded.layerMask = layerMask;
    recorded.triggerInteraction = triggerInteraction;
    RecordedPhysicsCalls().push_back(recorded);
    return RecordedPhysicsCalls().back();
}

bool RecordRaycastTest(PhysicsSceneHandle& scene, const Ray& ray, float distance, int32_t layerMask, int32_t triggers)
{
    Record("RaycastTest", scene, ray, distance, layerMask, triggers);
    return PhysicsSceneBindings::Internal_RaycastTest_Injected(scene, ray, distance, layerMask, triggers);
}

bool RecordRaycast(PhysicsSceneHandle& scene, const Ray& ray, float distance, RaycastHit& hit, int32_t layerMask, int32_t triggers)
{
    Record("Raycast", scene, ray, distance, layerMask, triggers);
    return PhysicsSceneBindings::Internal_Raycast_Injected(scene, ray, distance, hit, layerMask, triggers);
}

int32_t RecordRaycastNonAlloc(PhysicsSceneHandle& scene, const Ray& ray, ScriptingArrayPtr results, float distance, int32_t layerMask, int32_t triggers)
{
    Record("RaycastNonAlloc", scene, ray, distance, layerMask, triggers);
    return PhysicsSceneBindings::Internal_RaycastNonAlloc_Injected(scene, ray, results, distance, layerMask, triggers);
}

ScriptingArrayPtr RecordRaycastAll(PhysicsSceneHandle& scene, const Ray& ray, float distance, int32_t layerMask, int32_t triggers)
{
    Record("RaycastAll", scene, ray, distance, layerMask, triggers);
    return PhysicsBindings::Internal_RaycastAll_Injected(scene, ray, distance, layerMask, triggers);
}

ScriptingArrayPtr RecordOverlapSphere(PhysicsSceneHandle& scene, const Vector3f& position, float radius, int32_t layerMask, int32_t triggers)
{
    // A sphere has no ray, so its centre takes the origin's place with a zero direction, and the
    // radius goes into distance.
    Record("OverlapSphere", scene, Ray(position, Vector3f::zero), radius, layerMask, triggers);
    return PhysicsBindings::OverlapSphere_Internal_Injected(scene, position, radius, layerMask, triggers);
}

void RecordExplosion(ScriptingObjectPtr self, float force, const Vector3f& position, float radius, float upwardsModifier, int32_t mode)
{
    // This call has no scene, layer mask or trigger setting; -1, 0 and -1 fill those places. The
    // force and the body are passed on but not recorded.
    RecordedPhysicsCall& recorded = Record("AddExplosionForce", PhysicsSceneHandle{-1}, Ray(position, Vector3f::zero), radius, 0, -1);
    recorded.upwardsModifier = upwardsModifier;
    recorded.mode = mode;
    RigidbodyBindings::AddExplosionForce_Injected(self, force, position, radius, upwardsModifier, mode);
}

template <class Function>
void Install(const char* name, Function function)
{
    // The cast drops the signature, so the compiler cannot notice a recording body whose
    // parameters differ from those of the call it replaces.
    RegisterInternalCall(name, reinterpret_cast<const void*>(function));
}

// Every engine call first, then the recording bodies in place of their calls.
void RegisterPhysicsTestInternalCalls(void*)
{
    // Run after the installs, this would register the real bodies last under the same names.
    RegisterAllInternalCalls();
    Install("QuarnEngine.PhysicsScene::Internal_RaycastTest_Injected", &RecordRaycastTest);
    Install("QuarnEngine.PhysicsScene::Internal_Raycast_Injected", &RecordRaycast);
    Install("QuarnEngine.PhysicsScene::Internal_RaycastNonAlloc_Injected", &RecordRaycastNonAlloc);
    Install("QuarnEngine.Physics::Internal_RaycastAll_Injected", &RecordRaycastAll);
    Install("QuarnEngine.Physics::OverlapSphere_Internal_Injected", &RecordOverlapSphere);
    Install("QuarnEngine.Rigidbody::AddExplosionForce_Injected", &RecordExplosion);
}
StaticInitCleanupEntry gPhysicsTestInternalCallsStaticInit(&RegisterPhysicsTestInternalCalls, nullptr, 10);
} // namespace

std::vector<RecordedPhysicsCall>& RecordedPhysicsCalls()
{
    // Built on first use, so the list exists even when a call is recorded during static
    // initialisation.
    static std::vector<RecordedPhysicsCall> calls;
    return calls;
}
