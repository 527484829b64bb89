#pragma once
// What the animator fuzz targets play against: the object model with the
// tolerant reader's conversions, built clips that move a child "Body", active
// objects, a controller read with its clip slots filled with built clips,
// and one frame
// of the director's phases.
#include <cstdint>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/AnimatorController.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/dynamic_array.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

inline bool StartAnimatorFuzzing()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    return true;
}

// A clip for the Animator that holds the child "Body" at height y.
inline AnimationClip* BuiltFuzzClip(float y)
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

inline GameObject* NewActiveFuzzObject(const char* name, Transform* parent)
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

// A read controller's clip references resolve to nothing here: the first
// slots get built clips, the others stay empty.
constexpr uint64_t kMaxBuiltFuzzClips = 8;

inline void GiveBuiltClips(AnimatorController& controller, dynamic_array<AnimationClip*>& built)
{
    dynamic_array<PPtr<AnimationClip>>& clips = controller.GetAnimationClipsForEditing();
    for (uint64_t i = 0; i < clips.size() && i < kMaxBuiltFuzzClips; ++i)
    {
        built.push_back(BuiltFuzzClip(float(i)));
        clips[i] = PPtr<AnimationClip>(built.back());
    }
}

// A controller read tolerantly from the bytes, its clip slots given built
// clips (kept in `built`), awake.
inline AnimatorController* ReadFuzzedController(const uint8_t* data, size_t size, dynamic_array<AnimationClip*>& built)
{
    static const TypeTree* sTree = BuildRunningTypeTreeOfClass<AnimatorController>();
    AnimatorController* controller = NewRegisteredObject<AnimatorController>();
    ReadFuzzedObject(*controller, *sTree, true, 0, data, size);
    GiveBuiltClips(*controller, built);
    controller->AwakeFromLoad(0);
    return controller;
}

inline void RunDirectorFrame()
{
    DirectorManager& manager = GetDirectorManager();
    manager.SampleFixedTime(0.02f, 0.02f);
    manager.RunPhase(0);
    manager.RunPhase(1);
    manager.SampleFrameTime(0.05f, 0.05f);
    for (uint32_t phase = 2; phase < kDirectorPhaseCount; ++phase)
        manager.RunPhase(phase);
}
