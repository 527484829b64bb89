#pragma once
// Full-screen passes over the faces and mips of cube render textures: a
// blend of two cubes and the blur chain that filters a realtime probe's mips.
// Their shaders are found by name on first use; their materials live until
// shutdown. Main thread only.
#include <cstdint>

class GfxDevice;
class Material;
class RenderTexture;
class Texture;

// The face's four corner directions, c0..c3, as its quad's texture coordinates.
extern const float kCubemapFaceCornerDirections[6][4][3];

// One face quad of (destination, mip, face) at depth d with the material's pass applied.
void DrawCubemapFace(GfxDevice& device, Material& material, int32_t pass, RenderTexture* destination, int32_t mip, int32_t face, float depth);
// Every mip of every face of the destination (only mip 0 without mips or
// with automatic mips) as A and B mixed by the factor, clamped to 0..1;
// false without "Hidden/CubeBlend".
bool BlendCubemap(Texture* a, Texture* b, RenderTexture* destination, float factor);
// The probe blur between the two cubes; -1 without either cube or the
// shaders, else whether face 5 of the last mip was written.
int32_t ConvolveCubemap(RenderTexture* source, RenderTexture* destination, int32_t copyMode, uint32_t faceMask, int32_t firstMip,
                        int32_t lastMip, bool finalBlur);
// The blend pass's material once made (null before).
Material* GetCubemapBlendMaterial();
// Drops the materials (shutdown and tests).
void CleanupCubemapPassMaterials();
