// Reads arbitrary bytes into an Animator and the animator controller its
// scene names, both through the tolerant reader (the Animator stored as any
// of its versions), then lets it play as a scene would: on an active object
// with a child, its controller playing two built clips that move the child,
// awake, and three frames of the director's phases while the world plays
// (state machines, the batched update, parameters set between frames).
// Whatever was accepted must write back out.
//
// Byte 0: the Animator's stored version (the value % 3 + 1) and, in bit 7,
// the parameter writes between frames; bytes 1-2: the length of the
// Animator's data, little endian; the controller's data follows it.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/kinora/AnimationSet.h"
#include "Modules/Animation/kinora/ControllerConstant.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Transform/Transform.h"
#include "fuzz/Support/FuzzAnimatorScene.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
constexpr uint32_t kFrames = 3;

// Every parameter the controller declares, written as its own type.
void WriteParameters(Animator& animator, const AnimatorController& controller, uint32_t frame)
{
    const kinora::ControllerConstant* constant = controller.GetControllerConstant(true);
    const kinora::ValueArrayConstant* parameters = constant ? constant->m_Values.Get() : nullptr;
    for (uint32_t i = 0; parameters && i < parameters->m_Count; ++i)
    {
        const int32_t id = int32_t(parameters->m_ValueArray[i].m_ID);
        animator.SetFloatID(id, float(frame));
        animator.SetIntegerID(id, int32_t(frame));
        animator.SetTriggerID(id);
        float value = 0.0f;
        animator.GetFloatID(id, value);
    }
    animator.Play(0, -1, 0.5f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartAnimatorFuzzing();
    if (!sStarted || size < 3)
        return 0;
    const int32_t version = data[0] % Animator::kSerializedVersion + 1;
    const bool writeParameters = (data[0] & 0x80) != 0;
    const size_t animatorSize = std::min<size_t>(size - 3, size_t(data[1]) | size_t(data[2]) << 8);
    const uint8_t* animatorData = data + 3;
    const uint8_t* controllerData = animatorData + animatorSize;
    const size_t controllerSize = size - 3 - animatorSize;

    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    AnimatorController* controller = ReadFuzzedController(controllerData, controllerSize, clips);

    Animator* animator = NewRegisteredObject<Animator>();
    ReadFuzzedObject(*animator, RunningTypeTreeAsVersion<Animator>(version), true, 0, animatorData, animatorSize);
    animator->SetController(controller);
    SetIsWorldPlaying(true);
    GameObject* root = NewActiveFuzzObject("Valve", nullptr);
    NewActiveFuzzObject("Body", root->GetTransformPtr());
    root->AddComponentInternal(animator);
    animator->AwakeFromLoad(0);
    for (uint32_t frame = 0; frame < kFrames; ++frame)
    {
        RunDirectorFrame();
        if (writeParameters)
            WriteParameters(*animator, *controller, frame);
    }
    WriteFuzzedObjectBack(*animator);
    WriteFuzzedObjectBack(*controller);

    DestroyObjectUnchecked(root, 0);
    DestroySingleObject(controller);
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
    SetIsWorldPlaying(false);
    GetDirectorManager().DrainCommands();
    return 0;
}
