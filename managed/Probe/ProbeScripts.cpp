// "QuarnProbe.dll": script classes for the player's end-to-end tests. They are
// inert unless a scripting manager lists their assembly. Each message handler
// prints one line through one native call; the third Update asks to quit.
#include <cstdio>
#include <string>
#include "game/GameController.h"
#include "game/Level01.h"
#include "game/PlantKeys.h"
#include "game/SceneCalls.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/InputLegacyModule/InputLegacyModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Platform/Shell/Headless/HeadlessRun.h"

namespace QuarnProbe
{
inline constexpr const char kProbeImage[] = "QuarnProbe.dll";

struct Probe : QuarnEngine::KavexBehaviour
{
    int32_t m_Updates;

    void WriteLine(const char* text)
    {
        static const KavexInternalCallSite<void(Probe*, KavexString*)> site(&gKavexClassSlot<Probe>, "WriteLine", 1);
        site(this, KavexStringNew(text));
    }
    static void Quit()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Probe>, "Quit", 0);
        site();
    }

    void Awake() { WriteLine("Awake"); }
    void Start() { WriteLine("Start"); }
    void Update()
    {
        WriteLine("Update");
        if (++m_Updates == 3)
            Quit();
    }
    void OnApplicationQuit() { WriteLine("OnApplicationQuit"); }
};

KX_CLASS(kProbeImage, "QuarnProbe", "Probe", Probe, QuarnEngine::KavexBehaviour)
    kx.Field("m_Updates", &Self::m_Updates, kKavexFieldPrivate);
    kx.InternalCall<void(KavexString*)>("WriteLine");
    kx.StaticInternalCall<void()>("Quit");
    KX_METHOD(Awake)
    KX_METHOD(Start)
    KX_METHOD(Update)
    KX_METHOD(OnApplicationQuit)
KX_END()
// The same handlers under a class of its own: an execution order belongs to a
// script class, so scripts that run in two orders need two classes.
struct LateProbe : Probe
{
};

KX_CLASS(kProbeImage, "QuarnProbe", "LateProbe", LateProbe, Probe)
KX_END()

// Prints the frame's published touches in each Update; the twelfth asks to
// quit, well after the test's scripted touches.
struct TouchProbe : Probe
{
    void Update()
    {
        const int32_t count = QuarnEngine::Input::get_touchCount();
        std::string line = "touches " + std::to_string(count);
        for (int32_t i = 0; i < count; ++i)
        {
            const QuarnEngine::Touch touch = QuarnEngine::Input::GetTouch(i);
            char text[96];
            snprintf(text, sizeof(text), " %d:%d@%g,%g/%.4f", touch.get_fingerId(), touch.get_phase(), touch.get_rawPosition().x,
                     touch.get_rawPosition().y, touch.get_deltaTime());
            line += text;
        }
        WriteLine(line.c_str());
        if (++m_Updates == 12)
            Quit();
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "TouchProbe", TouchProbe, Probe)
    KX_METHOD(Update)
KX_END()

// Prints the default "Horizontal" and "Vertical" axes in each Update, which
// game controllers move; the eighth asks to quit.
struct PadProbe : Probe
{
    void Update()
    {
        char line[96];
        snprintf(line, sizeof(line), "axes %g %g", QuarnEngine::Input::GetAxisRaw(KavexStringNew("Horizontal")),
                 QuarnEngine::Input::GetAxisRaw(KavexStringNew("Vertical")));
        WriteLine(line);
        if (++m_Updates == 8)
            Quit();
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "PadProbe", PadProbe, Probe)
    KX_METHOD(Update)
KX_END()

// Prints, in its second Update, the plant controller's money and incident
// flags and the level holders that are active, after the set-ups of the
// controller and of the activated level have run.
struct PlantProbe : Probe
{
    QuarnEngine::GameObject* controllerObject;

    static bool IsActive(QuarnEngine::GameObject* gameObject)
    {
        static const KavexInternalCallSite<bool(QuarnEngine::GameObject*)> site(&gKavexClassSlot<QuarnEngine::GameObject>,
                                                                               "get_activeSelf", 0);
        return gameObject && site(gameObject);
    }

