// A display list of 200 state changes and draws through a client with a render
// thread, on the main thread. Goal, against its baseline in the same run:
//   BM_DisplayListReplay time <= BM_DisplayListRecordAgain time / 3 (recording the
//   same operations again, which also runs them once).
// The render thread's work is waited for outside the timed part in both.
#include <benchmark/benchmark.h>
#include <optional>
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

namespace
{
// Calls between two waits for the render thread.
constexpr int kDisplayListBenchBatch = 32;

class DisplayListBenchClient
{
public:
    DisplayListBenchClient()
    {
        // The device's call log would make the render thread the measure.
        m_Real.SetLogging(false);
        m_Real.AcquireContext();
        client.emplace(kGfxThreadingModeThreaded, &m_Real);
        client->DisownRealDevice();
        client->Start();
    }
    ~DisplayListBenchClient()
    {
        client.reset();
        m_Real.ReleaseContext();
    }
    DisplayListBenchClient(const DisplayListBenchClient&) = delete;
    DisplayListBenchClient& operator=(const DisplayListBenchClient&) = delete;

    std::optional<GfxDeviceClient> client;

private:
    GfxDeviceNull m_Real;
};

// 100 state changes and 100 draws.
void RecordDisplayListBenchOperations(GfxDeviceClient& client)
{
    Matrix4x4f matrix;
    for (int i = 0; i < 50; ++i)
    {
        matrix.SetTranslate(Vector3f(float(i), 1, 2));
        client.SetWorldMatrix(matrix);
        client.DrawNullGeometry(kPrimitiveTriangles, 3 * (i + 1), 1);
        client.SetViewport(RectInt(i, 0, 320, 200));
        client.DrawNullGeometry(kPrimitiveTriangleStrip, 4, 2);
    }
}

ThreadedDisplayList* RecordDisplayListForBench(GfxDeviceClient& client)
{
    client.BeginThreadedRecording();
    RecordDisplayListBenchOperations(client);
    ThreadedDisplayList* list = nullptr;
    client.EndThreadedRecording(&list);
    return list;
}

void BM_DisplayListRecordAgain(benchmark::State& state)
{
    DisplayListBenchClient run;
    for (auto _ : state)
    {
        for (int i = 0; i < kDisplayListBenchBatch; ++i)
        {
            ThreadedDisplayList* list = RecordDisplayListForBench(*run.client);
            if (list)
                list->Release();
        }
        state.PauseTiming();
        run.client->FinishRendering();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDisplayListBenchBatch);
}

void BM_DisplayListReplay(benchmark::State& state)
{
    DisplayListBenchClient run;
    ThreadedDisplayList* list = RecordDisplayListForBench(*run.client);
    if (!list)
    {
        state.SkipWithError("no list was recorded");
        return;
    }
    for (auto _ : state)
    {
        for (int i = 0; i < kDisplayListBenchBatch; ++i)
            list->Call(nullptr);
        state.PauseTiming();
        run.client->FinishRendering();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDisplayListBenchBatch);
    run.client->FinishRendering();
    list->Release();
}
} // namespace

BENCHMARK(BM_DisplayListRecordAgain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DisplayListReplay)->Unit(benchmark::kMicrosecond);
