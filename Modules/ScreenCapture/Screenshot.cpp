#include "Modules/ScreenCapture/Screenshot.h"
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include "Modules/ImageConversion/Public/ImageConversion.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraState.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/File/ApplicationDataFolders.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GfxThreadingMode.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/RectRounding.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/CommandLine.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
const char kSourceFile[] = "Modules/ScreenCapture/Screenshot";
constexpr int32_t kTextureDimension2D = 2;
constexpr int32_t kCaptureDisplay = 0;

struct PendingScreenshot
{
    core::string path{kMemScreenCapture};
    int32_t superSize = 0;
    int32_t stereoMode = 0;
    // The frame it was asked in: a later request of that frame replaces it.
    int32_t frame = 0;
};

// A frame whose present is skipped (the refreshes the view runs outside the
// display link) is not captured where the main thread presents: its request
// waits, beside the later frames' own, for the next frame that is. So few
// wait that a handful covers it; past that the oldest is given up, logged.
constexpr size_t kMaxWaitingScreenshots = 8;
} // namespace

// A path (relocatable) and plain numbers.
template <>
struct IsTriviallyRelocatable<PendingScreenshot> : std::true_type
{
};

namespace
{

struct CameraProjectionBackup
{
    int32_t cameraInstanceID;
    Rectf normalizedViewportRect;
    Matrix4x4f projectionMatrix;
    bool projectionWasImplicit;
};

struct TextureMipBiasBackup
{
    int32_t textureInstanceID;
    float mipMapBias;
};

// One thread stores one screenshot at a time: the main thread hands it a
// request and, before the next, waits for it to be idle again. The
// semaphores order the request's hand-over both ways.
struct ScreenshotWriter
{
    Thread thread;
    Semaphore work;
    Semaphore idle;
    ScreenshotStoreRequest* request = nullptr;
    // The request last stored, handed back with its image for the next capture.
    ScreenshotStoreRequest* stored = nullptr;
    bool quit = false;
    // Main thread only: a store was handed over and not yet waited for.
    bool busy = false;
};

using PendingScreenshots = dynamic_array<PendingScreenshot>;
PendingScreenshots* gPendingScreenshots = nullptr;
ScreenshotWriter* gScreenshotWriter = nullptr;
// Main thread only: a stored request kept for the next capture, so that its
// image's pages, already the process's, take the read-back: a fresh image of
// a frame's size costs a page fault a page, more than the read-back itself.
ScreenshotStoreRequest* gSpareRequest = nullptr;
ScreenshotEncoder gEncoder = nullptr;

PendingScreenshots& GetPending()
{
    if (!gPendingScreenshots)
    {
        void* memory = AllocateMemory(sizeof(PendingScreenshots), alignof(PendingScreenshots), kMemScreenCapture, 0, kSourceFile, __LINE__);
        gPendingScreenshots = new (memory) PendingScreenshots(kMemScreenCapture);
    }
    return *gPendingScreenshots;
}

int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetFrameCount() : 0;
}

void LogCaptureFailure()
{
    SubmitLogEntry(MakeLogEntry("Failed to capture screen shot", kLogModeError, kSourceFile, __LINE__));
}

void LogStoreFailure(const char* what)
{
    const core::string message = Format("Failed to store screen shot (%s)", what);
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
}

// No component may climb out of the folder, and the name must be whole: a
// NUL would cut it short where the file system reads it.
bool IsContainedName(const core::string& name)
{
    if (std::memchr(name.c_str(), '\0', name.size()) != nullptr)
        return false;
    for (size_t start = 0; start <= name.size();)
    {
        size_t end = name.find('/', start);
        if (end == core::string::npos)
            end = name.size();
        if (end - start == 2 && name[start] == '.' && name[start + 1] == '.')
            return false;
        start = end + 1;
    }
    return true;
}

void FreeStoreRequest(ScreenshotStoreRequest* request)
{
    request->~ScreenshotStoreRequest();
    FreeMemory(request, kMemScreenCapture);
}

