/*
 * Copies the pixels of a media image into a new GL texture and lets a caller sample the latest
 * video frame through one struct. Colour and half-float images share one upload helper, which
 * returns a heap record with the GL name and size; that record is the opaque pointer the other
 * functions take. For the BGRA32 texture the record is also the context of two callbacks on a
 * pixel buffer, so it must detach itself from the buffer before it is freed. The sampling
 * functions own one cache, one texture and one image reference, and replace the last two with each
 * new frame.
 */
#include "Classes/CVTextureCache.h"
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <vector>
#include "Classes/QuarnAppController.h"
#include "Platform/Media/MediaPixelBuffer.h"
#include "Platform/Shell/ShellAssert.h"
#include "Runtime/GfxDevice/EngineServices.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// The code a failed creation prints (there is no platform code to pass on).
constexpr int kErrorNoContext = -6660;
constexpr int kErrorUpload = -6661;

// The uploads test a pointer to this only for null and work in whatever context is current.
// Textures are not listed here, so each has to be released on its own.
struct TextureCache
{
    EGLContext context;
};

// Lives on the heap behind the opaque texture pointer. Its address may also be the context of a
// pixel buffer's backing, so it must stay in place until ReleaseCVTextureCacheTexture clears that
// backing.
struct CacheTexture
{
    GLuint name = 0;
    int32_t width = 0;
    int32_t height = 0;
    // The pixel buffer the texture was made over (a reference), or null.
    MediaPixelBuffer* pixelBuffer = nullptr;
};

bool IsMetal()
{
    return EngineGetSelectedRenderingAPI() == apiMetal;
}

// BGRA rows and RGBA rows hold the same pixels with red and blue swapped;
// alpha and every other layout are copied as they are.
void CopyRows(const uint8_t* source, size_t sourceStride, uint8_t* target, size_t targetStride, uint64_t width, uint64_t height,
              size_t bytesPerPixel, bool swapRedAndBlue)
{
    for (uint64_t y = 0; y < height; ++y)
    {
        const uint8_t* from = source + y * sourceStride;
        uint8_t* to = target + y * targetStride;
        // x counts bytes, not pixels. With the swap, channels 0, 1, 2, 3 read from 2, 1, 0, 3, so
        // the bytes 10, 20, 30, 255 become 30, 20, 10, 255; the same call therefore converts in
        // both directions. The strides may be longer than the pixels, and the padding at a row's
        // end is not copied.
        for (uint64_t x = 0; x < width * bytesPerPixel; x += bytesPerPixel)
            for (size_t c = 0; c < bytesPerPixel; ++c)
                to[x + c] = from[x + (swapRedAndBlue && c != 3 ? 2 - c : c)];
    }
}

// Uploads the rows (bytes per pixel each) into a new texture; the texture
// bound before stays bound.
void* UploadTexture(void* cache, const MediaPixelBuffer* image, uint64_t width, uint64_t height, size_t bytesPerPixel, GLint internalFormat,
                    GLenum format, GLenum type, bool swapRedAndBlue)
{
    // The size may be smaller than the image, which takes its top-left part, but not larger, or
    // CopyRows would read past the image's rows. Zero sizes fail here, before any GL call.
    if (!cache || !image || width == 0 || height == 0 || width > image->GetWidth() || height > image->GetHeight())
    {
        ConsolePrintf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", kErrorUpload);
        return nullptr;
    }
    // The image's rows may carry padding, so they are packed into a tight copy first: a row of 3
    // BGRA pixels takes exactly 12 bytes here.
    std::vector<uint8_t> rows(static_cast<size_t>(width * height) * bytesPerPixel);
    CopyRows(image->GetBaseAddress(), image->GetBytesPerRow(), rows.data(), width * bytesPerPixel, width, height, bytesPerPixel, swapRedAndBlue);
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    CacheTexture* texture = new CacheTexture();
    texture->width = static_cast<int32_t>(width);
    texture->height = static_cast<int32_t>(height);
    glGenTextures(1, &texture->name);
    glBindTexture(GL_TEXTURE_2D, texture->name);
    // The packed rows need an alignment of 1. Three half-float pixels take 6 bytes, and with an
    // alignment of 4 GL would step 8 bytes from row to row and skew the image.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0, format, type, rows.data());
    const GLenum error = glGetError();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    if (error != GL_NO_ERROR)
    {
        ConsolePrintf("Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n", static_cast<int>(error));
        // The record has no pixel buffer yet, so this deletes only the GL name and the record; the
        // image stays the caller's.
        ReleaseCVTextureCacheTexture(texture);
        return nullptr;
    }
    return texture;
}

