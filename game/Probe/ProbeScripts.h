#pragma once
// The probe scripts' common classes: Probe, which prints through its native
// call and quits on its third Update, and PlantProbe, which reads the plant
// controller. The game headers the probes share come through here.
#include <array>
#include <cstdio>
#include <string>
#include "game/GameController.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"
#include "managed/SharedInternals/ScriptRuntimeApi.h"

namespace QuarnProbe
{
inline constexpr const char kProbeImage[] = "QuarnProbe.dll";

// The text with every character outside ASCII shown as "?".
inline std::string AsciiText(const KavexString* text)
{
    std::string ascii;
    for (int32_t i = 0; text && i < text->m_Length; ++i)
        ascii += text->m_Chars[i] < 128 ? static_cast<char>(text->m_Chars[i]) : '?';
    return ascii;
}

struct Probe : QuarnEngine::KavexBehaviour
{
    int32_t m_Updates;

    void WriteLine(const char* text) { WriteLine(KavexStringNew(text)); }
    void WriteLine(KavexString* text)
    {
        static const KavexInternalCallSite<void(Probe*, KavexString*)> site(&gKavexClassSlot<Probe>, "WriteLine", 1);
        site(this, text);
    }
    // The line "TEXT cpu NS wall NS alloc NAME USED COUNT ...": the main
    // thread's clocks and the memory manager's statistics.
    void WriteMemoryStatistics(const char* text)
    {
        static const KavexInternalCallSite<void(Probe*, KavexString*)> site(&gKavexClassSlot<Probe>, "WriteMemoryStatistics", 1);
        site(this, KavexStringNew(text));
    }
    static void CollectGarbage()
    {
        static const KavexInternalCallSite<void()> site(&gKavexClassSlot<Probe>, "CollectGarbage", 0);
        site();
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

    static std::array<QuarnEngine::GameObject*, 12> HoldersOf(const Game::GameController& controller)
    {
        return {controller.levelObjects1, controller.levelObjects2,  controller.levelObjects3,  controller.levelObjects4,
                controller.levelObjects5, controller.levelObjects6,  controller.levelObjects7,  controller.levelObjects8,
                controller.levelObjects9, controller.levelObjects10, controller.levelObjects11, controller.levelObjects12};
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
        const std::array<QuarnEngine::GameObject*, 12> holders = HoldersOf(*controller);
        char line[160];
        snprintf(line, sizeof(line), "plant money %g incidents %d %d holders", controller->money,
                 static_cast<bool>(controller->incidentEnabled) ? 1 : 0, static_cast<bool>(controller->secondIncidentEnabled) ? 1 : 0);
        std::string text = line;
        for (int32_t i = 0; i < static_cast<int32_t>(holders.size()); ++i)
            if (IsActive(holders[i]))
                text += " " + std::to_string(i + 1);
        WriteLine(text.c_str());
    }
};
} // namespace QuarnProbe
