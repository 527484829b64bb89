#pragma once
// Command buffers executed on the null device: the camera-rendering set-up
// (settings, temporary-texture pool, a pass context of the test's own), a
// logging device, one buffer the test records into, and helpers to run it
// and read what the device was asked.
#include <string>
#include <vector>
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBufferState.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Support/CommandBufferRecorder.h"
#include "tests/Support/LogCapture.h"

class CommandBufferTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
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
    }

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

    RenderingCommandBuffer* m_Buffer = nullptr;
    CommandBufferRecorder* m_Record = nullptr;
};