// RGBA to RGB in place, then the PNG (last row first) to the path; "Failed
// to store screen shot (%s)" when encoding or writing fails.
void EncodeScreenshot(ScreenshotStoreRequest& request)
{
    ScreenshotImage& image = request.image;
    // RGBA to RGB in place: each pixel moves down to a place already read.
    const size_t count = size_t(image.width) * size_t(image.height);
    uint8_t* pixels = image.pixels;
    for (size_t i = 0; i < count; ++i)
    {
        pixels[i * 3 + 0] = pixels[i * 4 + 0];
        pixels[i * 3 + 1] = pixels[i * 4 + 1];
        pixels[i * 3 + 2] = pixels[i * 4 + 2];
    }
    const ImageReference rgb(image.width, image.height, image.width * 3, kTexFormatRGB24, pixels);
    const ScreenshotEncoder encode = gEncoder ? gEncoder : &EncodeImageToPNGFile;
    if (!pixels || !encode(rgb, request.path.c_str()))
        LogStoreFailure(request.path.c_str());
}

void* ScreenshotWriterMain(void* userData)
{
    ScreenshotWriter& writer = *static_cast<ScreenshotWriter*>(userData);
    for (;;)
    {
        writer.work.WaitForSignal();
        if (writer.quit)
            return nullptr;
        EncodeScreenshot(*writer.request);
        writer.stored = writer.request;
        writer.request = nullptr;
        writer.idle.Signal();
    }
}

// Keeps the request the writer stored last (once it is idle) as the spare.
void KeepStoredRequest()
{
    if (!gScreenshotWriter || !gScreenshotWriter->stored)
        return;
    if (gSpareRequest)
        FreeStoreRequest(gSpareRequest);
    gSpareRequest = gScreenshotWriter->stored;
    gScreenshotWriter->stored = nullptr;
}

// The writer, started on first use; null when the system refuses its thread
// (the error in startError).
ScreenshotWriter* GetScreenshotWriter(int& startError)
{
    if (gScreenshotWriter)
        return gScreenshotWriter;
    void* memory = AllocateMemory(sizeof(ScreenshotWriter), alignof(ScreenshotWriter), kMemThread, 0, kSourceFile, __LINE__);
    ScreenshotWriter* writer = new (memory) ScreenshotWriter();
    writer->thread.SetName("ScreenshotWriter");
    if (!writer->thread.Run(&ScreenshotWriterMain, writer, 0, -1, Thread::StartFailure::kCallerReports))
    {
        startError = writer->thread.GetStartError();
        writer->~ScreenshotWriter();
        FreeMemory(writer, kMemThread);
        return nullptr;
    }
    return gScreenshotWriter = writer;
}

void CallHook(PlayerLoopSystemCallback hook)
{
    if (hook)
        hook();
}

// One frame of display 0 as the frame-rendering step draws it.
void RenderDisplayForTile(GfxDevice& device)
{
    const PlayerLoopFrameHooks& hooks = GetPlayerLoopSystemTable().hooks;
    CallHook(hooks.willRenderCanvases);
    CallHook(hooks.willRenderCanvasesLate);
    CallHook(hooks.emitGeometryFirst);
    CallHook(hooks.emitGeometry);
    GetRenderManager().RenderCameras(kCaptureDisplay);
    if (hooks.perDisplay)
        hooks.perDisplay(kCaptureDisplay);
    const bool sRGB = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    if (hooks.perDisplayGUI)
        hooks.perDisplayGUI(kCaptureDisplay);
    device.SetSRGBWrite(sRGB);
}

void RestoreCameraProjection(Camera& camera, const CameraProjectionBackup& backup)
{
    camera.ResetProjectionMatrix();
    if (!backup.projectionWasImplicit)
        camera.SetProjectionMatrix(backup.projectionMatrix);
}

Camera* ResolveCamera(int32_t id)
{
    return PPtr<Camera>::FromInstanceID(id).Resolve();
}

// Tile pixel (c, r) lands at (c·S + tx, r·S + ty).
void InterleaveTile(const ScreenshotImage& tile, int32_t superSize, int32_t tx, int32_t ty, ScreenshotImage& result)
{
    const size_t resultWidth = size_t(result.width);
    for (int32_t r = 0; r < tile.height; ++r)
    {
        const uint8_t* from = tile.pixels + size_t(r) * size_t(tile.width) * 4;
        uint8_t* to = result.pixels + ((size_t(r) * size_t(superSize) + size_t(ty)) * resultWidth + size_t(tx)) * 4;
        for (int32_t c = 0; c < tile.width; ++c)
            std::memcpy(to + size_t(c) * size_t(superSize) * 4, from + size_t(c) * 4, 4);
    }
}

