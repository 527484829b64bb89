#pragma once
// A decoded picture in memory: its size, its pixel format (a four-character
// code, most significant byte first) and its rows. Counted: whoever copies
// one out of an output or a sample owns a reference. A buffer can stand
// behind a GPU texture (its backing): reading its rows then goes through a
// lock, which brings the texture's picture into them.
#include <cstdint>
#include <vector>
#include "Platform/Media/MediaRefCounted.h"
#include "Platform/Media/MediaTime.h"

constexpr uint32_t MediaFourCC(char a, char b, char c, char d)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

// 32-bit blue, green, red, alpha.
constexpr uint32_t kMediaPixelFormat32BGRA = MediaFourCC('B', 'G', 'R', 'A');
// Bi-planar 4:2:0 luma and chroma, video range.
constexpr uint32_t kMediaPixelFormat420YpCbCr8BiPlanarVideoRange = MediaFourCC('4', '2', '0', 'v');
// One 16-bit float depth channel.
constexpr uint32_t kMediaPixelFormatDepthFloat16 = MediaFourCC('h', 'd', 'e', 'p');

// Lock flag: the rows are only read, so the unlock leaves the backing alone.
constexpr uint32_t kMediaPixelBufferLockReadOnly = 0x1;

class MediaPixelBuffer;

// Copies between a buffer's rows and what stands behind them; both run on
// the thread that locks, which must be the one that may use the backing.
struct MediaPixelBufferBacking
{
    // Fills the rows with the backing's picture.
    void (*read)(void* context, MediaPixelBuffer& buffer) = nullptr;
    // Gives the rows to the backing.
    void (*write)(void* context, const MediaPixelBuffer& buffer) = nullptr;
    void* context = nullptr;
};

class MediaPixelBuffer : public MediaRefCounted
{
public:
    // Null for an empty size or an unknown format.
    static MediaPixelBuffer* Create(uint32_t width, uint32_t height, uint32_t pixelFormat);

    uint32_t GetWidth() const { return m_Width; }
    uint32_t GetHeight() const { return m_Height; }
    uint32_t GetPixelFormatType() const { return m_PixelFormat; }
    // Of the first plane.
    uint32_t GetBytesPerRow() const { return m_BytesPerRow; }
    uint8_t* GetBaseAddress() { return m_Bytes.data(); }
    const uint8_t* GetBaseAddress() const { return m_Bytes.data(); }
    size_t GetDataSize() const { return m_Bytes.size(); }

    // Replaces the backing; an empty one detaches it (the rows keep what
    // they last held).
    void SetBacking(const MediaPixelBufferBacking& backing) { m_Backing = backing; }
    bool HasBacking() const { return m_Backing.read || m_Backing.write; }
    // With a backing, the rows hold its picture from the lock on; an unlock
    // without kMediaPixelBufferLockReadOnly hands the rows back to it.
    void LockBaseAddress(uint32_t flags);
    void UnlockBaseAddress(uint32_t flags);

    // The source time of the frame it holds.
    MediaTime GetPresentationTime() const { return m_PresentationTime; }
    void SetPresentationTime(const MediaTime& time) { m_PresentationTime = time; }

private:
    MediaPixelBuffer(uint32_t width, uint32_t height, uint32_t pixelFormat, uint32_t bytesPerRow, size_t size);

    uint32_t m_Width;
    uint32_t m_Height;
    uint32_t m_PixelFormat;
    uint32_t m_BytesPerRow;
    std::vector<uint8_t> m_Bytes;
    MediaTime m_PresentationTime = kMediaTimeInvalid;
    MediaPixelBufferBacking m_Backing;
};

// One decoded video sample: its picture and presentation time.
class MediaSampleBuffer : public MediaRefCounted
{
public:
    // Takes a reference to the picture.
    MediaSampleBuffer(MediaPixelBuffer* image, const MediaTime& presentationTime);

    MediaPixelBuffer* GetImageBuffer() const { return m_Image; }
    MediaTime GetPresentationTimeStamp() const { return m_PresentationTime; }

private:
    ~MediaSampleBuffer() override;

    MediaPixelBuffer* m_Image;
    MediaTime m_PresentationTime;
};
