#pragma once
// Drawing the sky around a camera: a six-pass material draws one cube face
// per pass, any other material draws a sphere with each pass of light mode
// "ALWAYS", "VERTEX" or "FORWARDBASE". The sky sits far out behind
// everything with an infinite far plane. The two static vertex buffers are
// made on first use and released when the device shuts down.
#include <cstdint>

class Camera;
class GfxDevice;
class Material;
class VertexFormat;
struct GfxBuffer;
struct ShaderPassContext;

void RenderSkybox(Material* material, const Camera& camera, ShaderPassContext& context);
void DrawSkyboxFace(Material& material, int32_t face, ShaderPassContext& context);
void DrawSkyboxSphere(Material& material, ShaderPassContext& context);
// The sun's colour and direction (away from the sun) as the device's first
// light, the light keywords off, the light-probe values at their defaults.
void SetupSkyboxLighting(const Camera& camera, GfxDevice& device, ShaderPassContext& context);

// Null without a device.
GfxBuffer* GetSkyboxCubeBuffer();
GfxBuffer* GetSkyboxSphereBuffer();
uint32_t GetSkyboxSphereVertexCount();
VertexFormat* GetSkyboxSphereVertexFormat();
void ReleaseSkyboxBuffers();
