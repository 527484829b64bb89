#pragma once
// Texel copies between textures on the device, keeping the CPU copies of
// readable textures in step: a whole texture, every mip of one element, one
// mip of one element or a rectangle of one. An element is a cube face, an
// array slice, a cube of a cube array or a depth slice of a volume. Every
// operation checks its arguments in a fixed order and logs the first failure;
// a failed check leaves both textures as they were.
#include <cstdint>

class Texture;
class WebCamTexture;

bool CopyTexture(Texture* src, Texture* dst);
// Stops at the first mip that fails; the mips before it stay copied.
bool CopyTextureElement(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement);
bool CopyTextureElementMip(Texture* src, int32_t srcElement, int32_t srcMip, Texture* dst, int32_t dstElement, int32_t dstMip);
bool CopyTextureRegion(Texture* src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight,
                       Texture* dst, int32_t dstElement, int32_t dstMip, int32_t dstX, int32_t dstY);

// The format the device sees for the texture: a render texture's own; the
// sRGB twin of a sampled texture's format in linear rendering when the
// texture is sRGB; 0 (None) for kinds and formats without one.
uint32_t GetTextureGraphicsFormat(const Texture& texture);

// The CPU bytes of one element (null when there are none), their format and,
// when asked, their count (0 with null): a 2D texture's image or a cube's
// face, an array's slice, a volume's whole data. A 2D texture or cubemap
// makes its data its own first.
uint8_t* GetReadableImageData(Texture& texture, int32_t element, uint32_t& format, uint64_t* size = nullptr);
// A camera texture's current frame.
const uint8_t* GetReadableImageData(const WebCamTexture& webcam, uint64_t& size);

// Shared with the conversion: the targets exist (render textures created),
// then the mips and elements are in range and not one and the same.
bool ValidateCopyTextureTargets(Texture* src, Texture* dst);
bool ValidateCopyTextureSubresources(Texture* src, int32_t srcElement, int32_t srcMip, Texture* dst, int32_t dstElement, int32_t dstMip);

// One element drawn into a temporary render texture of the destination's
// format, then copied into the destination's element (every mip when it has
// them). Needs the device's conversion support; a render texture
// destination is refused (scripts blit into those).
bool ConvertTexture(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement);
