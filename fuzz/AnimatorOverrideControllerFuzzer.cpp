// Reads arbitrary bytes into an override controller through the binary or
// the tolerant reader, and the controller it overrides through the tolerant
// reader, then lets it play as a scene would: its stored references pointed
// at the scene's objects (the base, the base's built clips, two clips of its
// own, nothing, or itself), awake, an Animator playing it for one frame of
// the director's phases, one of its own clips deleted and its lists and
// binding asked for again. Whatever was accepted must write back out.
//
// Byte 0: bit 0 the tolerant reader for the override, bit 1 the other byte
// order; bytes 1-2: the length of the base controller's data, little endian;
// the override's data follows it.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include "Modules/Animation/AnimationClip.h"
#include "Modules/Animation/Animator.h"
#include "Modules/Animation/AnimatorController.h"
#include "Modules/Animation/AnimatorOverrideController.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Director/DirectorManager.h"
#include "Runtime/Director/PlayableGraph.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "fuzz/Support/FuzzAnimatorScene.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
volatile uint64_t gSink = 0;

// The first reference met is the base: 0 stays missing, a negative one names
// the override itself, any other the base controller. Every later one (a
// clip of a pair) picks a scene object by its value.
class SceneReferences : public GenerateIDFunctor
{
public:
    SceneReferences(int32_t self, int32_t base, const dynamic_array<int32_t>& clips) : m_Self(self), m_Base(base), m_Clips(clips) {}
    int32_t MapInstanceID(int32_t instanceID, uint32_t) override
    {
        if (m_First)
        {
            m_First = false;
            return instanceID == 0 ? 0 : instanceID < 0 ? m_Self : m_Base;
        }
        return m_Clips[uint32_t(instanceID) % m_Clips.size()];
    }

private:
    bool m_First = true;
    int32_t m_Self;
    int32_t m_Base;
    const dynamic_array<int32_t>& m_Clips;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartAnimatorFuzzing();
    if (!sStarted || size < 3)
        return 0;
    const uint8_t selector = data[0];
    const uint32_t options = (selector & 2) ? uint32_t(kSwapEndianness) : 0u;
    const size_t baseSize = std::min<size_t>(size - 3, size_t(data[1]) | size_t(data[2]) << 8);
    const uint8_t* baseData = data + 3;
    const uint8_t* overrideData = baseData + baseSize;
    const size_t overrideSize = size - 3 - baseSize;

    static const TypeTree* sOverrideTree = BuildRunningTypeTreeOfClass<AnimatorOverrideController>();
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    AnimatorController* base = ReadFuzzedController(baseData, baseSize, clips);
    AnimationClip* own[2] = {BuiltFuzzClip(10.0f), BuiltFuzzClip(20.0f)};

    AnimatorOverrideController* controller = NewRegisteredObject<AnimatorOverrideController>();
    ReadFuzzedObject(*controller, *sOverrideTree, (selector & 1) != 0, options, overrideData, overrideSize);
    dynamic_array<int32_t> sceneClips(kMemTempAlloc);
    sceneClips.push_back(0);
    for (AnimationClip* clip : clips)
        sceneClips.push_back(clip->GetInstanceID());
    for (AnimationClip* clip : own)
        sceneClips.push_back(clip->GetInstanceID());
    SceneReferences references(controller->GetInstanceID(), base->GetInstanceID(), sceneClips);
    PPtrRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&references);
    controller->VirtualTransfer(remap);
    controller->AwakeFromLoad(0);

    Animator* animator = NewRegisteredObject<Animator>();
    animator->SetController(controller);
    SetIsWorldPlaying(true);
    GameObject* root = NewActiveFuzzObject("Valve", nullptr);
    NewActiveFuzzObject("Body", root->GetTransformPtr());
    root->AddComponentInternal(animator);
    animator->AwakeFromLoad(0);
    RunDirectorFrame();

    DestroySingleObject(own[0]);
    uint64_t sum = 0;
    for (int32_t id : controller->CollectClipIDs())
        sum += uint32_t(id);
    sum += controller->GetAnimationClips().size();
    sum += controller->GetAnimationSetBinding() != nullptr;
    gSink = sum;
    WriteFuzzedObjectBack(*controller);

    DestroyObjectUnchecked(root, 0);
    DestroySingleObject(controller);
    DestroySingleObject(base);
    DestroySingleObject(own[1]);
    for (AnimationClip* clip : clips)
        DestroySingleObject(clip);
    SetIsWorldPlaying(false);
    GetDirectorManager().DrainCommands();
    return 0;
}