// The pixel buffer behind a texture reads what was rendered into the
// texture: its rows are filled from the texture's level when it is locked.
void ReadTextureIntoPixelBuffer(void* context, MediaPixelBuffer& buffer)
{
    // The context is the CacheTexture that CreateBGRA32TextureFromCVTextureCache stored in the
    // backing. Without a current context no GL call can work, and the buffer keeps the rows it
    // has.
    const CacheTexture& texture = *static_cast<const CacheTexture*>(context);
    if (eglGetCurrentContext() == EGL_NO_CONTEXT || texture.name == 0)
        return;
    // OpenGL ES 2 has one framebuffer binding for drawing and reading.
    const bool es2 = EngineGetSelectedRenderingAPI() == apiOpenGLES2;
    // On ES 3 only the read binding is changed, so the framebuffer being drawn to stays bound
    // throughout.
    const GLenum target = es2 ? GL_FRAMEBUFFER : GL_READ_FRAMEBUFFER;
    GLint previous = 0, previousAlignment = 4;
    glGetIntegerv(es2 ? GL_FRAMEBUFFER_BINDING : GL_READ_FRAMEBUFFER_BINDING, &previous);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(target, framebuffer);
    // ES has no call that reads a texture's level back directly, so the texture is attached to a
    // temporary framebuffer and read through that.
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.name, 0);
    if (glCheckFramebufferStatus(target) == GL_FRAMEBUFFER_COMPLETE)
    {
        std::vector<uint8_t> rgba(size_t(texture.width) * size_t(texture.height) * 4);
        // With an alignment of 8, a row of 3 RGBA pixels would be padded from 12 to 16 bytes and
        // overrun the packed vector.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, texture.width, texture.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // Row 0 read back is the row that was uploaded first, so no vertical flip is needed, only
        // the change from RGBA to BGRA.
        CopyRows(rgba.data(), size_t(texture.width) * 4, buffer.GetBaseAddress(), buffer.GetBytesPerRow(), uint64_t(texture.width),
                 uint64_t(texture.height), 4, true);
    }
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    // The former binding comes back before the temporary framebuffer is deleted. The texture
    // itself outlives the framebuffer it was attached to.
    glBindFramebuffer(target, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &framebuffer);
}

// What was written into the rows goes into the texture when they are unlocked.
void WritePixelBufferIntoTexture(void* context, const MediaPixelBuffer& buffer)
{
    // The reverse of ReadTextureIntoPixelBuffer, with the same context and the same early return.
    const CacheTexture& texture = *static_cast<const CacheTexture*>(context);
    if (eglGetCurrentContext() == EGL_NO_CONTEXT || texture.name == 0)
        return;
    std::vector<uint8_t> rgba(size_t(texture.width) * size_t(texture.height) * 4);
    CopyRows(buffer.GetBaseAddress(), buffer.GetBytesPerRow(), rgba.data(), size_t(texture.width) * 4, uint64_t(texture.width),
             uint64_t(texture.height), 4, true);
    GLint previous = 0, previousAlignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
    glBindTexture(GL_TEXTURE_2D, texture.name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Replaces the texels in place, so the GL name, the size and the sampling parameters that
    // users of the texture rely on stay as they are.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width, texture.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
}
} // namespace

