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
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Transform/Transform.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
constexpr uint32_t kFrames = 3;

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    return true;
}

// A clip for the Animator that holds the child "Body" at height y.
AnimationClip* BuiltClip(float y)
{
    AnimationClip* clip = NewRegisteredObject<AnimationClip>();
    clip->SetLegacy(false);
    AnimationCurveVec3 curve;
    curve.GetKeysForEditing().push_back(KeyframeTpl<Vector3f>(0.0f, Vector3f(0, y, 0)));
    curve.GetKeysForEditing().push_back(KeyframeTpl<Vector3f>(1.0f, Vector3f(0, y + 1.0f, 0)));
    curve.InvalidateCache();
    clip->AddPositionCurve(curve, core::string("Body"));
    clip->BuildMuscleClip();
    return clip;
}

GameObject* NewActiveObject(const char* name, Transform* parent)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->SetName(name);
    Transform* transform = NewRegisteredObject<Transform>();
    gameObject->AddComponentInternal(transform);
    if (parent)
        transform->SetParent(parent);
    gameObject->Activate();
    return gameObject;
}

// The controller's clip references resolve to nothing here: the first slots
// get built clips, the others stay empty.
constexpr uint64_t kMaxBuiltClips = 8;

void GiveClips(AnimatorController& controller, dynamic_array<AnimationClip*>& built)
{
    dynamic_array<PPtr<AnimationClip>>& clips = controller.GetAnimationClipsForEditing();
    for (uint64_t i = 0; i < clips.size() && i < kMaxBuiltClips; ++i)
    {
        built.push_back(BuiltClip(float(i)));
        clips[i] = PPtr<AnimationClip>(built.back());
    }
}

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

void RunFrame()
{
    DirectorManager& manager = GetDirectorManager();
    manager.SampleFixedTime(0.02f, 0.02f);
    manager.RunPhase(0);
    manager.RunPhase(1);
    manager.SampleFrameTime(0.05f, 0.05f);
    for (uint32_t phase = 2; phase < kDirectorPhaseCount; ++phase)
        manager.RunPhase(phase);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 3)
        return 0;
    const int32_t version = data[0] % Animator::kSerializedVersion + 1;
    const bool writeParameters = (data[0] & 0x80) != 0;
    const size_t animatorSize = std::min<size_t>(size - 3, size_t(data[1]) | size_t(data[2]) << 8);
    const uint8_t* animatorData = data + 3;
    const uint8_t* controllerData = animatorData + animatorSize;
    const size_t controllerSize = size - 3 - animatorSize;

    static const TypeTree* sControllerTree = BuildRunningTypeTreeOfClass<AnimatorController>();
    AnimatorController* controller = NewRegisteredObject<AnimatorController>();
    ReadFuzzedObject(*controller, *sControllerTree, true, 0, controllerData, controllerSize);
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    GiveClips(*controller, clips);
    controller->AwakeFromLoad(0);

    Animator* animator = NewRegisteredObject<Animator>();
    ReadFuzzedObject(*animator, RunningTypeTreeAsVersion<Animator>(version), true, 0, animatorData, animatorSize);
    animator->SetController(controller);
    SetIsWorldPlaying(true);
    GameObject* root = NewActiveObject("Valve", nullptr);
    NewActiveObject("Body", root->GetTransformPtr());
    root->AddComponentInternal(animator);
    animator->AwakeFromLoad(0);
    for (uint32_t frame = 0; frame < kFrames; ++frame)
    {
        RunFrame();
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