// superSize² renders of the frame, each camera's projection shifted by a
// fraction of a pixel, interleaved into the result. Cameras, textures and the
// anisotropic limits are as before afterwards; any of them destroyed on the
// way is skipped.
bool RenderSuperSized(GfxDevice& device, const RectInt& rect, int32_t superSize, ScreenshotImage& result)
{
    // Both images before anything is touched: a refusal leaves the scene as it was.
    if (!result.Allocate(int64_t(rect.width) * superSize, int64_t(rect.height) * superSize))
        return false;
    ScreenshotImage tile;
    if (!tile.Allocate(rect.width, rect.height))
        return false;

    dynamic_array<CameraProjectionBackup> cameras(kMemScreenCapture);
    for (int32_t id : GetRenderManager().GetOnscreenCameras())
        if (Camera* camera = ResolveCamera(id))
            cameras.push_back({id, camera->GetNormalizedViewportRectForTarget(), camera->GetProjectionMatrix(),
                               camera->GetProjectionMatrixMode() != kProjectionExplicit});

    dynamic_array<Object*> found(kMemTempAlloc);
    Object::FindObjectsOfType(Texture::GetClassType(), found);
    int32_t savedMinAniso = 1, savedMaxAniso = 16;
    TextureSettings::GetAnisoLimits(savedMinAniso, savedMaxAniso);
    TextureSettings::SetAnisoLimits(16, 16);
    dynamic_array<TextureMipBiasBackup> textures(kMemScreenCapture);
    textures.reserve(found.size());
    const float sharpen = -1.0f - std::log2(float(superSize));
    for (Object* object : found)
    {
        Texture& texture = *static_cast<Texture*>(object);
        textures.push_back({texture.GetInstanceID(), texture.GetMipMapBias()});
        if (texture.GetStoredMipCount() > 1 && texture.GetTextureDimension() == kTextureDimension2D)
            texture.SetMipMapBias(texture.GetMipMapBias() + sharpen);
        texture.ApplySamplerSettings();
    }

    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    for (int32_t ty = 0; ty < superSize; ++ty)
    {
        for (int32_t tx = 0; tx < superSize; ++tx)
        {
            for (const CameraProjectionBackup& backup : cameras)
            {
                Camera* camera = ResolveCamera(backup.cameraInstanceID);
                if (!camera)
                    continue;
                RestoreCameraProjection(*camera, backup);
                const Rectf viewport = camera->GetScreenViewportRect();
                Matrix4x4f projection = camera->GetProjectionMatrix();
                const float dx = (float(tx) / float(superSize) - 0.5f) / (viewport.width * 0.5f);
                const float dy = (float(ty) / float(superSize) - 0.5f) / (viewport.height * 0.5f);
                if (camera->GetOrthographic())
                {
                    projection[12] -= dx;
                    projection[13] -= dy;
                }
                else
                {
                    projection[8] += dx;
                    projection[9] += dy;
                }
                camera->SetProjectionMatrix(projection);
            }
            device.SetBackBufferActive();
            RenderDisplayForTile(device);
            device.SetBackBufferActive();
            // A failed tile keeps what the tile held before (zeros at first).
            ImageReference view = tile.View();
            device.ReadPixels(view, rect.x, rect.y, rect.width, rect.height, 0, 0);
            InterleaveTile(tile, superSize, tx, ty, result);
        }
    }
    if (beganFrame)
        device.EndFrame();

    TextureSettings::SetAnisoLimits(savedMinAniso, savedMaxAniso);
    for (const TextureMipBiasBackup& backup : textures)
    {
        Texture* texture = PPtr<Texture>::FromInstanceID(backup.textureInstanceID).Resolve();
        if (!texture)
            continue;
        texture->SetMipMapBias(backup.mipMapBias);
        texture->ApplySamplerSettings();
    }
    for (const CameraProjectionBackup& backup : cameras)
    {
        Camera* camera = ResolveCamera(backup.cameraInstanceID);
        if (!camera)
            continue;
        camera->SetNormalizedViewportRect(backup.normalizedViewportRect);
        RestoreCameraProjection(*camera, backup);
    }
    return true;
}
} // namespace

ScreenshotImage::~ScreenshotImage()
{
    if (pixels)
        FreeMemory(pixels, kMemScreenCapture);
}

