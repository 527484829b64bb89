// The plant model's arithmetic: one step of the core, the heat, the output,
// the pressure, the economy and the wear, and the rules the warnings and the
// overload read. No scene calls here.
#include <algorithm>
#include "game/GameController.h"

namespace Game
{
namespace
{
bool Is(KavexBoolean flag)
{
    return static_cast<bool>(flag);
}
} // namespace

// Advances the model by one step and returns what the vent sign should do. The order matters:
// inputs are settled first, then core activity, heat and output, and pressure and income follow
// from the new values.
VentSign GameController::StepModel(const PlantControls& controls)
{
    if (coreActivity < 0.0f)
        coreActivity = 0.0f;
    if (output < 1.0f)
        output = 1.0f;
    if (load < 0.0f)
        load = 0.0f;
    else if (load > 10.0f)
        load = 10.0f;

    powerInput = controls.power;
    coolingInput = controls.cooling;
    if (Is(incidentActive) && !Is(incidentShield))
        coolingInput = 0.0f;
    if (coolingFailure == 1.0f)
        coolingInput = 0.0f;

    // Firing needs more than 5 in reserve. The refill below runs in the same step, so a reserve of
    // 50 ends at 49.1, a net cost of 0.9.
    if (controls.reserve == 1.0f && reserve > 5.0f)
    {
        coreActivity -= 30.0f;
        reserve -= 1.1f;
    }
    if (reserve < 100.0f)
        reserve += 0.2f;

    // The reserve control can push the heat to −1 and below, where (heat + 1)
    // would divide by zero or flip sign and the model would run to NaN; the
    // divisors never go below 1, which changes nothing while the heat is at
    // least 0.
    const float c = condition / 100.0f;
    // Heat and output from before the step. Core cooling uses both old values, while the new
    // output uses the new heat with the old output.
    const float h = heat;
    const float p = output;
    float next = 0.0f;
    if (Is(coolingActive))
    {
        // With h = 99, p = 50, full cooling and no failure, the fraction is 50 / 100 and cooling
        // takes 5 off the activity. Once output exceeds heat by more than 1 the term changes sign.
        coreActivity = coreActivity + powerInput * 13.0f * c + c * 0.45f +
                       (1.0f - coolingFailure) * (-10.0f * coolingInput * (h - p + 1.0f) / std::max(h + 1.0f, 1.0f));
        heat = h + (coreActivity - h) * 0.01f;
        next = p - outputLoss + 3.0f * coolingInput * (heat - p + 1.0f) / std::max(heat + 1.0f, 1.0f);
    }
    else
    {
        coreActivity = coreActivity + powerInput * 13.0f * c + c * 0.45f;
        // Heat closes 1% of its gap to the activity per step. In this branch next stays 0, so
        // output and income drop to 0.
        heat = h + (coreActivity - h) * 0.01f;
    }
    output = next;
    // Pressure reaches its capacity when heat is at 75% of its own.
    pressure = pressureCapacity * (heat / heatCapacity * 4.0f / 3.0f);
    incomeRate = next * pricePerUnit * incomeMultiplier;

    if (controls.level >= 5)
        condition -= 0.037f;
    load -= 0.01f;
    if (condition < 0.0f)
        condition = 0.0f;
    if (load > 0.0f && !Is(fuelFree))
        fuel -= load / 50.0f;

    // Zero up to 40% of heat capacity, then rising from there: 90% gives 0.5.
    glowShare = heat > 0.4f * heatCapacity ? heat / heatCapacity - 0.4f : 0.0f;

    if (!Is(reliefValveInstalled))
        return VentSign::kUnchanged;
    const float limit = 0.95f * pressureCapacity;
    if (pressure > limit)
    {
        pressure = limit;
        // Venting adds more load than the 0.01 shed above, so load grows by 0.004 per step while
        // the valve works.
        load += 0.014f;
        return VentSign::kShow;
    }
    return pressure < limit ? VentSign::kHide : VentSign::kUnchanged;
}

bool GameController::ControlsUsable() const
{
    return Is(running) && !(Is(incidentActive) && !Is(incidentShield)) && coolingFailure != 1.0f && controlsLocked != 1.0f;
}

// The first match wins, so heat hides the other warnings; the random value only chooses between
// the two heat variants.
Warning GameController::PickWarning(float randomValue) const
{
    if (heat > 0.7f * heatCapacity)
        return randomValue > 0.5f ? Warning::kHeatA : Warning::kHeatB;
    if (pressure > 0.7f * pressureCapacity && !Is(reliefValveInstalled))
        return Warning::kPressure;
    if (output > 0.8f * outputCapacity)
        return Warning::kOutput;
    if (load > 7.0f)
        return Warning::kLoad;
    return Warning::kNone;
}

BlinkRules GameController::Blinking() const
{
    // Unlike PickWarning, these flags are independent of each other, and pressure blinks even with
    // a relief valve fitted.
    return {heat > 0.7f * heatCapacity, output > 0.8f * outputCapacity, pressure > 0.7f * pressureCapacity, load > 7.0f};
}

// The gap between 85% and 80% stops flicker. With a valve, heat at 86% switches on, 82% keeps the
// state and 79% switches off, unless a second incident holds it on.
Switch GameController::AlarmSwitch() const
{
    const bool valve = Is(reliefValveInstalled);
    const bool second = Is(secondIncidentActive);
    Switch result = Switch::kKeep;
    if (heat > 0.85f * heatCapacity || (pressure > 0.85f * pressureCapacity && !valve) || second)
        result = Switch::kOn;
    if (heat < 0.8f * heatCapacity && (pressure < 0.8f * pressureCapacity || valve) && !second)
        result = Switch::kOff;
    return result;
}

Switch GameController::HeatIndicatorSwitch() const
{
    Switch result = Switch::kKeep;
    if (heat > 0.65f * heatCapacity)
        result = Switch::kOn;
    if (heat < 0.45f * heatCapacity)
        result = Switch::kOff;
    return result;
}

OverloadCheck GameController::CountOverload()
{
    OverloadCheck check{};
    check.overloadedNow = heat > heatCapacity + 7.0f || pressure > pressureCapacity + 3.0f;
    // The flag is not cleared here, so counting goes on in later calls even after heat and
    // pressure fall. The light starts at the fifth tick and the meltdown at the seventh.
    if (check.overloadedNow)
        overloaded = KavexBoolean::From(true);
    if (Is(overloaded))
        overloadTicks += 1;
    check.light = overloadTicks >= 5;
    check.meltdown = overloadTicks >= 7;
    check.firstMeltdown = overloadTicks == 7;
    check.hotEnding = check.meltdown && heat > heatCapacity + 15.0f;
    return check;
}

float RodHeight(float y, float power)
{
    // Moves 4% of the remaining way to 1.32 * power per call: from 0 at full power, 0.0528 first.
    return y + (1.32f * power - y) * 0.04f;
}

float NeedleAngle(float value, float capacity)
{
    // Zero gives 114 degrees, half of capacity 2 and full capacity -110. The value is not clamped,
    // and capacity must not be zero.
    return 114.0f - 224.0f * value / capacity;
}

float LoadNeedleAngle(float load)
{
    // The same scale with a fixed capacity of 10, the upper bound StepModel puts on load.
    return 114.0f + 224.0f * (load / -10.0f);
}
} // namespace Game
