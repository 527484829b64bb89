#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/BaseClasses/TypeManager.h"

Type gMessageParameterTypes[kMessageParameterKindCount];

void RegisterMessageParameterTypes()
{
    static const char* const kNames[kMessageParameterKindCount] = {
        "int", "bool", "float", "KavexObject", "Collision", "Vector3f", "RootMotionData", "Collision2D",
        "AudioMixerLiveUpdateFloat", "AudioMixerLiveUpdateBool", "Polygon2D", "void",
    };
    for (int32_t kind = 0; kind < kMessageParameterKindCount; ++kind)
        TypeManager::Get()->RegisterTypeInPlace(100000 + kind, &gMessageParameterTypes[kind], kNames[kind]);
}
