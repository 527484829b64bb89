#pragma once
// Cameras letting go of render targets that are about to be destroyed.
class RenderTexture;
struct RenderSurfaceBase;

// Cameras whose target buffers use the surface drop them; warns when one of
// them is active.
void CameraReleaseTargetSurface(const RenderSurfaceBase* surface, const RenderTexture* texture);
// Cameras whose target texture is the texture drop it; an error when one of
// them is active.
void CameraReleaseTargetTexture(const RenderTexture* texture);
