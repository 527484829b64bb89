/*
 * Records what texture code asks of the graphics device and gives tests a fixture around that
 * recorder. Each override appends a Call to one shared list, so the list shows the order across
 * kinds; uploads, read-backs, dropped references, deletions and id releases then go on to the null
 * device, while sampler, name, native texture and fence calls end at the list. The fixture creates
 * the device, installs it and removes it after the base fixture is torn down. Tests can clear the
 * list before the step they want to look at.
 */
#pragma once
// The texture tests' device: a null device that keeps, in order, the texture
// operations it is given (uploads of every kind with their bytes, sizes and
// flags, deletions, sampler states, names, native textures, CPU fences,
// read-backs with their rectangles, dropped pixel references), installed as
// the current and the real device with the null device's caps for the
// fixture's lifetime.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/TextureSamplerParams.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/ObjectModelTestSupport.h"

// An operation is listed before it is forwarded, so anything the null device calls back into while
// handling it would come later in the list.
class TextureRecordingDevice : public GfxDeviceNull
{
public:
    // One shape serves every kind: fields that a kind doesn't use keep their zeros, and op tells
    // which ones count.
    struct Call
    {
        Call(const char* kind, TextureID id) : op(kind), texture(id) {}
        std::string op;
        // Holds the fence number for "fence" and "wait", and 0 for read-backs and dropped
        // references, which have no texture id.
        TextureID texture = 0;
        GfxTextureSamplerParams sampler;
        // A copy, so a test can compare the pixels after the caller's buffer is gone.
        std::vector<uint8_t> bytes;
        // For uploads, depth is 1 for a 2D texture, 6 for a cube, the slice count for an array and
        // the number of cubes, not faces, for a cube array.
        int32_t width = 0, height = 0, depth = 0, format = 0, mipCount = 0;
        uint32_t flags = 0;
        // Read-backs: the source rectangle and the destination.
        int32_t x = 0, y = 0, destX = 0, destY = 0;
    };
    // The returned reference points into calls and is good until the list next grows or is
    // cleared.
    Call& Upload(const char* kind, TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t depth,
                 GraphicsFormat format, int32_t mipCount, uint32_t flags)
    {
        Call call(kind, texture);
        // Null data leaves bytes empty, whatever size says.
        if (data)
            call.bytes.assign(data, data + size);
        call.width = width;
        call.height = height;
        call.depth = depth;
        call.format = format;
        call.mipCount = mipCount;
        call.flags = flags;
        calls.push_back(call);
        return calls.back();
    }

    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t width, int32_t height,
                         GraphicsFormat format, int32_t mipCount, uint32_t flags) override
    {
        Upload("upload", texture, data, size, width, height, 1, format, mipCount, flags);
        GfxDeviceNull::UploadTexture2D(texture, dimension, data, size, width, height, format, mipCount, flags);
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, GraphicsFormat format, int32_t mipCount,
                           uint32_t flags) override
    {
        Upload("cube", texture, data, size, faceSize, faceSize, 6, format, mipCount, flags);
        GfxDeviceNull::UploadTextureCube(texture, data, size, faceSize, format, mipCount, flags);
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t depth,
                         GraphicsFormat format, int32_t mipCount, uint32_t flags) override
    {
        Upload("3d", texture, data, size, width, height, depth, format, mipCount, flags);
        GfxDeviceNull::UploadTexture3D(texture, data, size, width, height, depth, format, mipCount, flags);
    }
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t slices,
                              GraphicsFormat format, int32_t mipCount, uint32_t flags) override
    {
        Upload("array", texture, data, size, width, height, slices, format, mipCount, flags);
        GfxDeviceNull::UploadTexture2DArray(texture, data, size, width, height, slices, format, mipCount, flags);
    }
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t size, int32_t faceSize, int32_t cubes, GraphicsFormat format,
                                int32_t mipCount, uint32_t flags) override
    {
        Upload("cubearray", texture, data, size, faceSize, faceSize, cubes, format, mipCount, flags);
        GfxDeviceNull::UploadTextureCubeArray(texture, data, size, faceSize, cubes, format, mipCount, flags);
    }
    // The image itself isn't kept; the entry holds just the two positions and the size.
    bool ReadPixels(ImageReference& dst, int32_t left, int32_t bottom, int32_t width, int32_t height, int32_t destX, int32_t destY) override
    {
        Call call("readpixels", 0);
        call.x = left;
        call.y = bottom;
        call.width = width;
        call.height = height;
        call.destX = destX;
        call.destY = destY;
        calls.push_back(call);
        return GfxDeviceNull::ReadPixels(dst, left, bottom, width, height, destX, destY);
    }
    void DropPixelDataReference(ThreadSharedObject* pixelData) override
    {
        calls.emplace_back("drop", 0);
        GfxDeviceNull::DropPixelDataReference(pixelData);
    }
    void DeleteTexture(TextureID texture) override
    {
        calls.emplace_back("delete", texture);
        GfxDeviceNull::DeleteTexture(texture);
    }
    void SetTextureParams(TextureID texture, const GfxTextureSamplerParams& params) override
    {
        Call call("sampler", texture);
        call.sampler = params;
        calls.push_back(call);
    }
    void SetTextureName(TextureID texture, const char* /*name*/) override { calls.emplace_back("name", texture); }
    void RegisterNativeTexture(TextureID texture, intptr_t, int32_t) override { calls.emplace_back("native", texture); }
    // Pre-increment makes the first fence 1, and clearing calls doesn't restart the numbering.
    uint32_t InsertCPUFence() override
    {
        calls.emplace_back("fence", ++m_Fence);
        return m_Fence;
    }
    void WaitOnCPUFence(uint32_t fence) override { calls.emplace_back("wait", fence); }
    void FreeTextureID(TextureID texture) override
    {
        calls.emplace_back("free", texture);
        GfxDeviceNull::FreeTextureID(texture);
    }

    // The operations, each with its texture id: "upload 12", "fence 1" …
    std::vector<std::string> Ops() const
    {
        std::vector<std::string> ops;
        for (const Call& call : calls)
            ops.push_back(call.op + " " + std::to_string(call.texture));
        return ops;
    }
    // Matches the whole kind, so "upload" counts 2D uploads and leaves out "cube", "3d" and the
    // arrays.
    int32_t Count(const char* op) const
    {
        int32_t count = 0;
        for (const Call& call : calls)
            count += call.op == op;
        return count;
    }

    std::vector<Call> calls;

private:
    uint32_t m_Fence = 0;
};

class TextureDeviceTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_PreviousCaps = GetGraphicsCaps();
        FillNullDeviceCaps();
        // MakeDevice is virtual and is called here rather than in the constructor, where an
        // override would not be reached.
        m_Device = MakeDevice();
        SetRealGfxDevice(m_Device);
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        // The base goes first, while the device is still installed, so that objects destroyed
        // there can still give back their textures and ids.
        ObjectModelTest::TearDown();
        // Both globals let go of the device before it is deleted, or they would point at freed
        // memory.
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_PreviousCaps;
    }
    TextureRecordingDevice& device() { return *m_Device; }
    // Suites with a device of their own make it here.
    virtual TextureRecordingDevice* MakeDevice() { return new TextureRecordingDevice(); }

    // Owned by the fixture: made in SetUp and deleted in TearDown.
    TextureRecordingDevice* m_Device = nullptr;
    GraphicsCaps m_PreviousCaps;
};
