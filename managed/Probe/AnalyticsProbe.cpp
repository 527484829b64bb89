// "QuarnProbe.dll": the analytics probe of the player's end-to-end tests.
// The analytics service works on the real clock (its configuration request,
// the answer, the uploads) while an empty scene runs thousands of frames a
// second: the probe holds each frame a little and asks to quit after a fixed
// number of them, so that the service has run for a few seconds by then.
#include <chrono>
#include <string>
#include <thread>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnProbe
{
struct Probe;

namespace
{
constexpr char kAnalyticsProbeImage[] = "QuarnProbe.dll";
constexpr int32_t kAnalyticsProbeFrames = 300;
constexpr std::chrono::milliseconds kAnalyticsProbeFrameWait{10};

struct AnalyticsProbe : QuarnEngine::KavexBehaviour
{
    int32_t m_Updates;

    static void Quit()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Probe>, "Quit", 0);
        site();
    }

    void Update()
    {
        if (++m_Updates == kAnalyticsProbeFrames)
            Quit();
        else if (m_Updates < kAnalyticsProbeFrames)
            std::this_thread::sleep_for(kAnalyticsProbeFrameWait);
    }
};
} // namespace

KX_CLASS(kAnalyticsProbeImage, "QuarnProbe", "AnalyticsProbe", AnalyticsProbe, QuarnEngine::KavexBehaviour)
    kx.Field("m_Updates", &Self::m_Updates, kKavexFieldPrivate);
    KX_METHOD(Update)
KX_END()
} // namespace QuarnProbe
