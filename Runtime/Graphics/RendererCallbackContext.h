#pragma once
// The view a renderer type's callbacks prepare for, handed to the per-type
// lists of GlobalCallbacks before a camera view or a shadow-casting light
// view renders.
#include "Runtime/Math/Matrix4x4.h"

struct RendererCallbackContext
{
    // World to view.
    Matrix4x4f viewMatrix = Matrix4x4f::identity;
    bool orthographic = false;
    // The camera's near plane, or the shadow view's own value.
    float nearValue = 0.0f;
    // Set for shadow-casting light views.
    bool shadowView = false;
};
