#pragma once
// The least of a camera that the platform layer relies on: the buffers it
// renders into (null: the default target), its aspect ratio kept from its
// pixel viewport unless set explicitly, and the scene raycasts, which find
// nothing while no physics module is in the build.
#include <cstdint>

class GameObject;
struct Ray;
struct RenderSurfaceBase;

class Camera
{
public:
    RenderSurfaceBase* GetTargetColorBuffer() const { return m_TargetColorBuffer; }
    RenderSurfaceBase* GetTargetDepthBuffer() const { return m_TargetDepthBuffer; }
    void SetTargetBuffers(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    // Renders into the default target again.
    void ResetTargetBuffers() { SetTargetBuffers(nullptr, nullptr); }

    void SetPixelViewport(float width, float height);
    // An explicit aspect stays until ResetAspect.
    void SetAspect(float aspect);
    void ResetAspect();
    float GetAspect() const { return m_Aspect; }
    bool IsAspectExplicit() const { return m_ExplicitAspect; }
    // The aspect from the pixel viewport (1 for a height of 0), unless explicit.
    void UpdateAspectFromViewport();

    // The game object hit first from the ray through the camera's scene.
    static GameObject* RaycastTry(const Camera& camera, const Ray& ray, float distance, int32_t layerMask);
    static GameObject* RaycastTry2D(const Camera& camera, const Ray& ray, float distance, int32_t layerMask);

private:
    RenderSurfaceBase* m_TargetColorBuffer = nullptr;
    RenderSurfaceBase* m_TargetDepthBuffer = nullptr;
    float m_ViewportWidth = 0.0f;
    float m_ViewportHeight = 0.0f;
    float m_Aspect = 1.0f;
    bool m_ExplicitAspect = false;
};
