#pragma once
// Render texture tests: the null device with caps that render every format
// the null device supports (MSAA up to the chosen sample count), a player
// settings manager for the colour space, and helpers to make textures and
// read the device's log.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

class RenderTextureTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_Settings = NewRegisteredObject<PlayerSettings>();
        m_Settings->Reset();
        SetManagerAtIndex(kManagerPlayerSettings, m_Settings);
        m_Device.Device().SetLogging(true);
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        ObjectModelTest::TearDown();
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
    }

    GfxDeviceNull& Device() { return m_Device.Device(); }
    void SetColorSpace(int32_t space) { m_Settings->m_ActiveColorSpace = space; }

    // The colour format and the depth-stencil formats render with at most this many samples.
    static void LimitSamples(int32_t colorFormat, int32_t maxSamples)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasMultiSample = true;
        for (int32_t format : {colorFormat, 90, 92, 94})
        {
            caps.formatUsages[format] |= 1u << FormatUsage::kRender;
            for (int32_t samples : {2, 4, 8})
            {
                const uint32_t bit = 1u << GetMSAAFormatUsage(samples);
                caps.formatUsages[format] = samples <= maxSamples ? caps.formatUsages[format] | bit : caps.formatUsages[format] & ~bit;
            }
        }
    }

    static RenderTexture* Make(const RenderTextureDesc& desc)
    {
        RenderTexture* texture = NewRegisteredObject<RenderTexture>();
        texture->SetRenderTextureDesc(desc);
        texture->AwakeFromLoad(4);
        return texture;
    }
    static RenderTextureDesc Desc(int32_t width, int32_t height, int32_t samples = 1, uint32_t depth = 2)
    {
        RenderTextureDesc desc;
        desc.width = width;
        desc.height = height;
        desc.antiAliasing = samples;
        desc.depthFormat = depth;
        return desc;
    }
    // The logged lines of one operation, in order, since the last clear.
    std::vector<std::string> Lines(const char* prefix)
    {
        std::vector<std::string> lines;
        for (const GfxDeviceCall& call : Device().GetLoggedCalls())
        {
            const std::string line = call.line.c_str();
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    ScopedNullGfxDevice m_Device;
    PlayerSettings* m_Settings = nullptr;
};
