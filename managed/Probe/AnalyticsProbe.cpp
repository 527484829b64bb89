// "QuarnProbe.dll": the analytics probe of the player's end-to-end tests. At
// Start it sends Analytics.CustomEvent("probe", {"a": 1, "b": "x"}) and
// prints "custom RESULT", and subscribes to RemoteSettings.Updated, printing
// "updated" each time it is raised.
//
// The analytics service works on the real clock (its configuration request,
// the answer, the uploads) while an empty scene runs thousands of frames a
// second: the probe holds each frame a little and asks to quit a few frames
// after the first update, or after a fixed number of frames without one.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/QuarnAnalyticsModule/QuarnAnalyticsModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnProbe
{
struct Probe;

namespace
{
constexpr char kAnalyticsProbeImage[] = "QuarnProbe.dll";
constexpr int32_t kAnalyticsProbeFrames = 600;
constexpr int32_t kAnalyticsProbeFramesAfterUpdate = 30;
constexpr std::chrono::milliseconds kAnalyticsProbeFrameWait{10};

namespace Analytics = QuarnEngine::AnalyticsModule;
using StringObjectDictionary = System::Collections::Generic::Dictionary<KavexString*, KavexObject*>;

struct AnalyticsProbe : QuarnEngine::KavexBehaviour
{
    int32_t m_Updates;
    int32_t m_QuitAt;

    void WriteLine(const std::string& text)
    {
        static const KavexInternalCallSite<void(QuarnEngine::KavexBehaviour*, KavexString*)> site(&gKavexClassSlot<Probe>,
                                                                                                 "WriteLine", 1);
        site(this, KavexStringNew(text.c_str()));
    }
    static void Quit()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Probe>, "Quit", 0);
        site();
    }

    void Start()
    {
        m_QuitAt = kAnalyticsProbeFrames;
        void* iterator = nullptr;
        while (KavexMethod* method = KavexClassGetMethods(gKavexClassSlot<AnalyticsProbe>, &iterator))
        {
            if (strcmp(KavexMethodGetName(method), "OnUpdated") == 0)
                Analytics::RemoteSettings::add_Updated(static_cast<Analytics::RemoteSettingsUpdatedHandler*>(
                    CorlibDelegateCreate(gKavexClassSlot<Analytics::RemoteSettingsUpdatedHandler>, this, method)));
        }
        auto* parameters = static_cast<StringObjectDictionary*>(KavexObjectNew(gKavexClassSlot<StringObjectDictionary>));
        const int32_t one = 1;
        parameters->Add(KavexStringNew("a"), KavexValueBox(gKavexClassSlot<int32_t>, &one));
        parameters->Add(KavexStringNew("b"), KavexStringNew("x"));
        WriteLine("custom " + std::to_string(Analytics::Analytics::CustomEvent(KavexStringNew("probe"), parameters)));
    }

    void OnUpdated()
    {
        WriteLine("updated");
        if (m_QuitAt == kAnalyticsProbeFrames)
            m_QuitAt = m_Updates + kAnalyticsProbeFramesAfterUpdate;
    }

    void Update()
    {
        if (++m_Updates == m_QuitAt)
            Quit();
        else if (m_Updates < m_QuitAt)
            std::this_thread::sleep_for(kAnalyticsProbeFrameWait);
    }
};
} // namespace

KX_CLASS(kAnalyticsProbeImage, "QuarnProbe", "AnalyticsProbe", AnalyticsProbe, QuarnEngine::KavexBehaviour)
    kx.Field("m_Updates", &Self::m_Updates, kKavexFieldPrivate);
    kx.Field("m_QuitAt", &Self::m_QuitAt, kKavexFieldPrivate);
    KX_METHOD(Start)
    KX_METHOD(Update)
    KX_METHOD(OnUpdated)
KX_END()
} // namespace QuarnProbe
