#pragma once
// A camera's live picture as a texture: whether it plays, the size and
// format of its frames and the current frame's pixels. This player has no
// camera, so the texture never plays and holds no frame; a camera back end
// overrides the queries.
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/TextureFormat.h"

class WebCamTexture
{
public:
    virtual ~WebCamTexture() = default;

    virtual bool IsPlaying() const { return false; }
    virtual int32_t GetDataWidth() const { return 0; }
    virtual int32_t GetDataHeight() const { return 0; }
    virtual int32_t GetDataFormat() const { return kTexFormatRGBA32; }
    // The current frame, rows tightly packed; null without one.
    virtual const uint8_t* GetImageData() const { return nullptr; }

    // The current frame converted into the buffer at the frame's size: fails
    // with an error, the buffer untouched, when the camera is not playing or
    // the buffer holds fewer than height × row bytes of the format.
    bool GetPixelsToBuffer(int32_t destinationFormat, uint8_t* buffer, size_t bufferBytes) const;
    // The current frame's bytes (0 without a frame).
    uint64_t GetImageDataSize() const;
};
