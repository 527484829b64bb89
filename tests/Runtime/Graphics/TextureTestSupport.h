#pragma once
// The texture tests' device: a null device that keeps, in order, the texture
// operations it is given (uploads with their bytes, deletions, sampler
// states, names, native textures, CPU fences), installed as the current and
// the real device with the null device's caps for the fixture's lifetime.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/Graphics/TextureSamplerParams.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "tests/Support/ObjectModelTestSupport.h"

class TextureRecordingDevice : public GfxDeviceNull
{
public:
    struct Call
    {
        Call(const char* kind, TextureID id) : op(kind), texture(id) {}
        std::string op;
        TextureID texture = 0;
        GfxTextureSamplerParams sampler;
        std::vector<uint8_t> bytes;
        int32_t width = 0, height = 0, format = 0, mipCount = 0;
    };

    void UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t size, int32_t width, int32_t height,
                         GraphicsFormat format, int32_t mipCount, uint32_t flags) override
    {
        Call call("upload", texture);
        call.bytes.assign(data, data + size);
        call.width = width;
        call.height = height;
        call.format = format;
        call.mipCount = mipCount;
        calls.push_back(call);
        GfxDeviceNull::UploadTexture2D(texture, dimension, data, size, width, height, format, mipCount, flags);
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
        m_Device = new TextureRecordingDevice();
        SetRealGfxDevice(m_Device);
        SetGfxDevice(m_Device);
    }
    void TearDown() override
    {
        ObjectModelTest::TearDown();
        SetGfxDevice(nullptr);
        SetRealGfxDevice(nullptr);
        delete m_Device;
        GetGraphicsCaps() = m_PreviousCaps;
    }
    TextureRecordingDevice& device() { return *m_Device; }

    TextureRecordingDevice* m_Device = nullptr;
    GraphicsCaps m_PreviousCaps;
};
