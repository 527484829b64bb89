// Reads arbitrary bytes into one of the six constraint components through
// the binary or the tolerant reader, then lets it live: on an active game
// object beside a source object it awakes and one constraint-manager update
// evaluates it. Everything accepted must write back out.
// Byte 0: bits 0-1 the reader (bit 0 tolerant, bit 1 the other byte order),
// (byte 0 >> 2) % 6 the class; the rest is the object's data.
#include <cstddef>
#include <cstdint>
#include "Modules/Animation/ConstraintManager.h"
#include "Modules/Animation/Constraints.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Transform/Transform.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
template <class T>
Constraint* ReadConstraint(const uint8_t* data, size_t size)
{
    static const TypeTree* sTree = BuildRunningTypeTreeOfClass<T>();
    return NewFuzzedObject<T>(*sTree, data, size);
}

Constraint* ReadAnyConstraint(const uint8_t* data, size_t size)
{
    switch ((data[0] >> 2) % 6)
    {
        case 0:
            return ReadConstraint<PositionConstraint>(data, size);
        case 1:
            return ReadConstraint<RotationConstraint>(data, size);
        case 2:
            return ReadConstraint<ScaleConstraint>(data, size);
        case 3:
            return ReadConstraint<ParentConstraint>(data, size);
        case 4:
            return ReadConstraint<AimConstraint>(data, size);
        default:
            return ReadConstraint<LookAtConstraint>(data, size);
    }
}

GameObject* NewLiveObject()
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    gameObject->Activate();
    return gameObject;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartFuzzObjectModel();
    if (!sStarted || size == 0 || !GetConstraintManager())
        return 0;
    Constraint* constraint = ReadAnyConstraint(data, size);
    if (!constraint)
        return 0;
    GameObject* source = NewLiveObject();
    source->GetTransformPtr()->SetLocalPosition(Vector3f(1, 2, 3));
    // One source that resolves, whatever the read ones name.
    ConstraintSource entry;
    entry.sourceTransform.SetInstanceID(source->GetTransformPtr()->GetInstanceID());
    constraint->GetSources().push_back(entry);

    GameObject* gameObject = NewLiveObject();
    gameObject->AddComponentInternal(constraint);
    constraint->AwakeFromLoad(0);
    GetConstraintManager()->Update();
    WriteFuzzedObjectBack(*constraint);
    DestroyObjectUnchecked(gameObject, 0);
    DestroyObjectUnchecked(source, 0);
    return 0;
}
