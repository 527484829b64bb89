#pragma once
// The internal calls by which the managed wrappers of native values (curve,
// gradient, rect offset) make their value in their constructor and free it
// in their finalizer. A new value holds the type's default.
namespace ManagedWrapperBindings
{
void* AnimationCurve_Internal_Create();
void AnimationCurve_Internal_Destroy(void* curve);
void* Gradient_Init();
void Gradient_Cleanup(void* gradient);
void* RectOffset_InternalCreate();
void RectOffset_InternalDestroy(void* offset);
} // namespace ManagedWrapperBindings
