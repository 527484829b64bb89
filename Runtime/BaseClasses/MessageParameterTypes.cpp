/*
 * Holds the pseudo-type records and registers them with the type manager, each at the address that
 * message identifiers may already have stored.
 */
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/TypeManager.h"

Type gMessageParameterTypes[kMessageParameterKindCount];

void RegisterMessageParameterTypes()
{
    // Indexed by kind, so the names must keep the order of the enum, whereas kOrder decides only
    // the order of registration.
    static const char* const kNames[kMessageParameterKindCount] = {
        "int", "bool", "float", "KavexObject", "Collision", "Vector3f", "RootMotionData", "Collision2D",
        "AudioMixerLiveUpdateFloat", "AudioMixerLiveUpdateBool", "Polygon2D", "void",
    };
    // The order of the class list's first step.
    static const MessageParameterKind kOrder[kMessageParameterKindCount] = {
        kMessageParameterInt,        kMessageParameterBool,       kMessageParameterFloat,
        kMessageParameterVoid,       kMessageParameterPolygon2D,  kMessageParameterVector3f,
        kMessageParameterAudioMixerLiveUpdateBool, kMessageParameterAudioMixerLiveUpdateFloat,
        kMessageParameterCollision,  kMessageParameterCollision2D, kMessageParameterKavexObject,
        kMessageParameterRootMotionData,
    };
    // kMessageParameterPolygon2D is 10, so it fills record 10 as "Polygon2D" with class id 100010.
    for (MessageParameterKind kind : kOrder)
        TypeManager::Get()->RegisterTypeInPlace(100000 + kind, &gMessageParameterTypes[kind], kNames[kind]);
}
