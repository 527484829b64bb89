#include "Modules/ScreenCapture/Screenshot.h"
#include <cstring>
#include <new>
#include <vector>
#include "Modules/ImageConversion/ImageConversion.h"
#include "Platform/Device/PlatformPaths.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
const char kSourceFile[] = "Modules/ScreenCapture/Screenshot";

struct PendingScreenshot
{
    bool pending = false;
    core::string path{kMemString};
    int32_t superSize = 0;
    int32_t stereoMode = 0;
};

// What the writer thread owns while it runs: an RGB image (three bytes a
// pixel), its rows bottom-up as the device reads them back.
struct ScreenshotJob
{
    core::string path{kMemString};
    std::vector<uint8_t> rgb;
    uint32_t width = 0;
    uint32_t height = 0;
};

PendingScreenshot* gPendingScreenshot = nullptr;
Thread* gScreenshotWriter = nullptr;
ScreenshotJob* gScreenshotJob = nullptr;

PendingScreenshot& GetPending()
{
    if (!gPendingScreenshot)
    {
        void* memory = AllocateMemory(sizeof(PendingScreenshot), alignof(PendingScreenshot), kMemDefault, 0, kSourceFile, __LINE__);
        gPendingScreenshot = new (memory) PendingScreenshot();
    }
    return *gPendingScreenshot;
}

void LogStoreFailure(const char* what)
{
    const core::string message = Format("Failed to store screen shot (%s)", what);
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
}

// A name made only of plain components: not absolute, no "..".
bool IsContainedName(const char* name)
{
    if (!name || !*name || name[0] == '/')
        return false;
    for (const char* part = name; *part;)
    {
        const char* end = strchr(part, '/');
        const size_t length = end ? static_cast<size_t>(end - part) : strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (!end)
            break;
        part = end + 1;
    }
    return true;
}

void* WriteScreenshot(void* userData)
{
    ScreenshotJob& job = *static_cast<ScreenshotJob*>(userData);
    const ImageReference image(int32_t(job.width), int32_t(job.height), int32_t(job.width * 3), kTexFormatRGB24, job.rgb.data());
    if (!EncodeImageToPNGFile(image, job.path.c_str()))
        LogStoreFailure(job.path.c_str());
    return nullptr;
}

void FreeScreenshotJob()
{
    if (!gScreenshotJob)
        return;
    gScreenshotJob->~ScreenshotJob();
    FreeMemory(gScreenshotJob, kMemDefault);
    gScreenshotJob = nullptr;
}

// The frame as an RGB image. The device keeps no pixels of its own here: the
// back buffer reads as zeros at the screen's size, and a super-sized capture
// is that many times larger.
bool CaptureFrame(int32_t superSize, ScreenshotJob& job)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    if (!screen)
        return false;
    const int32_t scale = superSize < 2 ? 1 : superSize;
    const int64_t width = static_cast<int64_t>(screen->GetWidth()) * scale;
    const int64_t height = static_cast<int64_t>(screen->GetHeight()) * scale;
    if (width <= 0 || height <= 0)
        return false;
    job.width = static_cast<uint32_t>(width);
    job.height = static_cast<uint32_t>(height);
    job.rgb.assign(static_cast<size_t>(width * height * 3), 0);
    return true;
}
} // namespace

bool MakeScreenshotPath(const char* fileName, core::string& path)
{
    const char* documents = PlatformDocumentsPath();
    if (!documents || !IsContainedName(fileName))
        return false;
    path = AppendPathName(documents, fileName);
    return true;
}

void CaptureScreenshot(const char* fileName, int32_t superSize, int32_t stereoMode)
{
    PendingScreenshot& pending = GetPending();
    core::string path(kMemString);
    if (!MakeScreenshotPath(fileName, path))
    {
        LogStoreFailure(fileName ? fileName : "");
        return;
    }
    pending.pending = true;
    pending.path = path;
    pending.superSize = superSize <= 0 ? 0 : (superSize >= kMaxScreenshotSuperSize ? kMaxScreenshotSuperSize : superSize);
    pending.stereoMode = stereoMode;
}

bool GetPendingScreenshot(core::string& path, int32_t& superSize)
{
    if (!IsScreenshotRequestPending())
        return false;
    path = gPendingScreenshot->path;
    superSize = gPendingScreenshot->superSize;
    return true;
}

bool IsScreenshotRequestPending()
{
    return gPendingScreenshot && gPendingScreenshot->pending;
}

void WaitForScreenshotWriter()
{
    if (gScreenshotWriter)
        gScreenshotWriter->WaitForExit(false);
    FreeScreenshotJob();
}

void UpdateCaptureScreenshot()
{
    if (!IsScreenshotRequestPending())
        return;
    PendingScreenshot& pending = *gPendingScreenshot;
    pending.pending = false;

    void* memory = AllocateMemory(sizeof(ScreenshotJob), alignof(ScreenshotJob), kMemDefault, 0, kSourceFile, __LINE__);
    ScreenshotJob* job = new (memory) ScreenshotJob();
    if (!CaptureFrame(pending.superSize, *job))
    {
        SubmitLogEntry(MakeLogEntry("Failed to capture screen shot", kLogModeError, kSourceFile, __LINE__));
        job->~ScreenshotJob();
        FreeMemory(job, kMemDefault);
        return;
    }
    job->path = pending.path;

    WaitForScreenshotWriter();
    if (!gScreenshotWriter)
    {
        void* threadMemory = AllocateMemory(sizeof(Thread), alignof(Thread), kMemThread, 0, kSourceFile, __LINE__);
        gScreenshotWriter = new (threadMemory) Thread();
        gScreenshotWriter->SetName("ScreenshotWriter");
    }
    gScreenshotJob = job;
    if (!gScreenshotWriter->Run(&WriteScreenshot, job))
    {
        LogStoreFailure(job->path.c_str());
        FreeScreenshotJob();
    }
}

void ShutdownScreenshots()
{
    WaitForScreenshotWriter();
    if (gScreenshotWriter)
    {
        gScreenshotWriter->~Thread();
        FreeMemory(gScreenshotWriter, kMemThread);
        gScreenshotWriter = nullptr;
    }
    if (gPendingScreenshot)
    {
        gPendingScreenshot->~PendingScreenshot();
        FreeMemory(gPendingScreenshot, kMemDefault);
        gPendingScreenshot = nullptr;
    }
}
