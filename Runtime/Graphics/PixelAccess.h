#pragma once
// Reading and writing pixels of CPU texture images in float (ColorRGBAf) and
// byte (ColorRGBA) colours: single pixels with repeat or clamp addressing and
// bilinear filtering, rectangles, and reads of block-compressed images that
// decode only the blocks covering the request. Rows are GetRowBytes (width,
// format) apart; rectangle arrays hold w colours per row, starting with row y.
// Failures are logged as errors and leave the outputs as they were.
#include <cstddef>
#include <cstdint>

struct ColorRGBAf;
struct ColorRGBA;
struct ImageReference;

// One pixel. An unlisted format logs and answers opaque white (reads) or
// writes nothing.
ColorRGBAf ReadPixelColor(const uint8_t* pixel, int32_t format);
ColorRGBA ReadPixelColor32(const uint8_t* pixel, int32_t format);
void WritePixelColor(uint8_t* pixel, const ColorRGBAf& color, int32_t format);
void WritePixelColor32(uint8_t* pixel, const ColorRGBA& color, int32_t format);

// (x, y) brought into the image per axis: clamped, or repeated.
ColorRGBAf ReadImagePixel(const uint8_t* pixels, int32_t width, int32_t height, int32_t format, bool clampU, bool clampV,
                          int32_t x, int32_t y);
// Pixel (x, y) of an uncompressed view, unchecked.
ColorRGBAf ReadImagePixelAt(const ImageReference& view, int32_t x, int32_t y);
// At (u, v) × size without a half-texel offset.
ColorRGBAf ReadImagePixelBilinear(const uint8_t* pixels, int32_t width, int32_t height, int32_t format, bool clampU,
                                  bool clampV, float u, float v);

bool ReadImageRect(const uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w,
                   int32_t h, ColorRGBAf* colors);
bool ReadImageRect32(const uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y,
                     int32_t w, int32_t h, ColorRGBA* colors);
bool WriteImageRect(uint8_t* pixels, int32_t width, int32_t height, int32_t format, int32_t x, int32_t y, int32_t w,
                    int32_t h, size_t arraySize, const ColorRGBAf* colors);

// Block-compressed formats: partially decodable (ETC, EAC, ETC2, ASTC and
// their crunched forms), whole-image only (PVRTC), the rest not readable.
bool IsPartiallyDecodableFormat(int32_t format);
bool IsWholeImageDecodableFormat(int32_t format);

// Decoded pixels covering a request: regionWidth × regionHeight pixels of
// RGBA32 (RGBAFloat when isFloat) whose top-left is image pixel (originX,
// originY). tile is the block width of a partial decode, the image width of
// a whole one. pixels is null when decoding failed (logged) or the rectangle
// is not inside the image; otherwise free it with FreeImageRegion.
struct DecompressedImageRegion
{
    uint8_t* pixels = nullptr;
    int32_t tile = 0;
    int32_t regionWidth = 0;
    int32_t regionHeight = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    bool isFloat = false;
};
DecompressedImageRegion DecompressImageRegion(const uint8_t* pixels, int32_t width, int32_t height, int32_t format,
                                              int32_t x, int32_t y, int32_t w, int32_t h);
void FreeImageRegion(DecompressedImageRegion& region);
