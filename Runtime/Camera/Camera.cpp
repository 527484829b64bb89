#include "Runtime/Camera/Camera.h"

void Camera::SetTargetBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    m_TargetColorBuffer = color;
    m_TargetDepthBuffer = depth;
}

void Camera::SetPixelViewport(float width, float height)
{
    m_ViewportWidth = width;
    m_ViewportHeight = height;
}

void Camera::SetAspect(float aspect)
{
    m_Aspect = aspect;
    m_ExplicitAspect = true;
}

void Camera::ResetAspect()
{
    m_ExplicitAspect = false;
    UpdateAspectFromViewport();
}

void Camera::UpdateAspectFromViewport()
{
    if (m_ExplicitAspect)
        return;
    m_Aspect = m_ViewportHeight == 0.0f ? 1.0f : m_ViewportWidth / m_ViewportHeight;
}

// No physics module reaches the camera in this build: nothing is ever hit.
GameObject* Camera::RaycastTry(const Camera&, const Ray&, float, int32_t)
{
    return nullptr;
}

GameObject* Camera::RaycastTry2D(const Camera&, const Ray&, float, int32_t)
{
    return nullptr;
}
