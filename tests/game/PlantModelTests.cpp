// The plant model's numbers, checked on a controller without a scene: the
// model step, income, the warning and overload rules, the gauges' numbers
// and the staged repair.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include "game/GameController.h"
#include "game/NumberText.h"
#include "game/PlantKeys.h"
#include "game/StagedRepair.h"

namespace Game
{
namespace
{
// A controller with its start values and no scene.
GameController StartValues()
{
    // The braces zero every field first, so whatever the constructor leaves alone is 0 and not
    // indeterminate.
    GameController controller{};
    controller.ctor();
    return controller;
}

// The default level of 1 is below 5, where the condition starts to decay, so tests that don't name
// a level keep their condition constant.
PlantControls Controls(float power, float cooling, float reserve = 0.0f, int32_t level = 1)
{
    return PlantControls{power, cooling, reserve, level};
}

TEST(PlantModel, StartValues)
{
    // The other tests change only the fields they are about and rely on these values for the rest.
    // The capacities matter most: 1500, 400 and 100 are what the limits in the later cases are
    // worked out from.
    const GameController c = StartValues();
    EXPECT_EQ(c.coreActivity, 1.0f);
    EXPECT_EQ(c.heat, 1.0f);
    EXPECT_EQ(c.output, 1.0f);
    EXPECT_EQ(c.pricePerUnit, 0.03f);
    EXPECT_EQ(c.outputLoss, 0.9f);
    EXPECT_EQ(c.heatCapacity, 1500.0f);
    EXPECT_EQ(c.outputCapacity, 400.0f);
    EXPECT_EQ(c.pressureCapacity, 100.0f);
    EXPECT_EQ(c.condition, 100.0f);
    EXPECT_EQ(c.fuel, 100.0f);
    EXPECT_EQ(c.reserve, 100.0f);
    EXPECT_TRUE(static_cast<bool>(c.running));
    EXPECT_TRUE(static_cast<bool>(c.coolingActive));
    EXPECT_FALSE(static_cast<bool>(c.fuelFree));
    EXPECT_EQ(c.incomeMultiplier, 1.0f);
    EXPECT_EQ(c.money, 0.0f);
    EXPECT_EQ(c.overloadTicks, 0);
    EXPECT_EQ(c.selectedUpgrade, nullptr);
}

// With the controls at 0 and condition 100 the core gains 0.45 a step and the
// heat closes 1% of its gap; cooling then carries heat into output.
TEST(PlantModel, CoreHeatAndOutputFollowTheControls)
{
    GameController c = StartValues();
    c.coreActivity = 20.0f;
    c.heat = 10.0f;
    c.StepModel(Controls(0.0f, 0.0f));
    EXPECT_EQ(c.coreActivity, 20.0f + 0.45f);
    // The heat follows the core's new value, not the one before the step: the gap is 20.45 - 10,
    // so the heat becomes 10.1045.
    EXPECT_EQ(c.heat, 10.0f + (20.45f - 10.0f) * 0.01f);
    EXPECT_FLOAT_EQ(c.output, 1.0f - 0.9f) << "no cooling: only the loss";
    // Pressure reaches its full 100 at three quarters of the heat capacity: 1125 / 1500 * 4 / 3 =
    // 1.
    EXPECT_FLOAT_EQ(c.pressure, 100.0f * (c.heat / 1500.0f * 4.0f / 3.0f));
    // The rate is taken from the output after the loss: 0.1 * 0.03 = 0.003.
    EXPECT_FLOAT_EQ(c.incomeRate, c.output * 0.03f);

    // Power and cooling, condition 50: the heat gap over (H + 1) cools the core.
    GameController d = StartValues();
    // Half the condition halves both the core's gain from power and its steady 0.45.
    d.condition = 50.0f;
    d.coreActivity = 100.0f;
    d.heat = 99.0f;
    d.output = 9.0f;
    d.StepModel(Controls(0.5f, 0.25f));
    // In numbers: 100 + 3.25 + 0.225 - 2.275 = 101.2. The cooling term uses the heat and output
    // from before the step, 99 and 9, so its divisor is 99 + 1.
    const float core = 100.0f + 0.5f * 13.0f * 0.5f + 0.5f * 0.45f + (-10.0f * 0.25f * (99.0f - 9.0f + 1.0f) / 100.0f);
    // Single precision without fused operations: the same formulas agree bit for bit.
    EXPECT_EQ(d.coreActivity, core);
    const float heat = 99.0f + (core - 99.0f) * 0.01f;
    EXPECT_EQ(d.heat, heat);
    // Here the heat is the new one, about 99.022, while the output is still the old 9: 8.1 + 0.75
    // * 91.022 / 100.022 gives about 8.78. Changing the order of the updates in the step would
    // break these exact comparisons.
    EXPECT_EQ(d.output, 9.0f - 0.9f + 3.0f * 0.25f * (heat - 9.0f + 1.0f) / (heat + 1.0f));
    EXPECT_EQ(d.pressure, 100.0f * (heat / 1500.0f * 4.0f / 3.0f));
    EXPECT_EQ(d.powerInput, 0.5f);
    EXPECT_EQ(d.coolingInput, 0.25f);
}

TEST(PlantModel, StepStartsFromClampedValues)
{
    // Each field starts outside its range: the core below 0, the output below 1, the load above
    // 10.
    GameController c = StartValues();
    c.coreActivity = -5.0f;
    c.output = 0.0f;
    c.load = 12.0f;
    c.StepModel(Controls(0.0f, 0.0f));
    EXPECT_EQ(c.coreActivity, 0.45f) << "from 0";
    EXPECT_FLOAT_EQ(c.output, 0.1f) << "from 1";
    EXPECT_FLOAT_EQ(c.load, 9.99f) << "from 10";
    // Clamping happens at the start of a step and not at its end, so the load may be left at -0.01
    // until the next step lifts it to 0 again.
    c.load = -3.0f;
    c.StepModel(Controls(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(c.load, -0.01f) << "from 0";
}

TEST(PlantModel, ReserveSpendsOnlyAboveFiveAndRegrowsUnclamped)
{
    struct Case
    {
        float slider, reserve, expectedReserve, expectedCoreChange;
    } cases[] = {
        {1.0f, 5.0f, 5.2f, 0.45f},           // the test is reserve > 5
        {1.0f, 5.1f, 4.2f, 0.45f - 30.0f},   // spent: −1.1 then +0.2
        {0.99f, 50.0f, 50.2f, 0.45f},        // only the slider at exactly 1 spends
        {0.0f, 99.9f, 100.1f, 0.45f},        // the increment is not clamped
        {0.0f, 100.1f, 100.1f, 0.45f},       // no longer grows
    };
    for (const Case& test : cases)
    {
        GameController c = StartValues();
        // High enough that losing 30 does not reach the clamp at 0: a spending step ends at 100 +
        // 0.45 - 30 = 70.45. Heat equals the core so that only the reserve and the steady gain
        // show in the result.
        c.coreActivity = 100.0f;
        c.heat = 100.0f;
        c.reserve = test.reserve;
        c.StepModel(Controls(0.0f, 0.0f, test.slider));
        EXPECT_FLOAT_EQ(c.reserve, test.expectedReserve) << test.reserve;
        EXPECT_FLOAT_EQ(c.coreActivity, 100.0f + test.expectedCoreChange) << test.reserve;
    }
}

TEST(PlantModel, ConditionDecaysFromLevelFiveAndStopsAtZero)
{
    // Levels 5 and 12 lose the same 0.037, so the loss does not grow with the level. In the last
    // case 0.02 - 0.037 would be negative and is held at 0.
    struct Case
    {
        int32_t level;
        float condition, expected;
    } cases[] = {{0, 80.0f, 80.0f}, {4, 80.0f, 80.0f}, {5, 80.0f, 80.0f - 0.037f}, {12, 80.0f, 80.0f - 0.037f}, {5, 0.02f, 0.0f}};
    for (const Case& test : cases)
    {
        GameController c = StartValues();
        c.condition = test.condition;
        c.StepModel(Controls(0.0f, 0.0f, 0.0f, test.level));
        EXPECT_FLOAT_EQ(c.condition, test.expected) << test.level;
    }
}

TEST(PlantModel, LoadDrainsFuelUnlessFuelIsFree)
{
    GameController c = StartValues();
    c.load = 5.0f;
    c.StepModel(Controls(0.0f, 0.0f));
    // The load first falls by its 0.01 a step, and the drain is then a fiftieth of what remains:
    // 4.99 / 50 = 0.0998, which leaves 99.9002.
    EXPECT_FLOAT_EQ(c.fuel, 100.0f - 4.99f / 50.0f);
    GameController free = StartValues();
    free.load = 5.0f;
    free.fuelFree = KavexBoolean::From(true);
    free.StepModel(Controls(0.0f, 0.0f));
    EXPECT_EQ(free.fuel, 100.0f);
    GameController empty = StartValues();
    empty.StepModel(Controls(0.0f, 0.0f));
    // After the step the load is -0.01. The fuel must not grow from that, hence the exact
    // comparison with 100.
    EXPECT_EQ(empty.fuel, 100.0f) << "a load of 0 drains nothing";
}

TEST(PlantModel, CoolingIsCutByIncidentsAndTheCoolingFailure)
{
    // An incident cuts the cooling to 0 unless the shield is up. The failure acts only at exactly
    // 1; at 0.5 the slider's 0.6 passes through unchanged.
    struct Case
    {
        bool incident, shield;
        float failure, expected;
    } cases[] = {{false, false, 0.0f, 0.6f}, {true, false, 0.0f, 0.0f}, {true, true, 0.0f, 0.6f}, {false, false, 1.0f, 0.0f},
                 {false, false, 0.5f, 0.6f}};
    for (const Case& test : cases)
    {
        GameController c = StartValues();
        c.incidentActive = KavexBoolean::From(test.incident);
        c.incidentShield = KavexBoolean::From(test.shield);
        c.coolingFailure = test.failure;
        c.StepModel(Controls(0.0f, 0.6f));
        EXPECT_EQ(c.coolingInput, test.expected) << test.incident << test.shield << test.failure;
    }
}

TEST(PlantModel, BrokenCoolingGivesNoOutputAndTheCoreTintFollowsTheHeat)
{
    GameController c = StartValues();
    // The cooling slider is at full below, to show that broken cooling ignores it: the output
    // drops straight to 0 instead of merely losing 0.9, and the income rate goes with it.
    c.coolingActive = KavexBoolean::From(false);
    c.coreActivity = 900.0f;
    c.heat = 900.0f;
    c.StepModel(Controls(0.0f, 1.0f));
    EXPECT_EQ(c.output, 0.0f);
    EXPECT_EQ(c.incomeRate, 0.0f);
    EXPECT_EQ(c.coreActivity, 900.45f) << "no cooling term";
    // The glow is the heat's share of capacity above 0.4: about 900 / 1500 - 0.4 = 0.2.
    EXPECT_FLOAT_EQ(c.glowShare, c.heat / 1500.0f - 0.4f);

    GameController cool = StartValues();
    cool.heat = 600.0f; // exactly 0.4 of the capacity, before the step's small rise
    // With the core at 0 the step pulls the heat down by 1% of the gap, to about 594. Its share of
    // 0.396 is under 0.4, so the glow is held at 0 and does not go negative.
    cool.coreActivity = 0.0f;
    cool.StepModel(Controls(0.0f, 0.0f));
    EXPECT_EQ(cool.glowShare, 0.0f);
}

TEST(PlantModel, ReliefValveHoldsThePressureAtNinetyFivePercent)
{
    // At heat 1200 the uncapped pressure would be about 106.7. With the valve it is held at 95,
    // the sign is shown and the load gains 0.014 against its usual loss of 0.01, ending at 3.004.
    // At 300 the pressure is about 26.7, so the valve has nothing to do and the sign is hidden.
    // Without a valve the sign is left as it is and the pressure passes 100.
    struct Case
    {
        bool valve;
        float heat;
        VentSign sign;
        bool capped;
        float loadRise;
    } cases[] = {
        {true, 1200.0f, VentSign::kShow, true, 0.014f},
        {true, 300.0f, VentSign::kHide, false, 0.0f},
        {false, 1200.0f, VentSign::kUnchanged, false, 0.0f},
    };
    for (const Case& test : cases)
    {
        GameController c = StartValues();
        c.reliefValveInstalled = KavexBoolean::From(test.valve);
        c.coreActivity = test.heat;
        c.heat = test.heat;
        c.load = 3.0f;
        EXPECT_EQ(c.StepModel(Controls(0.0f, 0.0f)), test.sign) << test.heat;
        EXPECT_FLOAT_EQ(c.pressure, test.capped ? 95.0f : 100.0f * (c.heat / 1500.0f * 4.0f / 3.0f)) << test.heat;
        EXPECT_FLOAT_EQ(c.load, 3.0f - 0.01f + test.loadRise) << test.heat;
    }
}

TEST(PlantModel, ControlsTakeInputByTheFourWayRule)
{
    // Four things must hold: the plant runs, no incident is active without the shield, the failure
    // is not 1 and the lock is not 1. Both numbers are compared for equality, so 0.5 and 2 in the
    // last case block nothing.
    struct Case
    {
        bool running, incident, shield;
        float failure, locked;
        bool usable;
    } cases[] = {
        {true, false, false, 0.0f, 0.0f, true},  {false, false, false, 0.0f, 0.0f, false},
        {true, true, false, 0.0f, 0.0f, false},  {true, true, true, 0.0f, 0.0f, true},
        {true, false, false, 1.0f, 0.0f, false}, {true, false, false, 0.0f, 1.0f, false},
        {true, false, false, 0.5f, 2.0f, true},
    };
    for (const Case& test : cases)
    {
        GameController c = StartValues();
        c.running = KavexBoolean::From(test.running);
        c.incidentActive = KavexBoolean::From(test.incident);
        c.incidentShield = KavexBoolean::From(test.shield);
        c.coolingFailure = test.failure;
        c.controlsLocked = test.locked;
        EXPECT_EQ(c.ControlsUsable(), test.usable) << test.running << test.incident << test.shield << test.failure << test.locked;
    }
}

TEST(PlantModel, OutputBeyondCapacityPlusOneBreaksTheCooling)
{
    GameController c = StartValues();
    // Exactly capacity + 1 is still within the limit; only more than 401 breaks the cooling.
    c.output = 401.0f;
    EXPECT_FALSE(c.Overshoots());
    c.output = 401.5f;
    EXPECT_TRUE(c.Overshoots());
    // The limit follows the field, so the same output of 401.5 is fine again once the capacity is
    // 700.
    c.outputCapacity = 700.0f;
    EXPECT_FALSE(c.Overshoots());
}

// The reserve drives the heat below −1, where (heat + 1) would divide by
// zero or by a negative number: the model must stay finite, and no step may
// blow up (dividing by a tiny negative once sent the heat to −8.5e5 and the
// output past the breakdown limit).
TEST(PlantModel, TheReserveControlNeverDrivesTheModelToInfinityOrNaN)
{
    GameController c = StartValues();
    float lowest = c.heat;
    for (int step = 0; step < 10000; ++step)
    {
        // A slider at 1 spends the reserve on every step while it is above 5. From 100 it loses a
        // net 0.9 a step and nears 5 after about 106 steps; after that it regrows by 0.2 and is
        // spent again every few steps, so the pull on the core comes back throughout the run.
        c.StepModel(Controls(0.0f, 0.185f, 1.0f));
        lowest = std::fmin(lowest, c.heat);
        const float values[] = {c.coreActivity, c.heat, c.output, c.pressure, c.load, c.incomeRate, c.reserve, c.fuel, c.glowShare};
        for (float value : values)
            ASSERT_TRUE(std::isfinite(value)) << "step " << step;
        // A finite but huge jump would pass the isfinite check, so the heat and the core are
        // bounded as well.
        ASSERT_GT(c.heat, -100.0f) << "step " << step;
        ASSERT_GT(c.coreActivity, -100.0f) << "step " << step;
        ASSERT_FALSE(c.Overshoots()) << "step " << step;
    }
    // Without this the test could pass by never reaching the heat it is about.
    EXPECT_LT(lowest, -1.0f) << "the heat reached the region that divided by zero";
}

// From start values with full power and no cooling the pressure limit
// (capacity + 3) is passed once the heat exceeds 1158.75, long before the
// heat limit (capacity + 7); with the relief valve the pressure stays at 95
// and the heat decides.
TEST(PlantModel, FullPowerWithoutCoolingOverloadsOnPressureFirst)
{
    for (bool valve : {false, true})
    {
        GameController c = StartValues();
        c.reliefValveInstalled = KavexBoolean::From(valve);
        int steps = 0;
        // The step cap ends the loop if neither limit is ever passed, and the ASSERT after it then
        // fails.
        while (!(c.heat > c.heatCapacity + 7.0f || c.pressure > c.pressureCapacity + 3.0f) && steps < 100000)
        {
            // At full condition the core gains 13 + 0.45 = 13.45 a step, and the heat follows by
            // 1% of the gap.
            c.StepModel(Controls(1.0f, 0.0f));
            ++steps;
        }
        ASSERT_LT(steps, 100000);
        if (valve)
        {
            EXPECT_GT(c.heat, 1507.0f);
            EXPECT_EQ(c.pressure, 95.0f);
        }
        else
        {
            // The pressure limit of 103 solved for heat: 103 / 100 * 3 / 4 * 1500 = 1158.75.
            EXPECT_GT(c.heat, 1158.75f);
            EXPECT_LT(c.heat, 1170.0f) << "the first step past the pressure limit";
            EXPECT_GT(c.pressure, 103.0f);
        }
    }
}

TEST(PlantModel, IncomeAddsHalfTheRateTruncated)
{
    // Half of 7 is 3.5, of which 3 is added, while the money's own 0.5 is kept. Half of -3
    // truncates toward zero to -1, so 10 becomes 9. Half of 1.9 adds nothing, and a NaN rate also
    // counts as 0 and does not spoil the money.
    struct Case
    {
        float rate, money, expected;
    } cases[] = {{1.9f, 10.0f, 10.0f}, {-3.0f, 10.0f, 9.0f}, {7.0f, 0.5f, 3.5f}, {std::nanf(""), 4.0f, 4.0f}};
    for (const Case& test : cases)
    {
        GameController c = StartValues();
        c.incomeRate = test.rate;
        c.money = test.money;
        c.AddIncome();
        EXPECT_EQ(c.money, test.expected) << test.rate;
    }
}

TEST(PlantNumbers, TruncationIsTowardZeroSaturatingAndNaNSafe)
{
    // Converting a float outside the int32_t range, or a NaN, is undefined in C++, so the function
    // has to settle these cases itself: too large gives the maximum, too small the minimum, NaN
    // gives 0.
    struct Case
    {
        float value;
        int32_t expected;
    } cases[] = {
        {-0.5f, 0},
        {2.99f, 2},
        {-3.7f, -3},
        {3e10f, std::numeric_limits<int32_t>::max()},
        {-3e10f, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::max()},
        {-std::numeric_limits<float>::infinity(), std::numeric_limits<int32_t>::min()},
        {std::nanf(""), 0},
        {2147483520.0f, 2147483520}, // the largest float below 2^31
    };
    for (const Case& test : cases)
        EXPECT_EQ(TruncateToInt32(test.value), test.expected) << test.value;
}

TEST(PlantWarnings, PopUpRulesInOrder)
{
    // The first rule that holds wins, in the order heat, pressure, output, load. Each case
    // silences the rule before it, so the next one shows through. The draw matters only for heat,
    // where it chooses between two texts: above 0.5 is A, and 0.5 itself is B.
    struct Case
    {
        float heat, pressure, output, load;
        bool valve;
        float draw;
        Warning expected;
    } cases[] = {
        {1051.0f, 90.0f, 390.0f, 9.0f, false, 0.51f, Warning::kHeatA},
        {1051.0f, 90.0f, 390.0f, 9.0f, false, 0.5f, Warning::kHeatB},
        {1050.0f, 90.0f, 390.0f, 9.0f, false, 0.9f, Warning::kPressure}, // heat at exactly 0.7: strict
        {1050.0f, 90.0f, 390.0f, 9.0f, true, 0.9f, Warning::kOutput},    // the valve silences the pressure
        {0.0f, 70.0f, 320.0f, 9.0f, false, 0.9f, Warning::kLoad},
        {0.0f, 70.0f, 320.0f, 7.0f, false, 0.9f, Warning::kNone},
    };
    for (const Case& test : cases)
    {
        GameController c = StartValues();
        c.heat = test.heat;
        c.pressure = test.pressure;
        c.output = test.output;
        c.load = test.load;
        c.reliefValveInstalled = KavexBoolean::From(test.valve);
        EXPECT_EQ(c.PickWarning(test.draw), test.expected) << test.heat << " " << test.pressure << " " << test.load;
    }
}

TEST(PlantWarnings, BlinkRulesAreStrictAndIgnoreTheValve)
{
    GameController c = StartValues();
    // Each value sits exactly on its limit: 0.7 of 1500, 0.8 of 400, 0.7 of 100, and a load of 7.
    // None may blink until it goes above.
    c.heat = 1050.0f;
    c.output = 320.0f;
    c.pressure = 70.0f;
    c.load = 7.0f;
    BlinkRules rules = c.Blinking();
    EXPECT_FALSE(rules.heat || rules.output || rules.pressure || rules.load);
    c.heat = 1051.0f;
    c.output = 321.0f;
    c.pressure = 90.0f;
    c.load = 7.5f;
    // The valve keeps the pressure from raising a pop-up warning, but the pressure still blinks.
    c.reliefValveInstalled = KavexBoolean::From(true);
    rules = c.Blinking();
    EXPECT_TRUE(rules.heat && rules.output && rules.pressure && rules.load);
}

TEST(PlantWarnings, AlarmAndHeatIndicatorHaveHysteresis)
{
    // Between the two limits the answer is kKeep, so a value hovering near a limit does not make
    // the switch flicker. For the alarm the heat limits are 1275 and 1200, with pressure cases of
    // 86 for on and 82 for keep; for the indicator they are 975 and 675. A second incident turns
    // the alarm on whatever the heat is.
    struct Case
    {
        float heat, pressure;
        bool valve, secondIncident;
        Switch alarm, indicator;
    } cases[] = {
        {1276.0f, 0.0f, false, false, Switch::kOn, Switch::kOn},
        {1250.0f, 0.0f, false, false, Switch::kKeep, Switch::kOn},  // between 0.8 and 0.85
        {1100.0f, 0.0f, false, false, Switch::kOff, Switch::kOn},
        {800.0f, 0.0f, false, false, Switch::kOff, Switch::kKeep},  // between 0.45 and 0.65
        {600.0f, 0.0f, false, false, Switch::kOff, Switch::kOff},
        {600.0f, 86.0f, false, false, Switch::kOn, Switch::kOff},
        {600.0f, 90.0f, true, false, Switch::kOff, Switch::kOff},   // the valve silences the pressure part
        {600.0f, 82.0f, false, false, Switch::kKeep, Switch::kOff},
        {600.0f, 0.0f, false, true, Switch::kOn, Switch::kOff},
    };
    for (const Case& test : cases)
    {
        GameController c = StartValues();
        c.heat = test.heat;
        c.pressure = test.pressure;
        c.reliefValveInstalled = KavexBoolean::From(test.valve);
        c.secondIncidentActive = KavexBoolean::From(test.secondIncident);
        EXPECT_EQ(c.AlarmSwitch(), test.alarm) << test.heat << " " << test.pressure;
        EXPECT_EQ(c.HeatIndicatorSwitch(), test.indicator) << test.heat;
    }
}

// The latch holds: one check over the limit, then normal heat, still gives
// the light at the fifth call and the meltdown at the seventh.
TEST(PlantOverload, TheLatchCountsToTheLightAndTheMeltdown)
{
    // The same countdown is run twice and differs only in the heat at the seventh call, since that
    // alone decides which ending is reported; the heat that started the count plays no part.
    for (float finalHeat : {100.0f, 1516.0f})
    {
        GameController c = StartValues();
        // One above the heat limit of capacity + 7 = 1507.
        c.heat = 1508.0f;
        const OverloadCheck first = c.CountOverload();
        EXPECT_TRUE(first.overloadedNow);
        EXPECT_EQ(c.overloadTicks, 1);
        c.heat = 100.0f;
        for (int call = 2; call <= 6; ++call)
        {
            const OverloadCheck check = c.CountOverload();
            EXPECT_FALSE(check.overloadedNow);
            // Calls 2 to 4 expect no light, calls 5 and 6 the light, and none of them a meltdown
            // yet.
            EXPECT_EQ(check.light, call >= 5) << call;
            EXPECT_FALSE(check.meltdown) << call;
        }
        c.heat = finalHeat;
        const OverloadCheck seventh = c.CountOverload();
        EXPECT_TRUE(seventh.meltdown);
        EXPECT_EQ(seventh.hotEnding, finalHeat > 1515.0f);
    }
    GameController calm = StartValues();
    calm.heat = 1507.0f;
    calm.pressure = 103.0f;
    EXPECT_FALSE(calm.CountOverload().overloadedNow) << "both limits are strict";
    // A check within the limits must not start the count.
    EXPECT_EQ(calm.overloadTicks, 0);
    // The pressure alone is enough; the heat is still exactly at its limit.
    calm.pressure = 103.5f;
    EXPECT_TRUE(calm.CountOverload().overloadedNow);
}

TEST(PlantGauges, NeedlesAndRod)
{
    // The needle sweeps 224 degrees, from 114 at zero to -110 at full scale, so half scale stands
    // at 114 - 112 = 2. The load uses the same sweep over a scale of 0 to 10.
    EXPECT_EQ(NeedleAngle(0.0f, 1500.0f), 114.0f);
    EXPECT_EQ(NeedleAngle(1500.0f, 1500.0f), -110.0f);
    EXPECT_EQ(NeedleAngle(200.0f, 400.0f), 2.0f);
    EXPECT_EQ(LoadNeedleAngle(0.0f), 114.0f);
    EXPECT_EQ(LoadNeedleAngle(10.0f), -110.0f);
    EXPECT_FLOAT_EQ(RodHeight(0.0f, 1.0f), 1.32f * 0.04f);
    EXPECT_FLOAT_EQ(RodHeight(1.0f, 0.0f), 0.96f);
}

TEST(PlantRepair, ThreeStagesFromFortyThenNothing)
{
    GameController c = StartValues();
    // Stages 1 to 3 add 20 each, taking 40 to 100. Stages 4 and 5 are applied as well, to show
    // that they change nothing.
    c.condition = 40.0f;
    c.load = 1.0f;
    const float expected[] = {60.0f, 80.0f, 100.0f, 100.0f, 100.0f};
    for (int32_t stage = 1; stage <= 5; ++stage)
    {
        ApplyRepairStage(c, stage);
        EXPECT_FLOAT_EQ(c.condition, expected[stage - 1]) << stage;
    }
    // Checked once after all five calls: the load has risen by 6 in total.
    EXPECT_FLOAT_EQ(c.load, 7.0f);
}

TEST(PlantShopTable, CostsInOrderAndDistinctKeys)
{
    // The order is part of what is checked: swapping two offers in the table fails here even if
    // their costs are right.
    const float costs[kUpgradeCount] = {300, 450, 400, 250, 650, 400, 1500, 700, 150};
    for (int32_t i = 0; i < kUpgradeCount; ++i)
    {
        EXPECT_EQ(kUpgradeOffers[i].cost, costs[i]) << i + 1;
        // Comparing each key with the earlier ones covers every pair once. The texts are compared,
        // not the pointers.
        for (int32_t j = 0; j < i; ++j)
            EXPECT_STRNE(kUpgradeOffers[i].key, kUpgradeOffers[j].key);
    }
}
} // namespace
} // namespace Game
