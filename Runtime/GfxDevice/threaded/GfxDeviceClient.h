#pragma once
// The device client: stands in front of the real device in threading modes 1-4.
// With a render thread (modes 2-4) operations become commands in an 8 MiB ring
// that the worker runs on the real device; in mode 1 every operation runs on the
// real device on the calling thread. What the engine reads back (viewport,
// scissor, projection inversion) is mirrored here, so it is answered without
// waiting for the worker.
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/GfxThreadingMode.h"
#include "Runtime/Math/Rect.h"

class GfxDeviceWorker;
class GfxThreadableDevice;
class ThreadedStreamBuffer;
struct ColorRGBAf;
struct Matrix4x4f;

class GfxDeviceClient
{
public:
    static constexpr uint32_t kRingBytes = 8u << 20;
    static constexpr uint32_t kRecordingStartBytes = 64u << 10;
    static constexpr size_t kRenderSurfaceStructSize = 56;

    // Adopts the real device (destroyed with the client). ringBytes other than
    // kRingBytes is for tests that want the ring to wrap.
    GfxDeviceClient(GfxThreadingMode mode, GfxThreadableDevice* real, uint32_t ringBytes = kRingBytes);
    // Stops the render thread first; the destroying thread owns the device after.
    ~GfxDeviceClient();
    GfxDeviceClient(const GfxDeviceClient&) = delete;
    GfxDeviceClient& operator=(const GfxDeviceClient&) = delete;

    // Starts "QuarnGfxDeviceWorker" in modes 2-4 and hands it the device (the
    // calling thread holds the context on entry). False when the thread cannot start.
    bool Start();
    // Takes the device back from the render thread and ends it; the calling thread
    // holds the context after.
    void StopWorkerThread();

    bool IsThreaded() const { return m_Worker != nullptr && m_WorkerRunning; }
    GfxThreadableDevice& GetRealDevice() { return *m_Real; }
    // Hands the real device back to its maker: the client no longer destroys it.
    void DisownRealDevice() { m_OwnsReal = false; }
    ThreadedStreamBuffer* GetRing() { return m_Ring; }
    ThreadedStreamBuffer& GetRecordingStream() { return *m_Recording; }

    // Nested brackets: only the outermost pair moves the device between threads.
    void AcquireContext();
    void ReleaseContext();

    void Clear(uint32_t clearFlags, const ColorRGBAf* color, float depth, int32_t stencil);
    void SetInvertProjectionMatrix(bool invert);
    bool GetInvertProjectionMatrix() const { return m_InvertProjection; }
    void SetWorldMatrix(const Matrix4x4f& matrix);
    void SetViewMatrix(const Matrix4x4f& matrix);
    void SetProjectionMatrix(const Matrix4x4f& matrix);
    void SetOddNegativeScale(bool odd);
    void SetViewport(const RectInt& rect);
    RectInt GetViewport() const { return m_Viewport; }
    void SetScissorRect(const RectInt& rect);
    void DisableScissor();
    RectInt GetScissorRect() const { return m_Scissor; }
    // -1 until the first scissor call, then 1 enabled / 0 disabled.
    int32_t GetScissorState() const { return m_ScissorState; }
    size_t GetRenderSurfaceStructSize(bool /*colorSurface*/) const { return kRenderSurfaceStructSize; }
    void BeginFrame();
    void EndFrame();
    void PresentFrame();
    void FinishRendering();

private:
    // True when the operation goes to the worker as a command.
    bool Writes(int32_t id) const;
    void WriteRect(int32_t id, const RectInt& rect);
    void WriteMatrix(int32_t id, const Matrix4x4f& matrix);
    void SubmitAndWait();

    GfxThreadingMode m_Mode;
    GfxThreadableDevice* m_Real;
    bool m_OwnsReal = true;
    ThreadedStreamBuffer* m_Ring = nullptr;
    ThreadedStreamBuffer* m_Recording = nullptr;
    GfxDeviceWorker* m_Worker = nullptr;
    bool m_WorkerRunning = false;
    // The main thread holds the device (inside an acquire bracket).
    bool m_HoldsContext = false;
    int32_t m_ContextDepth = 0;
    int32_t m_PresentIndex = 0;
    bool m_WaitForPresent = false;
    RectInt m_Viewport{0, 0, 0, 0};
    RectInt m_Scissor{0, 0, 0, 0};
    int32_t m_ScissorState = -1;
    bool m_InvertProjection = false;
};
