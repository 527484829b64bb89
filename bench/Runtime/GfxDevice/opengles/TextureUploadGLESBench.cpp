// Texture uploads on the OpenGL ES device over Mesa's software rasteriser
// (EGL surfaceless, llvmpipe), each against the raw calls on the same
// context in the same run; glFinish runs outside the timed part:
//   - Texture2D::Apply of a readable 1024² RGBA32 texture / one glTexImage2D
//     of the same bytes (goal: at least 0.8× its speed);
//   - a streamed 4 MiB texture read from its resource file and uploaded
//     through the upload manager / a pread of the bytes and glTexImage2D
//     (goal: at least 0.7×).
#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "bench/Support/GLESBenchDevice.h"
#include "bench/Runtime/GfxDevice/opengles/GLESBenchObjectModel.h"

namespace
{
// Times two ways of getting the same 4 MiB of pixels into a GL texture, each as a pair of engine
// path and raw GL calls. All four benchmarks begin with Setup(), whose first call builds the
// shared device, pixels and resource file, and they skip themselves when it could not. The Apply
// pair starts from pixels in memory. The streamed pair starts from the resource file, which the
// engine finds by its bare name and the raw code by its full path. Inside the loops, Finish()
// drains the GL work of one iteration before the next is timed.
constexpr int32_t kUploadSide = 1024;
// The cast comes first so the whole product is computed in size_t: 1024 * 1024 * 4 = 4,194,304
// bytes.
constexpr size_t kUploadBytes = size_t(kUploadSide) * kUploadSide * 4;
const char kStreamFile[] = "pixels.resS";

// State shared by the benchmarks. A null device means none of them can run; an empty folder stops
// only the two that read the resource file.
struct UploadBenchSetup
{
    GfxDeviceGLES* device = nullptr;
    std::string folder;
    std::vector<uint8_t> pixels;
};

// The device, the object model, the pixels and their resource file; made once.
UploadBenchSetup& Setup()
{
    // The lambda runs on the first call only. Later calls return the same object, so the pixels
    // and the file stay the same for every benchmark in the process.
    static UploadBenchSetup setup = [] {
        UploadBenchSetup made;
        made.device = GetGLESBenchDevice();
        if (!made.device)
            return made;
        if (!StartGLESBenchObjectModel())
        {
            // Clearing the device makes a failed object model look like a missing driver, so the
            // callers need just one test.
            made.device = nullptr;
            return made;
        }
        SetRealGfxDevice(made.device);
        SetGfxDevice(made.device);
        made.pixels.resize(kUploadBytes);
        // The row is 4096 bytes long, so i >> 12 is the row number and shifts the pattern by one
        // per row: byte 0 is 0, byte 1 is 131, and byte 4096 is 0 + 1 = 1.
        for (size_t i = 0; i < kUploadBytes; ++i)
            made.pixels[i] = uint8_t(i * 131 + (i >> 12));
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/quarn-upload-bench-XXXXXX";
        if (mkdtemp(pattern))
        {
            made.folder = pattern;
            const std::string path = made.folder + "/" + kStreamFile;
            if (FILE* file = std::fopen(path.c_str(), "wb"))
            {
                std::fwrite(made.pixels.data(), 1, made.pixels.size(), file);
                std::fclose(file);
            }
            // The streamed texture names its file without a folder, so the current directory has
            // to be the one that holds it.
            SetCurrentDirectory(core::string(pattern, kMemTempAlloc));
        }
        CreateAsyncReadManager();
        return made;
    }();
    return setup;
}

// Waits for the GL work with the clock stopped. Without the wait, work left over from one upload
// could run into the time of the next.
void Finish(benchmark::State& state, const GLEntryPoints& gl)
{
    state.PauseTiming();
    gl.glFinish();
    state.ResumeTiming();
}

void BM_Texture2DApplyGLES(benchmark::State& state)
{
    UploadBenchSetup& setup = Setup();
    if (!setup.device)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    texture->Reset();
    texture->InitializeStorage(kUploadSide, kUploadSide, kTexFormatRGBA32, 0, 1, 1);
    // A reference to the texture's own pixel storage, filled once before the loop, so filling it
    // is not part of the measured time.
    SharedTextureData& data = *texture->GetPrivatePixelData();
    std::memcpy(data.data.data(), setup.pixels.data(), kUploadBytes);
    const GLEntryPoints& gl = setup.device->GetApi().gl;
    for (auto _ : state)
    {
        texture->Apply(false, false);
        Finish(state, gl);
    }
    // Gives the rate in texture bytes: 10 iterations count as 40 MiB. The other benchmarks here
    // count the same way, which makes the rates comparable.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUploadBytes));
    DestroySingleObject(texture);
}
BENCHMARK(BM_Texture2DApplyGLES)->Unit(benchmark::kMicrosecond);

void BM_RawGLTexImage2D(benchmark::State& state)
{
    UploadBenchSetup& setup = Setup();
    if (!setup.device)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    const GLEntryPoints& gl = setup.device->GetApi().gl;
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    gl.glBindTexture(GL_TEXTURE_2D, texture);
    for (auto _ : state)
    {
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        // glTexImage2D may redefine level 0 of the same texture again and again, so one name
        // serves every iteration. Rows are 4096 bytes, a multiple of every unpack alignment GL
        // allows, so no row padding comes into play.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kUploadSide, kUploadSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, setup.pixels.data());
        Finish(state, gl);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUploadBytes));
    gl.glDeleteTextures(1, &texture);
}
BENCHMARK(BM_RawGLTexImage2D)->Unit(benchmark::kMicrosecond);

