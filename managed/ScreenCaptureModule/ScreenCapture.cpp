// QuarnEngine.ScreenCapture of the screen-capture module
// ("QuarnEngine.ScreenCaptureModule.dll"): a script's screenshot request. The
// file appears only after the end-of-frame capture and its background write.
#include <cstdint>
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Platform/Kavex/KavexObject.h"
#include "Platform/Kavex/KavexTypes.h"

namespace QuarnEngine
{
inline constexpr const char kScreenCaptureModuleImage[] = "QuarnEngine.ScreenCaptureModule.dll";

// Which eye(s) a stereo frame's capture takes; passed through to the engine.
enum StereoScreenCaptureMode : int32_t
{
};

struct ScreenCapture : KavexObject
{
    static void CaptureScreenshot(KavexString* filename, int32_t superSize, StereoScreenCaptureMode mode)
    {
        static const KavexInternalCallSite<void(KavexString*, int32_t, int32_t)> site(&gKavexClassSlot<ScreenCapture>,
                                                                                      "CaptureScreenshot", 3);
        site(filename, superSize, static_cast<int32_t>(mode));
    }
    // The one-name form: no super-sizing, the first eye's mode.
    static void CaptureScreenshotNamed(KavexString* filename)
    {
        CaptureScreenshot(filename, 1, static_cast<StereoScreenCaptureMode>(1));
    }
};
} // namespace QuarnEngine

KX_CLASS(QuarnEngine::kScreenCaptureModuleImage, "QuarnEngine", "StereoScreenCaptureMode", QuarnEngine::StereoScreenCaptureMode,
         System::Enum)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(QuarnEngine::kScreenCaptureModuleImage, "QuarnEngine", "ScreenCapture", QuarnEngine::ScreenCapture, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.StaticInternalCall<void(KavexString*, int32_t, QuarnEngine::StereoScreenCaptureMode)>("CaptureScreenshot");
    kx.StaticMethod<&Self::CaptureScreenshotNamed>("CaptureScreenshot");
KX_END()
