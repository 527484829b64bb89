// Reads arbitrary bytes into a legacy Animation component, through the
// binary reader or the tolerant reader as any stored version (older ones
// under the old physics field name), then lets it live: on a game object it
// awakes, builds its states and plays its default clip. Culling types 2 and
// 3 never survive a read, and everything accepted must write back out.
// Byte 0: 0 the binary reader, else the tolerant reader with the stored root
// as version (byte 0 % 3) + 1; the rest is the object's data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include "Modules/Animation/Animation.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Transform/Transform.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
const TypeTree& StoredTree(int32_t version)
{
    const TypeTree& tree = RunningTypeTreeAsVersion<Animation>(version);
    if (version < Animation::kSerializedVersion)
    {
        static const char* const kOldNames[][2] = {{"m_AnimatePhysics", "m_PlayFixedFrameRate"}};
        static bool sRenamed[Animation::kSerializedVersion] = {};
        if (!sRenamed[version - 1])
            RenameRootFields(const_cast<TypeTree&>(tree), kOldNames);
        sRenamed[version - 1] = true;
    }
    return tree;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartFuzzObjectModel();
    if (!sStarted || size == 0)
        return 0;
    Animation* animation = NewRegisteredObject<Animation>();
    if (!animation)
        return 0;
    const uint8_t mode = data[0];
    const int32_t version = mode % Animation::kSerializedVersion + 1;
    ReadFuzzedBytes(mode == 0 ? nullptr : &StoredTree(version), mode != 0, 0, data + 1, size - 1,
                    [animation](auto& transfer) { animation->VirtualTransfer(transfer); });
    if (animation->GetCullingType() == 2 || animation->GetCullingType() == 3)
        std::abort();

    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    gameObject->AddComponentInternal(animation);
    gameObject->Activate();
    animation->AwakeFromLoad(0);
    animation->BuildAnimationStates();
    animation->PlayDefaultClip(kPlayStopAll);
    animation->UpdateAnimation(0.5);
    WriteFuzzedObjectBack(*animation);
    DestroyObjectUnchecked(gameObject, 0);
    return 0;
}
