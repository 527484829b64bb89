#pragma once
// The camera code's side of scripted pipeline rendering: handing cameras
// over, and the frame's clean-up of their draw requests.
#include <cstdint>

class Camera;

// A context for the call, the pipeline's render of the cameras (their
// intermediate renderers cleared afterwards), the context destroyed.
void RenderCamerasWithScriptablePipeline(Camera* const* cameras, uint32_t cameraCount);
// Every camera's intermediate renderers; once per frame after rendering.
void ClearAllIntermediateRenderers();
