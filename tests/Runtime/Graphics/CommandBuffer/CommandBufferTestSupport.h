#pragma once
// Command buffers executed on the null device: the camera-rendering set-up
// (settings, temporary-texture pool, a pass context of the test's own), a
// logging device, one buffer the test records into, and helpers to run it
// and read what the device was asked.
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBufferState.h"
#include "Runtime/Camera/Skybox.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Support/CommandBufferRecorder.h"
#include "tests/Support/LogCapture.h"

// The null device, keeping what the log cannot show: the marker sections
// opened and closed, whether each instance-property sheet bound "_MainTex",
// and the texture-update blocks, which it hands to the callback as a
// device that updates textures does.
class CommandRecordingDevice : public GfxDeviceNull
{
public:
    void BeginProfileEvent(const ProfilerMarker* marker) override { markers.push_back(std::string("begin ") + MarkerName(marker)); }
    void EndProfileEvent(const ProfilerMarker* marker) override { markers.push_back(std::string("end ") + MarkerName(marker)); }
    void SetInstanceProperties(const ShaderPropertySheet& sheet) override
    {
        mainTexBound.push_back(sheet.HasProperty(PropertyIDFromName("_MainTex")));
        GfxDeviceNull::SetInstanceProperties(sheet);
    }
    void IssuePluginCustomTextureUpdate(GfxTextureUpdateCallback callback, const void* params) override
    {
        uint8_t block[48];
        std::memcpy(block, params, sizeof(block));
        callback(7, block);
    }

    std::vector<std::string> markers;
    std::vector<bool> mainTexBound;

private:
    static const char* MarkerName(const ProfilerMarker* marker) { return marker ? marker->GetName() : "(null)"; }
};

class CommandBufferTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        m_Recording = new CommandRecordingDevice();
        SetRealGfxDevice(m_Recording);
        SetGfxDevice(m_Recording);
        ClearLoggedOnceMessages();
        m_Buffer = RenderingCommandBuffer::Create(kMemRenderer, "Test buffer");
        m_Record = new CommandBufferRecorder(*m_Buffer);
        device().SetLogging(true);
    }
    void TearDown() override
    {
        delete m_Record;
        m_Buffer->Release();
        ClearLoggedOnceMessages();
        CameraRenderTest::TearDown();
        // What was made on the recording device goes while it can free it.
        RenderTexture::ReleaseEveryRenderTexture();
        CleanupDynamicBuffers();
        ReleaseSkyboxBuffers();
        SetRealGfxDevice(&CameraRenderTest::device());
        SetGfxDevice(&CameraRenderTest::device());
        delete m_Recording;
    }

    CommandRecordingDevice& device() { return *m_Recording; }

    CommandBufferRecorder& Record() { return *m_Record; }
    RenderingCommandBuffer& Buffer() { return *m_Buffer; }
    // One execution on the buffer's queue, the state put back afterwards.
    void Run(RenderNodeQueue* queue = nullptr)
    {
        device().ClearLog();
        ExecuteCommandBufferWithState(*m_Buffer, m_Context, queue, false, nullptr, m_Buffer->GetQueueType(), nullptr);
    }
    // The logged lines that start with the text, in order.
    std::vector<std::string> LinesStarting(const char* prefix)
    {
        std::vector<std::string> lines;
        for (const GfxDeviceCall& call : device().GetLoggedCalls())
        {
            const std::string line = call.line.c_str();
            if (line.rfind(prefix, 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }
    static std::vector<std::string> Messages(const ScopedLogCapture& capture)
    {
        std::vector<std::string> messages;
        for (const CapturedLogEntry& entry : capture.Entries())
            messages.push_back(entry.message);
        return messages;
    }
    static int32_t Name(const char* name) { return PropertyIDFromName(name).index; }
    // A material of a new shader with that many passes, listed in the buffer.
    int32_t ListMaterial(int32_t passes, Material** out = nullptr)
    {
        Material* material = Material::CreateMaterial(CreateRuntimeShader("CommandBufferTest", passes), 0);
        if (out)
            *out = material;
        return m_Buffer->AddMaterial(material->GetInstanceID());
    }

    CommandRecordingDevice* m_Recording = nullptr;
    RenderingCommandBuffer* m_Buffer = nullptr;
    CommandBufferRecorder* m_Record = nullptr;
};
