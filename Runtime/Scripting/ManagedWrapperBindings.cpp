#include "Runtime/Scripting/ManagedWrapperBindings.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Scripting/ManagedWrapperNativeValues.h"

namespace
{
const char kBindingsSourceFile[] = "Runtime/Scripting/ManagedWrapperBindings";
}

void* ManagedWrapperBindings::AnimationCurve_Internal_Create()
{
    return NewWrappedNativeValue<AnimationCurve>(kBindingsSourceFile, __LINE__, kMemAnimation);
}

void ManagedWrapperBindings::AnimationCurve_Internal_Destroy(void* curve)
{
    DeleteWrappedNativeValue(static_cast<AnimationCurve*>(curve));
}

void* ManagedWrapperBindings::Gradient_Init()
{
    return NewWrappedNativeValue<Gradient>(kBindingsSourceFile, __LINE__);
}

void ManagedWrapperBindings::Gradient_Cleanup(void* gradient)
{
    DeleteWrappedNativeValue(static_cast<Gradient*>(gradient));
}

void* ManagedWrapperBindings::RectOffset_InternalCreate()
{
    return NewWrappedNativeValue<RectOffset>(kBindingsSourceFile, __LINE__);
}

void ManagedWrapperBindings::RectOffset_InternalDestroy(void* offset)
{
    DeleteWrappedNativeValue(static_cast<RectOffset*>(offset));
}
