// Reads arbitrary bytes into a rigidbody, through the binary reader or the
// tolerant reader as either stored version, then lets it live: on a game
// object with a sphere collider it gets its actor and takes one step. The
// mass must stay within the simulated range, and everything accepted must
// write back out.
// Byte 0: 0 the binary reader, else the tolerant reader with the stored root
// as version (byte 0 % 2) + 1; the rest is the object's data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics/Rigidbody.h"
#include "Modules/Physics/RigidbodyForces.h"
#include "Modules/Physics/SimulationStep.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Transform/Transform.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartFuzzObjectModel();
    if (!sStarted || size == 0)
        return 0;
    static PhysicsManager* sManager = [] {
        PhysicsManager* manager = NewRegisteredObject<PhysicsManager>();
        SetManagerAtIndex(kManagerPhysicsManager, manager);
        return manager;
    }();
    (void)sManager;
    Rigidbody* body = NewRegisteredObject<Rigidbody>();
    if (!body)
        return 0;
    const uint8_t mode = data[0];
    const int32_t version = mode % Rigidbody::kSerializedVersion + 1;
    ReadFuzzedBytes(mode == 0 ? nullptr : &RunningTypeTreeAsVersion<Rigidbody>(version), mode != 0, 0, data + 1, size - 1,
                    [body](auto& transfer) { body->VirtualTransfer(transfer); });
    if (!(body->GetMass() >= kMinimumBodyMass && body->GetMass() <= kMaximumBodyMass))
        std::abort();

    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    gameObject->AddComponentInternal(body);
    gameObject->AddComponentInternal(NewRegisteredObject<SphereCollider>());
    gameObject->Activate();
    body->AddForce(Vector3f(1.0f, 2.0f, 3.0f), 0);
    SimulatePhysicsScene(PhysicsManager::GetDefaultPhysicsSceneHandle(), 0.02f);

    dynamic_array<uint8_t> out(kMemTempAlloc);
    BinaryWriteTransfer writer(0, out);
    body->VirtualTransfer(writer);
    writer.CompleteWriting();
    DestroyObjectUnchecked(gameObject, 0);
    return 0;
}
