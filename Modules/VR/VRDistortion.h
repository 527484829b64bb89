#pragma once
// The lens-distortion mirror: the device plug-in computes a grid per eye
// that maps the screen to the eye texture; each eye's grid is drawn into its
// half of the screen. The shader, material and meshes are kept between
// frames and rebuilt only when the plug-in reports a change. Main thread.
#include <cstdint>

class Material;
class Mesh;
class RenderTexture;
class Shader;
struct VRPluginDevice;

struct VRDistortionResources
{
    Shader* shader = nullptr;
    // Kept by instance id: a destroyed material is made again.
    int32_t materialInstanceID = 0;
    Mesh* eyeMeshes[2] = {};
    // Both eyes in one mesh, for a double-wide eye texture.
    Mesh* combinedMesh = nullptr;
};

namespace VRDistortion
{
// The material (made on first use, again when it was destroyed) and both eye meshes.
void PrepareMeshes(VRDistortionResources& resources, const VRPluginDevice& device);
// Fills the mesh with the plug-in's grid of the eye, on the eye's half of the
// screen; with the right-half offset the right eye samples the right half of
// a texture whose u the divisor scales. False, with an error, for a grid the
// record cannot describe; the mesh is then left empty.
bool BuildMesh(const VRPluginDevice& device, int32_t eye, Mesh& mesh, bool rightHalfOffset, float uDivisor);
// Each eye's mesh with its texture, into the target (null: the screen).
void Draw(VRDistortionResources& resources, RenderTexture* left, RenderTexture* right, RenderTexture* target);
// The double-wide form: eye meshes sampling their half, merged into one.
void PrepareCombinedMesh(VRDistortionResources& resources, const VRPluginDevice& device);
void DrawCombined(VRDistortionResources& resources, RenderTexture* texture, RenderTexture* target);
// Destroys the material and the three meshes.
void Release(VRDistortionResources& resources);
} // namespace VRDistortion