bool ScreenshotImage::Allocate(int64_t newWidth, int64_t newHeight, bool zeroed)
{
    constexpr int64_t kLargestSide = std::numeric_limits<int32_t>::max();
    const bool valid = newWidth > 0 && newHeight > 0 && newWidth <= kLargestSide && newHeight <= kLargestSide;
    // Sides of 31 bits each: their product times 4 fits 64 bits.
    const uint64_t bytes = valid ? uint64_t(newWidth) * uint64_t(newHeight) * 4 : 0;
    // The same amount of pixels keeps its memory.
    if (valid && pixels && bytes == uint64_t(width) * uint64_t(height) * 4)
    {
        width = int32_t(newWidth);
        height = int32_t(newHeight);
        if (zeroed)
            std::memset(pixels, 0, size_t(bytes));
        return true;
    }
    if (pixels)
        FreeMemory(pixels, kMemScreenCapture);
    pixels = nullptr;
    width = height = 0;
    if (!valid || bytes > std::numeric_limits<size_t>::max())
        return false;
    pixels = static_cast<uint8_t*>(
        zeroed ? AllocateMemoryZeroed(1, size_t(bytes), 16, kMemScreenCapture, kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, __LINE__)
               : AllocateMemory(size_t(bytes), 16, kMemScreenCapture, kAllocateOptionReturnNullIfOutOfMemory, kSourceFile, __LINE__));
    if (!pixels)
        return false;
    width = int32_t(newWidth);
    height = int32_t(newHeight);
    return true;
}

ImageReference ScreenshotImage::View() const
{
    return ImageReference(width, height, width * 4, kTexFormatRGBA32, pixels);
}

bool MakeScreenshotPath(const core::string& fileName, core::string& path)
{
    if (!IsContainedName(fileName))
        return false;
    // The application's Documents folder, made when a fresh library lacks it.
    const core::string documents = GetPersistentDataPathApplicationSpecific();
    if (documents.empty())
        return false;
    // Relative to Documents whatever its form: leading separators join as one.
    size_t start = 0;
    while (start < fileName.size() && fileName[start] == '/')
        ++start;
    if (start == fileName.size())
        path = documents;
    else
        path = AppendPathName(TextSpan(documents.c_str(), documents.size()), TextSpan(fileName.c_str() + start, fileName.size() - start));
    return true;
}

void CaptureScreenshot(const core::string& fileName, int32_t superSize, int32_t stereoMode)
{
    core::string path(kMemScreenCapture);
    if (!MakeScreenshotPath(fileName, path))
    {
        // The name as far as it reads, for the log line.
        LogStoreFailure(fileName.c_str());
        return;
    }
    PendingScreenshots& pending = GetPending();
    const int32_t frame = CurrentFrame();
    if (pending.empty() || pending.back().frame != frame)
    {
        if (pending.size() == kMaxWaitingScreenshots)
        {
            LogCaptureFailure();
            pending.erase(pending.begin());
        }
        pending.emplace_back();
    }
    PendingScreenshot& request = pending.back();
    request.path = path;
    request.superSize = superSize < 1 ? 0 : (superSize > kMaxScreenshotSuperSize ? kMaxScreenshotSuperSize : superSize);
    request.stereoMode = stereoMode;
    request.frame = frame;
}

bool GetPendingScreenshot(core::string& path, int32_t& superSize)
{
    if (!IsScreenshotRequestPending())
        return false;
    path = gPendingScreenshots->back().path;
    superSize = gPendingScreenshots->back().superSize;
    return true;
}

bool IsScreenshotRequestPending()
{
    return gPendingScreenshots && !gPendingScreenshots->empty();
}

bool CaptureScreenshotImage(int32_t superSize, int32_t stereoMode, ScreenshotImage& image)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (!screen)
        return false;
    const RectInt rect = RoundRectfToRectInt(Rectf(0.0f, 0.0f, float(screen->GetWidth()), float(screen->GetHeight())));
    if (rect.width <= 0 || rect.height <= 0)
        return false;

    IVRDevice* vr = GetIVRDevice();
    if (vr && vr->CanCaptureEyeImage())
    {
        // The eye image stays the device's; its pixels are copied into the
        // screenshot's own at the screen's size (converted to RGBA32).
        vr->BeginEyeImageCapture(rect.width, rect.height, stereoMode);
        if (const Image* eye = vr->EndEyeImageCapture(); eye && eye->GetPixels() && eye->GetWidth() > 0 && eye->GetHeight() > 0)
        {
            if (!image.Allocate(rect.width, rect.height, false))
                return false;
            ImageReference view = image.View();
            const bool sameSize = eye->GetWidth() == rect.width && eye->GetHeight() == rect.height;
            view.BlitImage(*eye, sameSize ? kScaleNone : kScaleBilinear);
            return true;
        }
    }

    if (!IsGfxDeviceCreated())
        return false;
    GfxDevice& device = GetGfxDevice();
    if (superSize >= 2)
        return RenderSuperSized(device, rect, superSize, image);
    // The read-back fills every pixel; a failed one is thrown away.
    if (!image.Allocate(rect.width, rect.height, false))
        return false;
    ImageReference view = image.View();
    if (device.ReadPixels(view, rect.x, rect.y, rect.width, rect.height, 0, 0))
        return true;
    image.Allocate(0, 0);
    return false;
}

