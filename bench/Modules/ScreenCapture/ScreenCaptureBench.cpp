// Screenshots of a 1920 x 1080 frame against the raw calls, in the same run
// (goals: at most 1.5x each):
//   - the main thread's part of a capture, CaptureRequestedScreenshot on the
//     OpenGL ES device of Mesa's software rasteriser (the read-back of the
//     back buffer and the hand-off to the writer; the writer's work is not
//     timed) / a bare glReadPixels of the same framebuffer;
//   - the writer's store, StoreScreenshot of the frame (RGBA to RGB, the
//     PNG, the file) / libpng's row writer on the frame's RGB pixels at the
//     module's zlib level 1 (the image-codec benchmarks' baseline).
#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <new>
#include <string>
#include <vector>
#include "Modules/ScreenCapture/Screenshot.h"
#include "Platform/Device/PlatformPaths.h"
#include "Platform/Shell/ShellGLContext.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/RenderSurface.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "bench/Modules/ImageConversion/LibpngRowWriter.h"
#include "bench/Support/GLESBenchDevice.h"

namespace
{
constexpr int32_t kShotWidth = 1920;
constexpr int32_t kShotHeight = 1080;

// A frame with gradients and noise, so the compressor has real work.
std::vector<uint8_t> ShotPicture(int components)
{
    std::vector<uint8_t> pixels(size_t(kShotWidth) * kShotHeight * size_t(components));
    uint32_t noise = 7;
    for (int32_t y = 0; y < kShotHeight; ++y)
        for (int32_t x = 0; x < kShotWidth; ++x)
        {
            noise = noise * 1664525u + 1013904223u;
            uint8_t* pixel = pixels.data() + (size_t(y) * kShotWidth + size_t(x)) * size_t(components);
            pixel[0] = uint8_t(x / 8 + (noise >> 29));
            pixel[1] = uint8_t(y / 4 + (noise >> 28 & 3));
            pixel[2] = uint8_t((x + y) / 16);
            if (components == 4)
                pixel[3] = 255;
        }
    return pixels;
}

// The library folder of the run: Documents inside a temporary folder,
// removed at exit (its name kept where no destructor reaches it first).
char gShotLibrary[64] = "";

const char* ShotLibrary()
{
    if (gShotLibrary[0])
        return gShotLibrary;
    char pattern[] = "/tmp/quarn-screenshot-bench-XXXXXX";
    if (!mkdtemp(pattern))
        return gShotLibrary;
    std::strcpy(gShotLibrary, pattern);
    SetPlatformLibraryFolder(gShotLibrary);
    std::atexit([] { std::filesystem::remove_all(gShotLibrary); });
    return gShotLibrary;
}

// The bench device with a 1920 x 1080 back buffer holding the picture,
// installed as the current device for the scope.
class ShotDeviceScope
{
public:
    ShotDeviceScope()
        : m_PreviousDevice(IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr),
          m_PreviousRealDevice(IsGfxDeviceCreated() ? &GetRealGfxDevice() : nullptr)
    {
        device = GetGLESBenchDevice();
        if (!device)
            return;
        SetRealGfxDevice(device);
        SetGfxDevice(device);
        const GLEntryPoints& gl = device->GetApi().gl;
        gl.glGenRenderbuffers(1, &m_Renderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kShotWidth, kShotHeight);
        gl.glGenFramebuffers(1, &framebuffer);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        // The frame's pixels, as a rendered frame would leave them.
        GLuint texture = 0;
        gl.glGenTextures(1, &texture);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        const std::vector<uint8_t> picture = ShotPicture(4);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kShotWidth, kShotHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        GLuint source = 0;
        gl.glGenFramebuffers(1, &source);
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
        gl.glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        gl.glBlitFramebuffer(0, 0, kShotWidth, kShotHeight, 0, 0, kShotWidth, kShotHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glDeleteFramebuffers(1, &source);
        gl.glDeleteTextures(1, &texture);

        RenderSurfaceDesc desc;
        desc.width = kShotWidth;
        desc.height = kShotHeight;
        m_Color = device->CreateRenderSurface(nullptr, true, 0, m_Renderbuffer, GL_RGBA8, desc);
        device->RegisterFramebuffer(m_Color, nullptr, framebuffer, ShellGLContextGetCurrent());
        device->SetBackBuffer(m_Color, nullptr);
        device->SetBackBufferActive();
        m_OwnsScreen = GetScreenManagerPtr() == nullptr;
        if (m_OwnsScreen)
            CreateScreenManager();
        GetScreenManager().SetResolution(kShotWidth, kShotHeight);
    }
    ~ShotDeviceScope()
    {
        if (!device)
            return;
        if (m_OwnsScreen)
            DestroyScreenManager();
        device->DestroyRenderSurface(m_Color);
        const GLEntryPoints& gl = device->GetApi().gl;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.glDeleteFramebuffers(1, &framebuffer);
        gl.glDeleteRenderbuffers(1, &m_Renderbuffer);
        SetGfxDevice(m_PreviousDevice);
        SetRealGfxDevice(m_PreviousRealDevice);
    }

    // False, the benchmark skipped, without a device.
    bool Usable(benchmark::State& state) const
    {
        if (!device)
            state.SkipWithError("no OpenGL ES device");
        return device != nullptr;
    }
    // The back buffer bound for a bare read of tightly packed rows.
    const GLEntryPoints& BindForBareRead() const
    {
        const GLEntryPoints& gl = device->GetApi().gl;
        gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
        return gl;
    }

    GfxDeviceGLES* device = nullptr;
    GLuint framebuffer = 0;

private:
    bool m_OwnsScreen = false;
    GfxDevice* m_PreviousDevice;
    GfxDevice* m_PreviousRealDevice;
    GLuint m_Renderbuffer = 0;
    RenderSurfaceGLES* m_Color = nullptr;
};

bool KeepNothing(const ImageReference&, const char*)
{
    return true;
}

void BM_ScreenshotCaptureMainThread(benchmark::State& state)
{
    ShotDeviceScope scope;
    if (!scope.Usable(state) || !ShotLibrary()[0])
        return;
    SetScreenshotEncoderForTests(&KeepNothing);
    CaptureScreenshotImplementation capture;
    for (auto _ : state)
    {
        CaptureScreenshot("bench.png", 1, 1);
        capture.CaptureRequestedScreenshot();
        state.PauseTiming();
        WaitForScreenshotWriter();
        state.ResumeTiming();
    }
    ShutdownScreenshots();
    SetScreenshotEncoderForTests(nullptr);
    state.SetBytesProcessed(int64_t(state.iterations()) * kShotWidth * kShotHeight * 4);
}
BENCHMARK(BM_ScreenshotCaptureMainThread)->Unit(benchmark::kMillisecond);

void BM_BareGLReadPixels(benchmark::State& state)
{
    ShotDeviceScope scope;
    if (!scope.Usable(state))
        return;
    const GLEntryPoints& gl = scope.BindForBareRead();
    std::vector<uint8_t> pixels(size_t(kShotWidth) * kShotHeight * 4);
    for (auto _ : state)
    {
        gl.glReadPixels(0, 0, kShotWidth, kShotHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pixels.size()));
}
BENCHMARK(BM_BareGLReadPixels)->Unit(benchmark::kMillisecond);

void BM_ScreenshotStore(benchmark::State& state)
{
    if (!ShotLibrary()[0])
    {
        state.SkipWithError("no library folder");
        return;
    }
    const std::vector<uint8_t> picture = ShotPicture(4);
    const std::string path = std::string(ShotLibrary()) + "/store.png";
    for (auto _ : state)
    {
        state.PauseTiming();
        void* memory = AllocateMemory(sizeof(ScreenshotStoreRequest), alignof(ScreenshotStoreRequest), kMemScreenCapture, 0, __FILE__, __LINE__);
        ScreenshotStoreRequest* request = new (memory) ScreenshotStoreRequest();
        request->path = path.c_str();
        const bool made = request->image.Allocate(kShotWidth, kShotHeight);
        if (made)
            std::memcpy(request->image.pixels, picture.data(), picture.size());
        state.ResumeTiming();
        StoreScreenshot(request);
        if (!made)
        {
            state.SkipWithError("no memory for the frame");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()));
}
BENCHMARK(BM_ScreenshotStore)->Unit(benchmark::kMillisecond);

void BM_LibpngRowWriterOfTheFrame(benchmark::State& state)
{
    const std::vector<uint8_t> rgb = ShotPicture(3);
    for (auto _ : state)
    {
        std::vector<uint8_t> png;
        if (!WritePNGWithLibpngRows(rgb.data(), kShotWidth, kShotHeight, 3, 1, &png))
            state.SkipWithError("libpng failed");
        benchmark::DoNotOptimize(png.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rgb.size()));
}
BENCHMARK(BM_LibpngRowWriterOfTheFrame)->Unit(benchmark::kMillisecond);

// Beside the goal's rows: the capture's read-back into the module's image
// alone (no hand-off to the writer), and the bare read into memory the
// process has not touched yet, as a capture's fresh image is.
void BM_ScreenshotReadBackOnly(benchmark::State& state)
{
    ShotDeviceScope scope;
    if (!scope.Usable(state))
        return;
    ScreenshotImage image;
    for (auto _ : state)
        if (!CaptureScreenshotImage(1, 1, image))
            state.SkipWithError("no read-back");
}
BENCHMARK(BM_ScreenshotReadBackOnly)->Unit(benchmark::kMillisecond);

void BM_BareGLReadPixelsIntoUntouchedMemory(benchmark::State& state)
{
    ShotDeviceScope scope;
    if (!scope.Usable(state))
        return;
    const GLEntryPoints& gl = scope.BindForBareRead();
    const size_t bytes = size_t(kShotWidth) * kShotHeight * 4;
    for (auto _ : state)
    {
        void* pixels = std::malloc(bytes);
        gl.glReadPixels(0, 0, kShotWidth, kShotHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        benchmark::DoNotOptimize(pixels);
        state.PauseTiming();
        std::free(pixels);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareGLReadPixelsIntoUntouchedMemory)->Unit(benchmark::kMillisecond);
} // namespace
