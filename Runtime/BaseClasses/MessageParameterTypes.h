#pragma once
// The pseudo-types that name message parameters which are not engine classes.
#include <cstdint>
#include "Runtime/BaseClasses/Type.h"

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

// Storage of the pseudo-types (class ids 100000 + kind).
extern Type gMessageParameterTypes[kMessageParameterKindCount];

inline const Type* GetMessageParameterType(MessageParameterKind kind)
{
    return &gMessageParameterTypes[kind];
}

// Registers the pseudo-types with the global type manager (the class list's first step).
void RegisterMessageParameterTypes();
