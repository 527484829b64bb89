#pragma once
// The engine calls and helpers the stencil and rectangular masks share.
#include "managed/ui/graphics/UIGraphicsTypes.h"

namespace QuarnEngine::UI
{
bool MaskingActiveAndEnabled(Behaviour* behaviour);
// Calls the object's body of the method the class declares (by name and
// parameter count), so overrides and interface implementations are reached.
KavexObject* MaskingCallVirtual(KavexObject* target, KavexClass* declaringClass, const char* name, int32_t parameterCount, void** arguments);
bool MaskingIsA(KavexObject* object, KavexClass* klass);
KavexArrayOf<Vector3>* MaskingNewCorners();
// Whether a Mask's graphic is there and active: MaskEnabled, through its override.
bool MaskingMaskEnabled(Mask* mask);
} // namespace QuarnEngine::UI
