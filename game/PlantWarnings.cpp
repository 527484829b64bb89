// The plant controller's warnings, alarm, indicators, overload and meltdown.
#include "game/GameController.h"
#include "game/Level01.h"
#include "game/LevelProgress.h"
#include "game/SceneCalls.h"
#include "managed/CoreModule/CoreRenderingTypes.h"

namespace Game
{
namespace
{
// A blinking indicator: toggled while its rule holds, else hidden and unlit.
void Blink(GameObject* indicator, KavexBoolean& lit, bool rule)
{
    // While the rule holds, successive calls give lit, unlit, lit; once it fails, the next call
    // gives unlit whatever the state was. A new blink therefore starts lit.
    const bool nowLit = rule && !static_cast<bool>(lit);
    SetShown(indicator, nowLit);
    lit = KavexBoolean::From(nowLit);
}

// A two-state pair: the first shown and the second hidden when on, and the other way round when off.
void Apply(Switch change, GameObject* onSign, GameObject* offSign)
{
    // Without this return, kKeep would fail both comparisons below and hide both signs.
    if (change == Switch::kKeep)
        return;
    SetShown(onSign, change == Switch::kOn);
    SetShown(offSign, change == Switch::kOff);
}
} // namespace

void GameController::RaiseWarning()
{
    // The draw is made only when the heat rule holds.
    const bool hot = heat > 0.7f * heatCapacity;
    GameObject* picked = nullptr;
    // With heatCapacity at 2500, as upgrade 8 sets it, heat must pass 1750 for a random draw;
    // otherwise PickWarning gets 0.
    switch (PickWarning(hot ? RandomValue() : 0.0f))
    {
    case Warning::kHeatA: picked = heatWarningA; break;
    case Warning::kHeatB: picked = heatWarningB; break;
    case Warning::kPressure: picked = pressureWarning; break;
    case Warning::kOutput: picked = outputWarning; break;
    case Warning::kLoad: picked = loadWarning; break;
    // Leaves before Restart, which would otherwise be handed the null in picked.
    case Warning::kNone: return;
    }
    Restart(picked);
}

void GameController::BlinkIndicators()
{
    // The rules are taken once, so all four indicators follow the same reading of the plant.
    const BlinkRules rules = Blinking();
    Blink(heatIndicator, heatIndicatorLit, rules.heat);
    Blink(outputIndicator, outputIndicatorLit, rules.output);
    Blink(pressureIndicator, pressureIndicatorLit, rules.pressure);
    Blink(loadIndicator, loadIndicatorLit, rules.load);
}

void GameController::UpdateAlarm()
{
    const Switch change = AlarmSwitch();
    // Keeps the sound as it is too; the comparison below would turn it off for kKeep.
    if (change == Switch::kKeep)
        return;
    Apply(change, alarmOnSign, alarmOffSign);
    SetShown(alarmSound, change == Switch::kOn);
}

void GameController::UpdateHeatIndicator()
{
    Apply(HeatIndicatorSwitch(), hotCoreSign, coolCoreSign);
}

// Works in stages from one CountOverload result: the sign, then the light, then the ending. A
// meltdown is acted on only if the light stage is also reached.
void GameController::CheckMeltdown()
{
    const OverloadCheck check = CountOverload();
    if (check.overloadedNow)
    {
        SetShown(overloadSign, true);
        if (CurrentLevel() == 1)
            ComponentOf<Level01>(levelObject)->CompleteTutorial();
    }
    if (!check.light)
        return;
    SetShown(overloadLightObject, true);
    if (!check.meltdown)
        return;
    SetShown(alarmSound, false);
    SetShown(meltdownObject, true);
    // Hides the sign that this same call may have shown above, leaving the ending in its place.
    SetShown(overloadSign, false);
    SetTimeScale(0.0f);
    SetShown(check.hotEnding ? endingHot : endingCool, true);
    // The steps above may repeat on a later call, but the outcome is reported only when the check
    // marks the first meltdown.
    if (check.firstMeltdown)
        ReportLevelOutcome("ended in a meltdown");
}

void GameController::BrightenOverloadLight()
{
    if (overloadTicks < 5)
        return;
    QuarnEngine::Light* light = ComponentOf<QuarnEngine::Light>(overloadLightObject);
    // Growth builds on the light's own current values: three calls past the threshold take a range
    // of 10 to 13, and nothing here caps it.
    light->set_range(light->get_range() + 1.0f);
    light->set_intensity(light->get_intensity() + 1.0f);
}
} // namespace Game