void BM_StreamedTextureUploadGLES(benchmark::State& state)
{
    UploadBenchSetup& setup = Setup();
    if (!setup.device || setup.folder.empty())
    {
        state.SkipWithError("no OpenGL ES device or resource file");
        return;
    }
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    texture->Reset();
    texture->InitializeStorage(kUploadSide, kUploadSide, kTexFormatRGBA32, 0, 1, 1);
    // The pixels are dropped before the stream data is set, so that the file is the source of the
    // upload.
    texture->DropPixelData();
    StreamingInfo info;
    info.size = uint32_t(kUploadBytes);
    info.path = kStreamFile;
    texture->SetStreamData(info);
    // A project that streams 4 MiB textures gives the upload ring room for
    // one (the default 4 MB leaves none for the read's alignment), so the
    // persistent ring stays between uploads.
    QualitySettings* quality = NewRegisteredObject<QualitySettings>();
    SetManagerAtIndex(kManagerQualitySettings, quality);
    quality->GetCurrentForChange().asyncUploadBufferSize = 8;
    const GLEntryPoints& gl = setup.device->GetApi().gl;
    for (auto _ : state)
    {
        // The order matters: the second call runs only when the first has returned true, and a
        // false from either ends the benchmark.
        if (!texture->StartAsyncUpload(0, true) || !texture->UploadStreamedPixels())
        {
            state.SkipWithError("the streamed upload failed");
            // Leaving the loop with break, not return, still runs the cleanup below.
            break;
        }
        Finish(state, gl);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUploadBytes));
    DestroySingleObject(texture);
    // The manager slot is cleared before the object is destroyed, so it never points at a dead
    // object.
    SetManagerAtIndex(kManagerQualitySettings, nullptr);
    DestroySingleObject(quality);
}
// Wall time is used because reading may wait or run on another thread, which the CPU time of this
// thread would not show.
BENCHMARK(BM_StreamedTextureUploadGLES)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PreadAndGLTexImage2D(benchmark::State& state)
{
    UploadBenchSetup& setup = Setup();
    if (!setup.device || setup.folder.empty())
    {
        state.SkipWithError("no OpenGL ES device or resource file");
        return;
    }
    const int file = open((setup.folder + "/" + kStreamFile).c_str(), O_RDONLY);
    std::vector<uint8_t> bytes(kUploadBytes);
    const GLEntryPoints& gl = setup.device->GetApi().gl;
    GLuint texture = 0;
    gl.glGenTextures(1, &texture);
    for (auto _ : state)
    {
        // The explicit offset 0 leaves the file position alone, so every iteration reads the same
        // bytes. An error (-1) and a short read both fail this comparison.
        if (pread(file, bytes.data(), kUploadBytes, 0) != ssize_t(kUploadBytes))
        {
            state.SkipWithError("the read failed");
            break;
        }
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kUploadSide, kUploadSide, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
        Finish(state, gl);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kUploadBytes));
    gl.glDeleteTextures(1, &texture);
    close(file);
}
BENCHMARK(BM_PreadAndGLTexImage2D)->Unit(benchmark::kMicrosecond)->UseRealTime();
} // namespace
