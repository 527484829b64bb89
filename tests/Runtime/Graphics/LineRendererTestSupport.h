#pragma once
// The world of line and trail tests: the renderer world with a clock and the
// null graphics device, line-type renderers on new game objects, a view's
// geometry preparation through the per-type callbacks and the bytes the
// geometry jobs wrote.
#include <cstring>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/Graphics/LineGeometryJobs.h"
#include "Runtime/Graphics/RendererCallbackContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "tests/Runtime/Graphics/RendererTestSupport.h"
#include "tests/Support/GfxDeviceTestFixture.h"

class LineWorldTest : public RendererWorldTest
{
protected:
    void SetUp() override
    {
        RendererWorldTest::SetUp();
        GetGeometryJobTasks().EndFrame(m_Device.Device());
        m_Time = NewRegisteredObject<TimeManager>();
        SetManagerAtIndex(kManagerTimeManager, m_Time);
    }
    void TearDown() override
    {
        // Every job of the test finishes and the frame's buffers go back.
        GetGeometryJobTasks().EndFrame(m_Device.Device());
        SetManagerAtIndex(kManagerTimeManager, nullptr);
        RendererWorldTest::TearDown();
    }

    GfxDeviceNull& device() { return m_Device.Device(); }

    template <class T>
    T* MakeLineType(const char* name = "Line")
    {
        Transform* transform = Make(name);
        T* renderer = NewRegisteredObject<T>();
        transform->GetGameObject().AddComponentInternal(renderer);
        renderer->Reset();
        return renderer;
    }

    // One view's preparation of the kind's renderers through its per-type callbacks.
    static void PrepareView(RendererKind kind, std::vector<BaseRenderer*> renderers, const RendererCallbackContext& context = {})
    {
        GlobalCallbacks::Get().prepareRenderNodes[kind].Invoke(renderers.data(), static_cast<int32_t>(renderers.size()), context);
    }

    // The vertices a record's job wrote, once its fence is complete.
    std::vector<uint8_t> WrittenBytes(const LineDrawRecord& record)
    {
        GetGeometryJobTasks().CompleteFence(device(), static_cast<GeometryJobFence>(record.geometryFence));
        const uint32_t stride = record.lighting ? 52 : 24;
        const uint8_t* bytes = device().GetBufferBytes(record.buffer.buffer);
        if (!bytes)
            return {};
        return std::vector<uint8_t>(bytes + record.byteOffset, bytes + record.byteOffset + record.vertexCount * stride);
    }
    static Vector3f VertexPosition(const std::vector<uint8_t>& bytes, uint32_t stride, uint32_t vertex)
    {
        Vector3f position;
        std::memcpy(&position, bytes.data() + stride * vertex, sizeof(position));
        return position;
    }

    ScopedNullGfxDevice m_Device;
    TimeManager* m_Time = nullptr;
};
