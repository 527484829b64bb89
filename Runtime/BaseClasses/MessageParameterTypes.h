#pragma once
// The pseudo-types that name message parameters which are not engine classes.
#include <cstdint>
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

enum MessageParameterKind : int32_t
{
    kMessageParameterInt = 0,
    kMessageParameterBool,
    kMessageParameterFloat,
    kMessageParameterKavexObject,
    kMessageParameterCollision,
    kMessageParameterVector3f,
    kMessageParameterRootMotionData,
    kMessageParameterCollision2D,
    kMessageParameterAudioMixerLiveUpdateFloat,
    kMessageParameterAudioMixerLiveUpdateBool,
    kMessageParameterPolygon2D,
    kMessageParameterVoid,
    kMessageParameterKindCount
};

// The record of kMessageParameterRootMotionData: the Animator's root motion as
// "OnAnimatorMoveBuiltin" hands it to bodies and character controllers. A
// receiver that moves itself sets `handled`, and the Animator then leaves
// the Transform alone.
struct RootMotionData
{
    Vector3f deltaPosition{0.0f, 0.0f, 0.0f};
    Quaternionf targetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    float gravityWeight = 1.0f;
    bool handled = false;
};

// Storage of the pseudo-types (class ids 100000 + kind).
extern Type gMessageParameterTypes[kMessageParameterKindCount];

inline const Type* GetMessageParameterType(MessageParameterKind kind)
{
    return &gMessageParameterTypes[kind];
}

// Registers the pseudo-types with the global type manager (the class list's first step).
void RegisterMessageParameterTypes();