void* CreateCVTextureCache()
{
    const EGLContext context = eglGetCurrentContext();
    if (IsMetal() || context == EGL_NO_CONTEXT)
    {
        ConsolePrintf("Error at CVOpenGLESTextureCacheCreate: %d", kErrorNoContext);
        return nullptr;
    }
    return new TextureCache{context};
}

// Null is fine. Textures made with the cache are not touched and can still be released afterwards.
void ReleaseCVTextureCache(void* cache)
{
    delete static_cast<TextureCache*>(cache);
}

void FlushCVTextureCache(void*)
{
    // Each texture is deleted when it is released: nothing waits here.
}

void* CreateTextureFromCVTextureCache(void* cache, MediaPixelBuffer* image, uint64_t width, uint64_t height)
{
    return UploadTexture(cache, image, width, height, 4, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, true);
}

void* CreateHalfFloatTextureFromCVTextureCache(void* cache, MediaPixelBuffer* image, uint64_t width, uint64_t height)
{
    // ES 2 wants the internal format to equal the format, hence the unsized extension names; ES 3
    // takes a sized internal format. Either way a pixel is 2 bytes with one channel, so there is
    // nothing to swap.
    if (EngineGetSelectedRenderingAPI() == apiOpenGLES2)
        return UploadTexture(cache, image, width, height, 2, GL_RED_EXT, GL_RED_EXT, GL_HALF_FLOAT_OES, false);
    return UploadTexture(cache, image, width, height, 2, GL_R16F, GL_RED, GL_HALF_FLOAT, false);
}

void ReleaseCVTextureCacheTexture(void* texture)
{
    CacheTexture* cacheTexture = static_cast<CacheTexture*>(texture);
    if (!cacheTexture)
        return;
    // Only BGRA32 textures hold a buffer. Its backing is cleared first because a caller may keep
    // the buffer longer than the texture, and a later lock would otherwise call back with a freed
    // record.
    if (cacheTexture->pixelBuffer)
    {
        cacheTexture->pixelBuffer->SetBacking(MediaPixelBufferBacking());
        MediaRelease(cacheTexture->pixelBuffer);
    }
    if (cacheTexture->name)
        glDeleteTextures(1, &cacheTexture->name);
    delete cacheTexture;
}

uint32_t GetGLTextureFromCVTextureCache(void* texture)
{
    if (IsMetal())
        ShellHandleAssertionFailure("QuarnSelectedRenderingAPI() != apiMetal", __FILE__, __LINE__);
    return texture ? static_cast<CacheTexture*>(texture)->name : 0;
}

intptr_t GetTextureFromCVTextureCache(void* texture)
{
    // Metal is ruled out here, so the assertion in GetGLTextureFromCVTextureCache is not reached
    // from this path.
    if (!texture || IsMetal())
        return 0;
    return static_cast<intptr_t>(GetGLTextureFromCVTextureCache(texture));
}

MediaPixelBuffer* CreatePixelBufferForTexture(uint64_t width, uint64_t height)
{
    // The check comes before the narrowing casts: a width of 4294967296 would otherwise turn into
    // 0.
    if (width > UINT32_MAX || height > UINT32_MAX)
        return nullptr;
    return MediaPixelBuffer::Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), kMediaPixelFormat32BGRA);
}

void* CreateBGRA32TextureFromCVTextureCache(void* cache, uint64_t width, uint64_t height, MediaPixelBuffer** pixelBuffer)
{
    MediaPixelBuffer* buffer = CreatePixelBufferForTexture(width, height);
    // The out argument is set before the texture is tried, so it holds null or a buffer the caller
    // must release, whatever this function returns.
    if (pixelBuffer)
        *pixelBuffer = buffer;
    if (!buffer)
        return nullptr;
    CacheTexture* texture = static_cast<CacheTexture*>(CreateTextureFromCVTextureCache(cache, buffer, width, height));
    if (texture)
    {
        // This reference is the texture's own, next to the one from creation. With an out argument
        // the two belong to the texture and the caller; without one, the creation reference is
        // dropped below, which also frees the buffer when no texture was made.
        texture->pixelBuffer = MediaRetain(buffer);
        MediaPixelBufferBacking backing;
        backing.read = &ReadTextureIntoPixelBuffer;
        backing.write = &WritePixelBufferIntoTexture;
        backing.context = texture;
        buffer->SetBacking(backing);
    }
    // Without an out argument nobody else holds the buffer: the texture's reference keeps it.
    if (!pixelBuffer)
        buffer->Release();
    return texture;
}