    void Update()
    {
        if (++m_Updates != 2)
            return;
        Game::GameController* controller = QuarnEngine::GetComponent<Game::GameController>(controllerObject);
        if (!controller)
        {
            WriteLine("plant no controller");
            return;
        }
        QuarnEngine::GameObject* const holders[] = {
            controller->levelObjects1, controller->levelObjects2,  controller->levelObjects3,  controller->levelObjects4,
            controller->levelObjects5, controller->levelObjects6,  controller->levelObjects7,  controller->levelObjects8,
            controller->levelObjects9, controller->levelObjects10, controller->levelObjects11, controller->levelObjects12};
        char line[160];
        snprintf(line, sizeof(line), "plant money %g incidents %d %d holders", controller->money,
                 static_cast<bool>(controller->incidentEnabled) ? 1 : 0, static_cast<bool>(controller->secondIncidentEnabled) ? 1 : 0);
        std::string text = line;
        for (int32_t i = 0; i < static_cast<int32_t>(sizeof(holders) / sizeof(holders[0])); ++i)
            if (IsActive(holders[i]))
                text += " " + std::to_string(i + 1);
        WriteLine(text.c_str());
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "PlantProbe", PlantProbe, Probe)
    kx.Field("controllerObject", &Self::controllerObject);
    KX_METHOD(Update)
KX_END()

// The playthroughs' frame observer: in each Update, one line with the run's
// frame and what the plant controller and the preferences hold then; each
// pause message of the application in a line of its own.
struct PlaythroughProbe : PlantProbe
{
    static KavexClass* const& TimeClass()
    {
        static KavexClass* const time = KavexClassFromName(KavexFindImage(kCoreModuleImage), "QuarnEngine", "Time");
        return time;
    }
    // The time scale as the frame's two deltas show it; -1 before the first delta.
    static float ObservedTimeScale()
    {
        static const KavexInternalCallSite<float()> scaled(&TimeClass(), "get_deltaTime", 0);
        static const KavexInternalCallSite<float()> unscaled(&TimeClass(), "get_unscaledDeltaTime", 0);
        const float step = unscaled();
        return step > 0.0f ? scaled() / step : -1.0f;
    }

    void Update()
    {
        Game::GameController* controller = QuarnEngine::GetComponent<Game::GameController>(controllerObject);
        if (!controller)
            return;
        // The guided level of the current level's holder (levels 1 to 4).
        const int32_t level = Game::PreferenceInt(Game::kCurrentLevelKey);
        QuarnEngine::GameObject* const guidedHolders[] = {controller->levelObjects1, controller->levelObjects2,
                                                          controller->levelObjects3, controller->levelObjects4};
        const Game::GuidedLevel* guided =
            level >= 1 && level <= 4 ? QuarnEngine::GetComponent<Game::GuidedLevel>(guidedHolders[level - 1]) : nullptr;
        const int stage = guided && !static_cast<bool>(guided->stagePending) ? 1 : 0;
        const int success = guided && !static_cast<bool>(guided->successPending) ? 1 : 0;
        const char* ending = IsActive(controller->endingHot) ? "hot" : IsActive(controller->endingCool) ? "cool" : "none";
        char line[320];
        snprintf(line, sizeof(line),
                 "observe %d level %d %d scale %g power %g heat %.1f money %g overloaded %d ticks %d sign %d light %d meltdown %d "
                 "ending %s buy %d stage %d success %d",
                 ShellRunFrame(), level, Game::PreferenceInt(Game::kHighestUnlockedLevelKey), ObservedTimeScale(), controller->powerInput,
                 controller->heat, controller->money, static_cast<bool>(controller->overloaded) ? 1 : 0, controller->overloadTicks,
                 IsActive(controller->overloadSign) ? 1 : 0, IsActive(controller->overloadLightObject) ? 1 : 0,
                 IsActive(controller->meltdownObject) ? 1 : 0, ending, IsActive(controller->buyButton) ? 1 : 0, stage, success);
        WriteLine(line);
    }
    void OnApplicationPause(bool paused)
    {
        const std::string line = "pause " + std::to_string(ShellRunFrame()) + (paused ? " true" : " false");
        WriteLine(line.c_str());
    }
};

KX_CLASS(kProbeImage, "QuarnProbe", "PlaythroughProbe", PlaythroughProbe, PlantProbe)
    KX_METHOD(Update)
    KX_METHOD(OnApplicationPause)
KX_END()
} // namespace QuarnProbe
