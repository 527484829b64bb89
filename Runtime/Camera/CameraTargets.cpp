#include "Runtime/Camera/CameraTargets.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Camera/CameraTargets.cpp";

bool IsActiveCamera(const Camera& camera)
{
    return camera.IsAddedToManager();
}

void Log(const char* message, int32_t mode, const RenderTexture* texture, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, mode, kSourceFile, line);
    entry.instanceID = texture ? texture->GetInstanceID() : 0;
    SubmitLogEntry(entry);
}
} // namespace

void CameraReleaseTargetSurface(const RenderSurfaceBase* surface, const RenderTexture* texture)
{
    if (!surface)
        return;
    for (Camera* camera : GetRenderManager().GetCameras())
    {
        if (camera->GetTargetColorBuffer() != surface && camera->GetTargetDepthBuffer() != surface)
            continue;
        if (IsActiveCamera(*camera))
        {
            const core::string message = Format("Releasing a render texture which is being used as a camera target (via "
                                                "Camera.SetTargetBuffers) for camera with name '%s'.",
                                                camera->GetName());
            Log(message.c_str(), kLogModeWarningWithFileLine, texture, __LINE__);
        }
        camera->ResetTargetBuffers();
    }
}

void CameraReleaseTargetTexture(const RenderTexture* texture)
{
    if (!texture)
        return;
    for (Camera* camera : GetRenderManager().GetCameras())
    {
        if (camera->GetTargetTexture() != texture)
            continue;
        if (IsActiveCamera(*camera))
            Log("Releasing render texture that is set as Camera.targetTexture!", kLogModeError, texture, __LINE__);
        camera->SetTargetTextureInstanceID(0);
    }
}
