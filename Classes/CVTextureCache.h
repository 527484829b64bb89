#pragma once
// Decoded video frames as textures of the current graphics API. The texture
// "cache" here uploads each frame's pixels into a GL texture of its own (no
// shared pixel-buffer memory exists on Mesa, so frames are copied). A texture
// made over a new pixel buffer (the BGRA32 one) stands behind that buffer:
// locking the buffer reads what was rendered into the texture, unlocking it
// after a write uploads the rows. Metal is not built: under it there is no
// cache. A cache, its textures and the locks of their pixel buffers belong
// to the thread that renders with the current context.
#include <cstdint>

class MediaPixelBuffer;
class MediaSampleBuffer;

// Null without a current OpenGL ES context (or under Metal).
void* CreateCVTextureCache();
void ReleaseCVTextureCache(void* cache);
void FlushCVTextureCache(void* cache);
// 32-bit BGRA colour, or null (a frame of another format, no cache).
void* CreateTextureFromCVTextureCache(void* cache, MediaPixelBuffer* image, uint64_t width, uint64_t height);
// One channel of 16-bit float, or null.
void* CreateHalfFloatTextureFromCVTextureCache(void* cache, MediaPixelBuffer* image, uint64_t width, uint64_t height);
void ReleaseCVTextureCacheTexture(void* texture);
uint32_t GetGLTextureFromCVTextureCache(void* texture);
// The native handle of the current API; 0 for a null texture.
intptr_t GetTextureFromCVTextureCache(void* texture);
// A new 32-bit BGRA pixel buffer of the size (the caller's reference), or
// null for a size no texture takes.
MediaPixelBuffer* CreatePixelBufferForTexture(uint64_t width, uint64_t height);
// A BGRA32 texture of the size over a new pixel buffer, which goes to the
// out argument (the caller's reference, even when the texture fails);
// null without a cache or a buffer.
void* CreateBGRA32TextureFromCVTextureCache(void* cache, uint64_t width, uint64_t height, MediaPixelBuffer** pixelBuffer);

// One cache, the texture of the last sampled image, and that image (a reference).
struct CMVideoSampling
{
    void* cvTextureCache = nullptr;
    void* cvTextureCacheTexture = nullptr;
    MediaPixelBuffer* cvImageBuffer = nullptr;
};

void CMVideoSampling_Initialize(CMVideoSampling* sampling);
void CMVideoSampling_Uninitialize(CMVideoSampling* sampling);
// The native handle of the new frame's texture (0 when none), and its size.
intptr_t CMVideoSampling_ImageBuffer(CMVideoSampling* sampling, MediaPixelBuffer* image, uint64_t* width, uint64_t* height);
intptr_t CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, MediaSampleBuffer* sample, uint64_t* width, uint64_t* height);
intptr_t CMVideoSampling_LastSampledTexture(const CMVideoSampling* sampling);
