#pragma once
// A call from a clip's time line into scripts: when playback passes the
// event's time, the method it names is called on every script of the
// animated game object, with one optional argument taken from the event.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class AnimationState;
class Component;
struct AnimatorClipInfo;
struct AnimatorStateInfo;

enum AnimationEventSource : int32_t
{
    kAnimationEventSourceNone = 0,
    kAnimationEventSourceLegacy = 1,
    kAnimationEventSourceAnimator = 2,
};

struct AnimationEvent
{
    AnimationEvent();

    // The stored fields, in their stored order.
    float time = 0.0f;
    core::string functionName;
    core::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    // Stored and handed to scripts; dispatch does not consult it.
    int32_t messageOptions = 0;

    // Set only while a script is being called: who fires the event.
    AnimationState* stateSender = nullptr;
    const AnimatorStateInfo* animatorStateInfo = nullptr;
    const AnimatorClipInfo* animatorClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    // Two empty strings, a reference and four numbers.
    static constexpr uint64_t kMinimumSerializedSize = 36;
    static constexpr int32_t kVersion = 1;
    // Instances exist for the type-tree build, both reads, the write and the remap.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The strings and the references point to nothing inside the event.
template <>
struct IsTriviallyRelocatable<AnimationEvent> : std::true_type
{
};

// Calls the event's method on every script component (exactly of the script
// class) of the component's game object, in component order, with the
// message restriction flags at 1. A method with more than one parameter, or
// one whose parameter the event cannot fill, gets an error and no call; a
// script without the method or without a managed instance is passed over;
// an exception is logged and the next script still called. False when the
// game object is not active in the hierarchy (nothing is called).
bool FireAnimationEvent(AnimationEvent& event, Component& component, AnimationState* state, const AnimatorStateInfo* stateInfo,
                        const AnimatorClipInfo* clipInfo);

// Fills a managed QuarnEngine.AnimationEvent from the native one.
void AnimationEventToManaged(const AnimationEvent& event, ScriptingObjectPtr managedEvent);
