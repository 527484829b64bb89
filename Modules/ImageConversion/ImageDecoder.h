#pragma once
// Decoders of PNG and JPEG bytes (the module's own; its face is
// ImageConversion.h). A decoder reads from a byte source through its read
// function: ReadImageInfo reads the header, DecodePixels the rows into 8-bit
// pixels of the asked TextureFormat. Both libraries report errors by
// jumping back: every setjmp sits in a frame that holds no object with a
// destructor. Any error marks the decoder failed; a failed decoder reports a
// size of 0 and keeps the library's message.
#include <cstddef>
#include <cstdint>

// The largest width or height decoded: a larger header fails before any
// pixel storage is made.
constexpr uint32_t kMaxDecodedImageSize = 16384;

// The loaders' byte source: a block of memory read front to back.
struct ImageMemorySource
{
    const uint8_t* data = nullptr;
    size_t remaining = 0;
};
// Copies min(count, remaining) bytes and advances; the bytes copied.
size_t ReadImageMemorySource(void* source, uint8_t* destination, size_t count);

class ImageDecoder
{
public:
    using ReadFunction = size_t (*)(void* source, uint8_t* destination, size_t count);

    virtual ~ImageDecoder() = default;
    ImageDecoder(const ImageDecoder&) = delete;
    ImageDecoder& operator=(const ImageDecoder&) = delete;

    // Keeps the source and reads the header.
    bool Open(void* source, ReadFunction read);
    virtual bool ReadImageInfo() = 0;
    // Rows of rowBytes each; with flip the first decoded row goes last.
    virtual bool DecodePixels(uint8_t* destination, size_t rowBytes, bool flipVertically, int32_t textureFormat) = 0;

    bool HasFailed() const { return m_Failed; }
    uint32_t GetWidth() const { return m_Failed ? 0 : m_Width; }
    uint32_t GetHeight() const { return m_Failed ? 0 : m_Height; }
    // The library's message of the failure, or ours; empty before one.
    const char* GetMessage() const { return m_Message; }

    // For the libraries' callbacks: the next bytes of the source, and the
    // failure (the first message stays).
    size_t ReadBytes(uint8_t* destination, size_t count) { return m_Read ? m_Read(m_Source, destination, count) : 0; }
    void SetFailed(const char* message);

protected:
    ImageDecoder() = default;

    bool m_Failed = false;
    uint32_t m_Width = 0;
    uint32_t m_Height = 0;
    void* m_Source = nullptr;
    ReadFunction m_Read = nullptr;
    char m_Message[200] = {};
};

// libpng 1.6 (the header's version). Formats: BGRA32, ARGB32, RGBA32; 16-bit
// samples are stripped to 8, sub-byte samples, palettes and grey expanded to
// RGB, a tRNS chunk turned into alpha, interlaced files read pass by pass.
class PngDecoder : public ImageDecoder
{
public:
    PngDecoder() = default;
    ~PngDecoder() override;
    bool ReadImageInfo() override;
    bool DecodePixels(uint8_t* destination, size_t rowBytes, bool flipVertically, int32_t textureFormat) override;

    // Clear: CRC errors in chunks are ignored.
    bool m_StrictCRC = false;

private:
    // Releases the library's records; a failed decode ends here.
    void Destroy();
    bool Fail();

    void* m_Png = nullptr;
    void* m_Info = nullptr;
    uint8_t** m_Rows = nullptr;
};

// libjpeg-turbo through its 6.2 interface. Formats: RGB24, RGBA32, ARGB32,
// BGR24, BGRA32. Data that ends early is read on with an end-of-image marker
// appended, as a cut transfer would leave it.
class JpegDecoder : public ImageDecoder
{
public:
    JpegDecoder();
    ~JpegDecoder() override;
    bool ReadImageInfo() override;
    bool DecodePixels(uint8_t* destination, size_t rowBytes, bool flipVertically, int32_t textureFormat) override;

    // The library's records (jpeg_decompress_struct, the error manager with
    // its jump buffer, the source manager and its buffer), kept apart so
    // that this header stays free of the library's.
    struct State;

private:
    void Destroy();
    bool Fail();

    State* m_State = nullptr;
};
