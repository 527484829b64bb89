#pragma once
// The plant's camera beside canvases that scale by the smaller of the
// screen's ratios to their reference size: on a screen narrower than the
// reference shape the canvases shrink with the width, so the camera widens
// its vertical view to keep the reference width in view, and the scene's
// objects keep their place beside the controls at every shape.
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine
{
struct Camera;
}

namespace Game
{
// The vertical field of view, in degrees, that shows at an aspect (width /
// height) as much width as the reference view shows at the reference aspect;
// the reference view itself at that aspect or a wider one.
float FieldOfViewKeepingWidth(float referenceFieldOfView, float referenceAspect, float aspect);

struct ReferenceViewCamera : QuarnEngine::KavexBehaviour
{
    // The canvases' reference size.
    float referenceWidth;
    float referenceHeight;
    // The camera's own view, as the scene gives it.
    float m_ReferenceFieldOfView;
    float m_AppliedAspect;
    QuarnEngine::Camera* m_Camera;

    void ctor();
    void Awake();
    void Update();
};
} // namespace Game
