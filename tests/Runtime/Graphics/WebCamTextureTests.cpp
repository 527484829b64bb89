// The camera texture's pixel read: its two refusals, which leave the buffer
// as it was, and the frame converted into a buffer of exactly its size.
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Graphics/WebCamTexture.h"
#include "tests/Support/LogCapture.h"

namespace WebCamTextureTests
{
// A camera that plays a 3 × 2 RGBA32 frame.
class PlayingWebCam final : public WebCamTexture
{
public:
    bool IsPlaying() const override { return playing; }
    int32_t GetDataWidth() const override { return 3; }
    int32_t GetDataHeight() const override { return 2; }
    const uint8_t* GetImageData() const override { return frame.data(); }

    // Starts true, so a fresh camera plays; the table test overwrites it for each case before
    // reading.
    bool playing = true;
    // Each byte is 10 times the channel number from 1, plus the pixel index: pixel 4 holds 14, 24,
    // 34, 44. A swapped channel or a shifted pixel therefore shows up as a wrong value.
    std::vector<uint8_t> frame = {10, 20, 30, 40, 11, 21, 31, 41, 12, 22, 32, 42,
                                  13, 23, 33, 43, 14, 24, 34, 44, 15, 25, 35, 45};
};

TEST(WebCamTexture, RefusesAStoppedCameraAndAShortBufferAndBlitsIntoAnExactOne)
{
    struct Case
    {
        bool playing;
        int32_t format;
        size_t bufferBytes;
        const char* error; // null: succeeds
    };
    // Six pixels need 24 bytes as RGBA32 and 18 as RGB24, so 23 and 17 are one byte short. The
    // stopped camera gets a full 24 bytes, so its refusal can't come from the size.
    const Case cases[] = {
        {false, kTexFormatRGBA32, 24, "Cannot get pixels when webcam is not running"},
        {true, kTexFormatRGBA32, 23, "Buffer is too small to get image data"},
        {true, kTexFormatRGB24, 17, "Buffer is too small to get image data"},
        {true, kTexFormatRGBA32, 24, nullptr},
        {true, kTexFormatRGB24, 18, nullptr},
    };
    for (const Case& c : cases)
    {
        PlayingWebCam webcam;
        webcam.playing = c.playing;
        // 0xAB is 171, above every frame byte (the largest is 45), so a stray write can't pass for
        // the fill.
        std::vector<uint8_t> buffer(c.bufferBytes, 0xAB);
        ScopedLogCapture capture;
        EXPECT_EQ(webcam.GetPixelsToBuffer(c.format, buffer.data(), buffer.size()), c.error == nullptr) << c.bufferBytes;
        if (c.error != nullptr)
        {
            ASSERT_EQ(capture.Count(), 1u);
            EXPECT_EQ(capture.Entry(0).message, c.error);
            EXPECT_EQ(buffer, std::vector<uint8_t>(c.bufferBytes, 0xAB));
            continue;
        }
        EXPECT_EQ(capture.Count(), 0u);
        // 24 / 6 gives 4 bytes per pixel and 18 / 6 gives 3.
        const size_t bytesPerPixel = c.bufferBytes / 6;
        // The frame always steps by 4 bytes while the buffer steps by 3 or 4. For RGB24, pixel 1
        // starts at buffer[3] and is compared with frame[4], which is 11; the alpha bytes are
        // skipped.
        for (size_t pixel = 0; pixel < 6; ++pixel)
            for (size_t channel = 0; channel < bytesPerPixel; ++channel)
                EXPECT_EQ(buffer[pixel * bytesPerPixel + channel], webcam.frame[pixel * 4 + channel]);
    }
}

TEST(WebCamTexture, ThePlayersCameraNeverPlays)
{
    const WebCamTexture webcam;
    std::vector<uint8_t> buffer(16, 0xAB);
    ScopedLogCapture capture;
    EXPECT_FALSE(webcam.GetPixelsToBuffer(kTexFormatRGBA32, buffer.data(), buffer.size()));
    EXPECT_EQ(capture.Count(), 1u);
    // The base class reports no image bytes, so a 16-byte buffer is not too short for it.
    EXPECT_EQ(webcam.GetImageDataSize(), 0u);
}
} // namespace WebCamTextureTests
