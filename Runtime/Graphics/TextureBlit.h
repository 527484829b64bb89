#pragma once
// The engine's blit: a source texture drawn into a destination render
// texture as a quad over the whole target, with one or every pass of a
// material. The built-in form picks one of the hidden copy materials by the
// kinds of source and destination; those materials are made on first use
// and kept; the immediate form draws a region of the source over a region
// of the target with one of them. Every blit leaves the device's matrices, wireframe flag, stereo
// mode and keywords, stereo eye and projection flip as it found them, and
// the destination as the active target. Main thread.
#include <cstdint>
#include "Runtime/Math/Vector2.h"

class Material;
class RenderTexture;
class Shader;
class ShaderPropertySheet;
class Texture;
struct ShaderPassContext;
struct SharedMaterialData;

// Blit flags.
enum : uint32_t
{
    // The destination (its face or slice) becomes the active target first;
    // without it the draw goes to the target already active.
    kBlitSetTarget = 1,
    // The source becomes "_MainTex" (set by the blit itself when the
    // material has that property).
    kBlitBindSource = 2,
    // The target switch keeps the current viewport.
    kBlitKeepViewport = 4,
};

// The built-in copy materials, by the shader each is made from.
enum BlitMaterialKind : int32_t
{
    kBlitCopy = 0,                         // "Hidden/BlitCopy"
    kBlitTexArraySlice = 1,                // "Hidden/VR/BlitTexArraySlice"
    kBlitCopyDepth = 2,                    // "Hidden/BlitCopyDepth"
    kBlitConvertTexture = 3,               // "Hidden/ConvertTexture"
    kBlitToDepth = 4,                      // "Hidden/BlitToDepth"
    kBlitToDepthMSAA = 5,                  // "Hidden/BlitToDepth_MSAA"
    kBlitTexArraySliceToDepth = 6,         // "Hidden/VR/BlitTexArraySliceToDepth"
    kBlitTexArraySliceToDepthMSAA = 7,     // "Hidden/VR/BlitTexArraySliceToDepth_MSAA"
    kBlitFromTex2DToTexArraySlice = 8,     // "Hidden/VR/BlitFromTex2DToTexArraySlice"
    kBlitMaterialKindCount = 9,
};

// The built-in blit. A null source grabs the screen (the rectangle of the
// camera being rendered, else the whole destination) into the destination;
// a source equal to the destination draws nothing. Otherwise every pass of
// the kind's material: a depth render texture as source copies depth, a
// slice of a texture array (source slice 0 or more, destination slice 1 or
// more) uses the array materials.
void BlitTexture(ShaderPassContext& context, Texture* source, RenderTexture* destination, int32_t sourceSlice, int32_t destinationSlice,
                 const Vector2f& scale, const Vector2f& offset, uint32_t flags);
// The kept material of a kind; null, after "Unable to blit. Shader is not
// yet initialized!", while its shader cannot be found (tried again next time).
Material* GetBlitMaterial(int32_t kind);
// Forgets the kept materials without destroying them (shutdown).
void ClearBlitMaterials();

// Pass -1 draws every pass of the shader's active sub-shader, another pass
// number that one (out of range: an error and nothing drawn). Cube face -1
// is none. Scale and offset are the source's "_MainTex_ST".
void BlitWithMaterial(ShaderPassContext& context, Texture* source, RenderTexture* destination, int32_t destinationSlice, Material& material,
                      int32_t pass, uint32_t flags, int32_t cubeFace, const Vector2f& scale, const Vector2f& offset);
// The same with the material's data already built and hashed.
void BlitWithMaterialData(ShaderPassContext& context, Texture* source, RenderTexture* destination, int32_t destinationSlice,
                          const SharedMaterialData& data, const char* materialName, Shader& shader, int32_t pass, uint32_t flags,
                          int32_t cubeFace, const Vector2f& scale, const Vector2f& offset);

// A region of the source drawn over a region of the destination as one
// immediate-mode quad per pass of the kind's material: texture coordinates
// uvMin..uvMax, positions positionMin..positionMax in the 0..1 square of the
// destination's viewport, which becomes the active target (mip 0, depth
// slice `depthSlice`; below 0 every slice, as instanced stereo). The regions
// are taken as they are: no eye scale-offset is applied. Kinds 4 to 7 read
// the source's depth buffer, the array kinds the slice `slice`. The source
// is unbound from the material afterwards.
void BlitTextureImmediate(Texture* source, const Vector2f& uvMin, const Vector2f& uvMax, RenderTexture* destination,
                          const Vector2f& positionMin, const Vector2f& positionMax, int32_t kind, float slice, float depthSlice);

// The global pass context, or an empty one of the blit's own before it exists.
ShaderPassContext& GetBlitPassContext();

// Whether the source is read upside down: its content is stored flipped
// (negative texel height), decided anew for the eye textures of a VR device
// that flips them.
bool NeedsBlitFlip(const Texture* source, const RenderTexture* destination);
// The same decision; the destination (unless an eye texture) records the
// orientation it is left in.
bool UpdateBlitFlip(const Texture* source, RenderTexture* destination);

// The values one eye's draw of a blit adds to its pass: with kBlitBindSource
// the source's "_MainTex_ST" (scale, offset; the eye's part of it for a
// stereo source), and the eye scale-offset of the camera depth textures.
void SetBlitPassProperties(ShaderPropertySheet& sheet, const Texture* source, uint32_t flags, const Vector2f& scale, const Vector2f& offset,
                           int32_t eye);