void StoreScreenshot(ScreenshotStoreRequest* request)
{
    EncodeScreenshot(*request);
    FreeStoreRequest(request);
}

bool CaptureScreenshotImplementation::IsScreenshotRequested()
{
    return IsScreenshotRequestPending();
}

namespace
{
void CaptureAndStore(const PendingScreenshot& pending)
{
    // The request the writer handed back at the last wait, else a new one;
    // two then take turns.
    ScreenshotStoreRequest* request = gSpareRequest;
    gSpareRequest = nullptr;
    if (!request)
    {
        void* memory = AllocateMemory(sizeof(ScreenshotStoreRequest), alignof(ScreenshotStoreRequest), kMemScreenCapture, 0, kSourceFile, __LINE__);
        request = new (memory) ScreenshotStoreRequest();
    }
    request->path = pending.path;
    if (!CaptureScreenshotImage(pending.superSize, pending.stereoMode, request->image))
    {
        LogCaptureFailure();
        FreeStoreRequest(request);
        return;
    }

    WaitForScreenshotWriter();
    int startError = 0;
    ScreenshotWriter* writer = GetScreenshotWriter(startError);
    if (!writer)
    {
        // One line: the store's failure with its cause.
        const core::string what = Format("Failed to store screen shot (%s)", request->path.c_str());
        LogThreadStartFailure(what.c_str(), startError, kSourceFile, __LINE__);
        FreeStoreRequest(request);
        return;
    }
    writer->request = request;
    writer->busy = true;
    writer->work.Signal();
}
} // namespace

void CaptureScreenshotImplementation::CaptureRequestedScreenshot()
{
    if (!IsScreenshotRequestPending())
        return;
    // Taken before the capture: a request a render hook makes meanwhile is
    // the next frame's.
    PendingScreenshots taken(kMemScreenCapture);
    taken = std::move(*gPendingScreenshots);
    for (const PendingScreenshot& pending : taken)
        CaptureAndStore(pending);
}

void UpdateCaptureScreenshot()
{
    // Only a frame that was drawn: a skipped one would read the last frame again.
    if (IsBatchmode() || !IsPlayerRenderingThisFrame() || IsPlayerSkippingRenderingThisFrame() || !IsGfxDeviceCreated())
        return;
    // A render thread runs the present step away from the request: the
    // frame's end takes it then, from the frame just rendered, as under Metal.
    const GfxThreadingMode mode = GetGfxThreadingMode();
    const bool renderThreadPresents = !IsGfxThreadingModeDirect(mode) && mode != kGfxThreadingModeNonThreaded;
    if (GetGfxDevice().GetRenderer() != kGfxRendererMetal && !renderThreadPresents)
        return;
    if (ICaptureScreenshot* capture = GetCaptureScreenshot())
        capture->CaptureRequestedScreenshot();
}

void WaitForScreenshotWriter()
{
    if (gScreenshotWriter && gScreenshotWriter->busy)
    {
        gScreenshotWriter->idle.WaitForSignal();
        gScreenshotWriter->busy = false;
    }
    KeepStoredRequest();
}

void ShutdownScreenshots()
{
    WaitForScreenshotWriter();
    if (gScreenshotWriter)
    {
        gScreenshotWriter->quit = true;
        gScreenshotWriter->work.Signal();
        gScreenshotWriter->thread.WaitForExit(false);
        if (gScreenshotWriter->stored)
            FreeStoreRequest(gScreenshotWriter->stored);
        gScreenshotWriter->~ScreenshotWriter();
        FreeMemory(gScreenshotWriter, kMemThread);
        gScreenshotWriter = nullptr;
    }
    if (gSpareRequest)
    {
        FreeStoreRequest(gSpareRequest);
        gSpareRequest = nullptr;
    }
    if (gPendingScreenshots)
    {
        gPendingScreenshots->~PendingScreenshots();
        FreeMemory(gPendingScreenshots, kMemScreenCapture);
        gPendingScreenshots = nullptr;
    }
}

void SetScreenshotEncoderForTests(ScreenshotEncoder encoder)
{
    gEncoder = encoder;
}
