// The plant's random incidents. The first kind blocks the cooling and the
// controls for 6 to 28 seconds; the second kind pauses the game and drives
// the core up and the fuel down each second until its countdown runs out.
#include "game/GameController.h"
#include "game/NumberText.h"
#include "game/PlantKeys.h"
#include "game/SceneCalls.h"
#include "managed/AnimationModule/AnimationModuleTypes.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "managed/SharedInternals/ScriptRuntimeApi.h"

namespace Game
{
namespace
{
constexpr float kIncidentChance = 0.17f;
constexpr float kSecondIncidentChance = 0.25f;
constexpr float kShortestIncident = 6.0f;
constexpr float kIncidentSpread = 22.0f;
// The first kind shows its message when its timer has counted down this
// many seconds: the countdown's tick in the second the incident starts
// counts the first, so the message comes two seconds in.
constexpr float kMessageDelay = 3.0f;
constexpr float kSecondIncidentCoreRise = 42.0f;
constexpr float kSecondIncidentFuelUse = 3.0f;
// Counter values past which the second kind ends and its panel hides.
constexpr float kSecondIncidentEndCount = 5.0f;
constexpr float kCountdownPanelEndCount = 7.0f;
} // namespace

bool GameController::IncidentMayStart(float chance) const
{
    return chance < kIncidentChance && !static_cast<bool>(incidentActive) && static_cast<bool>(incidentEnabled);
}

void GameController::BeginIncident(float length)
{
    incidentTimer = kIncidentSpread * length + kShortestIncident;
    incidentTimerStart = incidentTimer;
    incidentActive = KavexBoolean::From(true);
}

bool GameController::BeginSecondIncident(float chance)
{
    if (!(chance < kSecondIncidentChance) || static_cast<bool>(secondIncidentActive) ||
        !static_cast<bool>(secondIncidentEnabled))
        return false;
    secondIncidentActive = KavexBoolean::From(true);
    return true;
}

IncidentTick GameController::CountIncidents()
{
    IncidentTick tick{};
    incidentTimer -= 1.0f;
    tick.message = static_cast<bool>(incidentActive) && incidentTimer == incidentTimerStart - kMessageDelay;
    if (incidentTimer < 1.0f && static_cast<bool>(incidentActive))
    {
        incidentActive = KavexBoolean::From(false);
        tick.incidentEnded = true;
    }
    if (static_cast<bool>(secondIncidentActive))
    {
        coreActivity += kSecondIncidentCoreRise;
        if (!static_cast<bool>(fuelFree))
            fuel -= kSecondIncidentFuelUse;
    }
    if (static_cast<bool>(secondIncidentCountdown))
    {
        secondIncidentCounter += 1.0f;
        if (secondIncidentCounter > kSecondIncidentEndCount)
        {
            secondIncidentActive = KavexBoolean::From(false);
            tick.secondEnded = true;
        }
        if (secondIncidentCounter > kCountdownPanelEndCount)
        {
            secondIncidentCountdown = KavexBoolean::From(false);
            tick.countdownEnded = true;
        }
    }
    return tick;
}

void GameController::StartIncident()
{
    // The length is drawn only for an incident that starts.
    if (!IncidentMayStart(RandomValue()))
        return;
    BeginIncident(RandomValue());
    ComponentOf<QuarnEngine::Animator>(incidentAnimatorObject)->SetTrigger(KavexStringNew(kIncidentTrigger));
}

void GameController::StartSecondIncident()
{
    if (!BeginSecondIncident(RandomValue()))
        return;
    SetShown(secondIncidentObjectA, true);
    SetShown(secondIncidentObjectB, true);
    SetTimeScale(0.0f);
}

void GameController::StartCountdown()
{
    secondIncidentCounter = 0.0f;
    secondIncidentCountdown = KavexBoolean::From(true);
    SetShown(secondIncidentPanel, true);
}

void GameController::TickCountdown()
{
    const IncidentTick tick = CountIncidents();
    // The timer text follows the timer also while no incident runs.
    ComponentOf<QuarnEngine::UI::Text>(incidentTimerText)->set_text(IntegerText(incidentTimer));
    if (tick.message)
    {
        ComponentOf<QuarnEngine::UI::Text>(incidentMessageText)->set_text(IntegerText(incidentTimer));
        SetShown(incidentMessageB, true);
        SetTimeScale(0.0f);
        SetShown(incidentMessageA, true);
    }
    if (tick.incidentEnded)
    {
        SetShown(incidentMessageB, false);
        SetShown(incidentMessageA, false);
    }
    if (tick.secondEnded)
        SetShown(secondIncidentObjectB, false);
    if (tick.countdownEnded)
        SetShown(secondIncidentPanel, false);
}
} // namespace Game
