#pragma once
// CPU-side blocks of pixels: ImageReference views (format, size, row pitch,
// pixels) and Image, which owns its pixels under a memory label. Views of
// images the CPU code cannot address pixel by pixel hold no pixels, and every
// operation on such a view does nothing.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

enum BlitScaling : int32_t
{
    kScaleNone = 0,
    kScaleNearest = 1,
    kScaleBilinear = 2,
    kScaleFiltered = 3,
};

// width, height > 0 and a format addressed pixel by pixel (1-9, 13-23, 62, 63, 1000, 1002).
bool IsAddressableImage(int32_t width, int32_t height, int32_t format);

struct ColorRGBA;

struct ImageReference
{
    ImageReference() = default;
    ImageReference(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* pixels)
    {
        Init(width, height, rowBytes, format, pixels);
    }
    // Keeps the pointer only for an addressable image.
    void Init(int32_t width, int32_t height, int32_t rowBytes, int32_t format, void* pixels);
    // The rectangle clipped to the image.
    ImageReference SubRect(int32_t x, int32_t y, int32_t width, int32_t height) const;

    void BlitImage(const ImageReference& source, int32_t mode);
    // Copies at an offset with conversion; no scaling, clipped to this image.
    void BlitImage(int32_t x, int32_t y, const ImageReference& source);
    void BlitImageBottomUp(int32_t x, int32_t y, const ImageReference& source);
    void FlipRows();
    // clearMode as Blitter::Clear; nothing without pixels.
    void FillColor(const ColorRGBA& color, int32_t clearMode);

    int32_t GetFormat() const { return m_Format; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetRowBytes() const { return m_RowBytes; }
    uint8_t* GetPixels() const { return m_Pixels; }
    // Bytes of the pixel rows: rowBytes × height (64 bits: large float images pass 4 GiB).
    uint64_t GetByteCount() const;

protected:
    int32_t m_Format = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_RowBytes = 0;
    uint8_t* m_Pixels = nullptr;
};

// Behind every blit: at a non-zero offset a clipped copy, else by mode
// (3 filtered; above 3 nothing). sRGB selects the filtered scale's colour space.
void BlitImageFull(ImageReference& destination, int32_t x, int32_t y, const ImageReference& source, bool sRGB,
                   int32_t mode, bool flip);

// A rectangle with a negative corner starts at 0 instead, shorter by as much.
void ClipRectToPositiveOrigin(int32_t& x, int32_t& y, int32_t& width, int32_t& height);

class Image : public ImageReference
{
public:
    Image() = default;
    Image(int32_t width, int32_t height, int32_t format);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // On a fresh image: rows of max(width × bytes per pixel, minimumRowBytes).
    void AllocatePixels(int32_t width, int32_t height, int32_t minimumRowBytes, int32_t format);
    // Contents are not kept. The buffer stays when it is large enough (or,
    // with exactSize, exactly as large).
    void Reshape(int32_t width, int32_t height, int32_t format, bool exactSize);
    void Reshape(const ImageReference& source, bool exactSize);
    void ConvertAndResize(int32_t width, int32_t height, int32_t format, int32_t mode);
    void ConvertAndResize(const ImageReference& source, int32_t width, int32_t height, int32_t format, int32_t mode);
    MemLabelId GetLabel() const { return m_Label; }

private:
    void FreePixels();
    uint8_t* AllocateBuffer(uint64_t bytes) const;

    MemLabelId m_Label = kMemImage;
};
