#pragma once
// Cameras rendering on the null device: player, quality and graphics
// settings in their slots, the temporary-texture pool, a pass context of the
// test's own, and the camera events fired, in order.
#include <sstream>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Shaders/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/GfxDevice/null/NullDeviceFormatCaps.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "tests/Runtime/Camera/CameraTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

class CameraRenderTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        InitGameManagerTypes();
        ResetGlobalKeywordMap();
        SetManagerAtIndex(kManagerScriptMapper, NewRegisteredObject<ScriptMapper>());
        m_Player = NewRegisteredObject<PlayerSettings>();
        m_Player->Reset();
        SetManagerAtIndex(kManagerPlayerSettings, m_Player);
        m_Quality = NewRegisteredObject<QualitySettings>();
        SetManagerAtIndex(kManagerQualitySettings, m_Quality);
        m_Graphics = NewRegisteredObject<GraphicsSettings>();
        SetManagerAtIndex(kManagerGraphicsSettings, m_Graphics);
        // The scene's settings hold the skybox material.
        m_RenderSettings = NewRegisteredObject<RenderSettings>();
        m_RenderSettings->Reset();
        SetManagerAtIndex(kManagerRenderSettings, m_RenderSettings);
        FillNullDeviceFormatCaps(GetGraphicsCaps());
        RenderBufferManager::InitializeClass();
        Events().clear();
        SetCameraEventListener([](const Camera&, int32_t event) { Events().push_back(event); });
    }
    void TearDown() override
    {
        SetCameraEventListener(nullptr);
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        RenderBufferManager::CleanupClass();
        for (int32_t slot : {kManagerPlayerSettings, kManagerQualitySettings, kManagerGraphicsSettings, kManagerScriptMapper, kManagerRenderSettings})
            SetManagerAtIndex(slot, nullptr);
        CameraTest::TearDown();
        ResetGameManagerTableForTests();
        ResetGlobalKeywordMap();
    }

    GfxDeviceNull& device() { return m_Device.Device(); }
    QualityLevel& Quality() { return m_Quality->GetCurrentForChange(); }
    TierGraphicsSettings& Tier() { return m_Graphics->GetTierSettings(GetGraphicsCaps().activeTier); }
    // The device's log lines of the kinds asked for, in order.
    std::vector<std::string> Lines(std::initializer_list<GfxDeviceOp> ops) { return LinesOf(device(), ops); }
    static std::vector<std::string> LinesOf(const GfxDeviceNull& device, std::initializer_list<GfxDeviceOp> ops)
    {
        std::vector<std::string> lines;
        for (const GfxDeviceCall& call : device.GetLoggedCalls())
        {
            for (GfxDeviceOp op : ops)
            {
                if (call.op == op)
                    lines.emplace_back(call.line.c_str());
            }
        }
        return lines;
    }
    // "first vertex/vertex count" of every logged DrawBuffers range, in order.
    std::vector<std::string> DrawnVertexRanges()
    {
        std::vector<std::string> draws;
        for (const std::string& line : Lines({GfxDeviceOp::kDrawBuffers}))
        {
            const std::vector<std::string> range = DrawBuffersRangeWords(line);
            draws.push_back(range[4] + "/" + range[5]);
        }
        return draws;
    }
    // The first range of a logged DrawBuffers line: topology, first index
    // byte, index count, base vertex, first vertex, vertex count, instance
    // count, base instance.
    static std::vector<std::string> DrawBuffersRangeWords(const std::string& line)
    {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        // name, index buffer, index size, stream count, (buffer, stride) per stream, range count, range.
        const size_t range = 4 + 2 * std::stoul(w[3]) + 1;
        return std::vector<std::string>(w.begin() + std::ptrdiff_t(range), w.end());
    }
    // A created 64 x 32 render texture for cameras to draw into.
    static RenderTexture* MakeTarget(int32_t colorFormat, int32_t samples = 1)
    {
        RenderTexture* texture = NewRegisteredObject<RenderTexture>();
        RenderTextureDesc desc;
        desc.width = 64;
        desc.height = 32;
        desc.colorFormat = colorFormat;
        desc.antiAliasing = samples;
        texture->SetRenderTextureDesc(desc);
        texture->AwakeFromLoad(4);
        texture->Create();
        return texture;
    }
    static std::vector<int32_t>& Events()
    {
        static std::vector<int32_t> events;
        return events;
    }

    ScopedNullGfxDevice m_Device;
    PlayerSettings* m_Player = nullptr;
    RenderSettings* m_RenderSettings = nullptr;
    QualitySettings* m_Quality = nullptr;
    GraphicsSettings* m_Graphics = nullptr;
    ShaderPassContext m_Context;
};