// Overwrites the struct without releasing anything, so it must not hold a cache, texture or image
// at this point.
void CMVideoSampling_Initialize(CMVideoSampling* sampling)
{
    *sampling = CMVideoSampling();
    sampling->cvTextureCache = CreateCVTextureCache();
}

// Each pointer is cleared after its release, so a second call finds only nulls and does nothing.
void CMVideoSampling_Uninitialize(CMVideoSampling* sampling)
{
    if (sampling->cvImageBuffer)
        sampling->cvImageBuffer->Release();
    sampling->cvImageBuffer = nullptr;
    ReleaseCVTextureCacheTexture(sampling->cvTextureCacheTexture);
    sampling->cvTextureCacheTexture = nullptr;
    ReleaseCVTextureCache(sampling->cvTextureCache);
    sampling->cvTextureCache = nullptr;
}

// Replaces the image and texture of the frame before, so a handle returned earlier is no longer
// valid after this call. Both size pointers must be non-null. A null image clears the state, gives
// 0 by 0 and returns 0.
intptr_t CMVideoSampling_ImageBuffer(CMVideoSampling* sampling, MediaPixelBuffer* image, uint64_t* width, uint64_t* height)
{
    // Retained before the old image is released: when the same image comes twice, releasing first
    // could destroy it.
    if (image)
        image->Retain();
    if (sampling->cvImageBuffer)
        sampling->cvImageBuffer->Release();
    sampling->cvImageBuffer = image;
    *width = image ? image->GetWidth() : 0;
    *height = image ? image->GetHeight() : 0;
    if (sampling->cvTextureCacheTexture)
    {
        ReleaseCVTextureCacheTexture(sampling->cvTextureCacheTexture);
        FlushCVTextureCache(sampling->cvTextureCache);
        sampling->cvTextureCacheTexture = nullptr;
    }
    const uint32_t format = image ? image->GetPixelFormatType() : 0;
    if (format == kMediaPixelFormatDepthFloat16)
        sampling->cvTextureCacheTexture = CreateHalfFloatTextureFromCVTextureCache(sampling->cvTextureCache, image, *width, *height);
    else if (format == kMediaPixelFormat32BGRA)
        sampling->cvTextureCacheTexture = CreateTextureFromCVTextureCache(sampling->cvTextureCache, image, *width, *height);
    else
    {
        // Spells the format as its four bytes, highest first: 0x41424344 prints as 'ABCD'. A null
        // image has format 0, so the text ends at its first byte and prints as ''.
        const char code[5] = {static_cast<char>(format >> 24), static_cast<char>(format >> 16), static_cast<char>(format >> 8), static_cast<char>(format), 0};
        ConsolePrintf("CMVideoSampling_SampleBuffer: unexpected pixel format '%s'\n", code);
    }
    const intptr_t handle = GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
    if (handle && !IsMetal())
    {
        GLint previous = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(handle));
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // The texture has only level 0. GL's default minifying filter expects mipmaps, and with it
        // the texture would count as incomplete and sample as black. On ES 2, sizes that are not
        // powers of two also need the clamped wrap modes below.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }
    return handle;
}

// A missing sample is handled as a missing image, which drops the previous frame.
intptr_t CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, MediaSampleBuffer* sample, uint64_t* width, uint64_t* height)
{
    return CMVideoSampling_ImageBuffer(sampling, sample ? sample->GetImageBuffer() : nullptr, width, height);
}

intptr_t CMVideoSampling_LastSampledTexture(const CMVideoSampling* sampling)
{
    return GetTextureFromCVTextureCache(sampling->cvTextureCacheTexture);
}
