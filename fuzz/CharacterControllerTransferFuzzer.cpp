// Reads arbitrary bytes into a character controller, through the binary
// reader or the tolerant reader as either stored version, then lets it live:
// on an active game object over a floor it gets its kit controller when its
// settings are valid (else the errors name them), moves twice and takes a
// step of root motion. What was read must write back out.
// Byte 0: 0 the binary reader, else the tolerant reader with the stored root
// as version (byte 0 % 2) + 1; the rest is the object's data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Modules/Physics/CharacterController.h"
#include "Modules/Physics/Collider.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Transform/Transform.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"

namespace
{
GameObject* NewFloor()
{
    GameObject* floor = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    floor->AddComponentInternal(transform);
    transform->SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
    BoxCollider* box = NewRegisteredObject<BoxCollider>();
    floor->AddComponentInternal(box);
    box->SetSize(Vector3f(20.0f, 1.0f, 20.0f));
    floor->Activate();
    return floor;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartFuzzObjectModel();
    if (!sStarted || size == 0)
        return 0;
    static GameObject* sFloor = [] {
        SetManagerAtIndex(kManagerPhysicsManager, NewRegisteredObject<PhysicsManager>());
        return NewFloor();
    }();
    (void)sFloor;
    CharacterController* controller = NewRegisteredObject<CharacterController>();
    if (!controller)
        return 0;
    const uint8_t mode = data[0];
    const int32_t version = mode % CharacterController::kSerializedVersion + 1;
    ReadFuzzedBytes(mode == 0 ? nullptr : &RunningTypeTreeAsVersion<CharacterController>(version), mode != 0, 0, data + 1, size - 1,
                    [controller](auto& transfer) { controller->VirtualTransfer(transfer); });

    GameObject* gameObject = NewRegisteredObject<GameObject>();
    Transform* transform = NewRegisteredObject<Transform>();
    gameObject->AddComponentInternal(transform);
    transform->SetPosition(Vector3f(0.0f, 2.0f, 0.0f));
    gameObject->AddComponentInternal(controller);
    gameObject->Activate();
    controller->Move(Vector3f(0.5f, -1.0f, 0.0f));
    controller->Move(Vector3f(0.0f, -5.0f, 0.25f));
    RootMotionData motion;
    motion.deltaPosition = Vector3f(0.1f, 0.0f, 0.0f);
    controller->OnAnimatorMoveBuiltin(motion);
    // Without a controller nothing moved.
    if (!controller->GetKitController() && transform->GetPosition() != Vector3f(0.0f, 2.0f, 0.0f))
        std::abort();

    WriteFuzzedObjectBack(*controller);
    DestroyObjectUnchecked(gameObject, 0);
    return 0;
}
