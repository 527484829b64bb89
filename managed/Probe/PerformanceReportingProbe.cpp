// The performance-reporting probes of the player's end-to-end analytics run:
// in the first scene AnalyticsLoadProbe waits about a second and a half (so
// that the configuration round trip has ended) and loads the scene "Second";
// there AnalyticsQuitProbe waits about three seconds (so that the frame-time
// event's period passes) and asks to quit. Each frame sleeps 10 ms: an empty
// scene runs thousands of frames a second.
#include <chrono>
#include <thread>
#include "managed/CoreModule/CoreSceneTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnProbe
{
struct Probe;

namespace
{
constexpr char kPerformanceProbeImage[] = "QuarnProbe.dll";
constexpr std::chrono::milliseconds kPerformanceProbeFrameWait{10};
constexpr int32_t kPerformanceLoadUpdates = 150;
constexpr int32_t kPerformanceQuitUpdates = 300;

struct AnalyticsLoadProbe : QuarnEngine::KavexBehaviour
{
    int32_t m_Updates;

    void Update()
    {
        std::this_thread::sleep_for(kPerformanceProbeFrameWait);
        if (++m_Updates == kPerformanceLoadUpdates)
            QuarnEngine::SceneManagement::SceneManagerLoadScene(KavexStringNew("Second"),
                                                                QuarnEngine::SceneManagement::LoadSceneMode::Single);
    }
};

struct AnalyticsQuitProbe : QuarnEngine::KavexBehaviour
{
    int32_t m_Updates;

    void Update()
    {
        std::this_thread::sleep_for(kPerformanceProbeFrameWait);
        if (++m_Updates != kPerformanceQuitUpdates)
            return;
        static const KavexInternalCallSite<void()> quit(&gKavexClassSlot<Probe>, "Quit", 0);
        quit();
    }
};
} // namespace

KX_CLASS(kPerformanceProbeImage, "QuarnProbe", "AnalyticsLoadProbe", AnalyticsLoadProbe, QuarnEngine::KavexBehaviour)
    kx.Field("m_Updates", &Self::m_Updates, kKavexFieldPrivate);
    KX_METHOD(Update)
KX_END()

KX_CLASS(kPerformanceProbeImage, "QuarnProbe", "AnalyticsQuitProbe", AnalyticsQuitProbe, QuarnEngine::KavexBehaviour)
    kx.Field("m_Updates", &Self::m_Updates, kKavexFieldPrivate);
    KX_METHOD(Update)
KX_END()
} // namespace QuarnProbe
