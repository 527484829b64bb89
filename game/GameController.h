#pragma once
// "Game.dll": the plant controller of the level scene. It runs the plant
// model, the money, the shop, the supplies, the warnings and the overload;
// everything it does happens in its repeating timed calls and in the scene's
// button callbacks. The model's arithmetic (StepModel and the rules beside
// it) is kept apart from the scene calls, so its numbers can be checked
// without a scene.
#include <cstdint>
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine
{
struct Material;
}

namespace Game
{
inline constexpr const char kGameImage[] = "Game.dll";

using QuarnEngine::GameObject;
using QuarnEngine::Material;

// The stored fields, in declared order: type, name.
#define GAME_CONTROLLER_FIELDS(F)                                                                                         \
    /* Plant model and economy. */                                                                                       \
    F(float, coreActivity) F(float, heat) F(float, output) F(float, pressure) F(float, load) F(float, incomeRate)        \
    F(float, money) F(float, pricePerUnit) F(float, coolingInput) F(float, powerInput) F(float, outputLoss)               \
    F(float, heatCapacity) F(float, outputCapacity) F(float, pressureCapacity) F(float, condition) F(float, fuel)         \
    F(float, incidentTimer) F(float, secondIncidentCounter) F(float, reserve) F(KavexBoolean, running)                  \
    F(KavexBoolean, coolingActive) F(KavexBoolean, fuelFree) F(KavexBoolean, incidentShield)                            \
    F(KavexBoolean, incidentActive) F(KavexBoolean, secondIncidentActive) F(KavexBoolean, secondIncidentCountdown)      \
    F(KavexBoolean, autoPowerDown) F(KavexBoolean, reinforcedCore) F(KavexBoolean, secondIncidentEnabled)               \
    F(KavexBoolean, incidentEnabled) F(float, coolingFailure) F(float, controlsLocked)                                  \
    /* Scene references. */                                                                                              \
    F(GameObject*, heatNeedle) F(GameObject*, outputNeedle) F(GameObject*, pressureNeedle) F(GameObject*, loadNeedle)    \
    F(GameObject*, powerSliderObject) F(GameObject*, coolingSliderObject) F(GameObject*, heatText)                      \
    F(GameObject*, rodAssembly) F(GameObject*, pump) F(GameObject*, conditionBar) F(GameObject*, fuelLoadedSign)        \
    F(GameObject*, fuelBar) F(GameObject*, fuelLever) F(GameObject*, noFuelSign) F(Material*, coolingLampMaterial)     \
    F(GameObject*, coolingBrokenSign) F(GameObject*, breakdownWarning) F(GameObject*, upgrade9ObjectA)                  \
    F(GameObject*, upgrade9ObjectB) F(GameObject*, upgrade9Offer) F(GameObject*, upgrade2Offer)                         \
    F(GameObject*, upgrade3Offer) F(GameObject*, upgrade4Offer) F(GameObject*, upgrade5Offer)                           \
    F(GameObject*, upgrade6Offer) F(GameObject*, upgrade7Offer) F(GameObject*, upgrade8Offer)                           \
    F(GameObject*, upgrade2Object) F(GameObject*, upgrade2MovedObject) F(GameObject*, upgrade5Object)                   \
    F(GameObject*, incidentTimerText) F(GameObject*, incidentMessageA) F(GameObject*, incidentAnimatorObject)           \
    F(GameObject*, incidentMessageB) F(GameObject*, incidentMessageText) F(GameObject*, secondIncidentObjectA)          \
    F(GameObject*, secondIncidentObjectB) F(GameObject*, upgrade3ObjectA) F(GameObject*, upgrade3ObjectB)               \
    F(GameObject*, secondIncidentPanel) F(GameObject*, reserveSliderObject) F(GameObject*, reserveBar)                  \
    F(GameObject*, upgrade6ObjectA) F(GameObject*, upgrade6ObjectB) F(GameObject*, upgrade8TextA)                       \
    F(GameObject*, upgrade8TextB) F(GameObject*, upgrade7Text) F(GameObject*, coolCoreSign) F(GameObject*, hotCoreSign) \
    F(Material*, coreTintMaterial) F(GameObject*, moneyText) F(GameObject*, incomeText) F(GameObject*, outputText)      \
    F(GameObject*, pressureText) F(GameObject*, loadText) F(GameObject*, infoPanel) F(GameObject*, reliefVentSign)      \
    F(GameObject*, heatIndicator) F(KavexBoolean, heatIndicatorLit) F(GameObject*, outputIndicator)                     \
    F(KavexBoolean, outputIndicatorLit) F(GameObject*, pressureIndicator) F(KavexBoolean, pressureIndicatorLit)         \
    F(GameObject*, loadIndicator) F(KavexBoolean, loadIndicatorLit) F(GameObject*, heatWarningA)                        \
    F(GameObject*, outputWarning) F(GameObject*, pressureWarning) F(GameObject*, loadWarning)                           \
    F(GameObject*, heatWarningB) F(GameObject*, alarmOnSign) F(GameObject*, alarmOffSign) F(GameObject*, alarmSound)    \
    F(GameObject*, meltdownObject) F(GameObject*, endingCool) F(GameObject*, endingHot) F(GameObject*, overloadSign)    \
    F(GameObject*, overloadLightObject) F(GameObject*, buyButton) F(GameObject*, reliefValveObject)                     \
    F(GameObject*, levelObject) F(GameObject*, levelObjects1) F(GameObject*, levelObjects2)                             \
    F(GameObject*, levelObjects3) F(GameObject*, levelObjects4) F(GameObject*, levelObjects5)                           \
    F(GameObject*, levelObjects6) F(GameObject*, levelObjects7) F(GameObject*, levelObjects8)                           \
    F(GameObject*, levelObjects9) F(GameObject*, levelObjects10) F(GameObject*, levelObjects11)                         \
    F(GameObject*, levelObjects12)                                                                                      \
    /* Further state. */                                                                                                 \
    F(float, lateTickDelay) F(float, incomeMultiplier) F(float, glowShare) F(int32_t, overloadTicks)                   \
    F(KavexBoolean, overloaded) F(KavexString*, selectedUpgrade) F(KavexBoolean, reliefValveInstalled)                  \
    F(GameObject*, upgrade1Offer) F(float, incidentTimerStart)

inline constexpr int32_t kLevelCount = 12;

// What the controls read in one model step.
struct PlantControls
{
    float power;   // the power slider's normalized value
    float cooling; // the cooling slider's normalized value
    float reserve; // the reserve slider's normalized value
    int32_t level; // the current-level key
};

// The relief valve's verdict on one step.
enum class VentSign : int32_t
{
    kUnchanged,
    kShow,
    kHide,
};

// The warning pop-up a call picks.
enum class Warning : int32_t
{
    kNone,
    kHeatA,
    kHeatB,
    kPressure,
    kOutput,
    kLoad,
};

// A two-state display with hysteresis: what a call does to it.
enum class Switch : int32_t
{
    kKeep,
    kOn,
    kOff,
};

// What one overload check shows, beyond counting.
struct OverloadCheck
{
    bool overloadedNow; // this call saw an overload
    bool light;         // the overload light is shown
    bool meltdown;      // the meltdown ends the level
    bool firstMeltdown; // ... for the first time: later calls repeat the ending
    bool hotEnding;     // ... with the hot ending
};

// What one second of the incidents' countdowns changes on the display.
struct IncidentTick
{
    bool message;        // the first kind's message and pause, three seconds in
    bool incidentEnded;  // the first kind ended: its message hides
    bool secondEnded;    // the second kind ended: its second object hides
    bool countdownEnded; // the second kind's countdown panel hides
};

// The blinking indicators' rules, in their order: heat, output, pressure, load.
struct BlinkRules
{
    bool heat, output, pressure, load;
};

struct GameController : QuarnEngine::KavexBehaviour
{
#define GAME_CONTROLLER_DECLARE(type, name) type name;
    GAME_CONTROLLER_FIELDS(GAME_CONTROLLER_DECLARE)
#undef GAME_CONTROLLER_DECLARE

    // The start values; everything else starts zero, false or null.
    void ctor();

    // Messages, schedule entries and button callbacks.
    void SetUp();
    // As the application quits: a level still running is named in the log.
    void ReportAtQuit();
    void Simulate();
    void AddIncome();
    void RefreshCounters();
    void UpdateGauges();
    void ShowPanel();
    void Pause();
    void Resume();
    void RaiseWarning();
    void BlinkIndicators();
    void UpdateAlarm();
    void UpdateHeatIndicator();
    void CheckMeltdown();
    void BrightenOverloadLight();
    void SelectUpgrade(KavexString* key);
    void BuyUpgrade();
    void BuyFuel();
    void RepairCooling();
    void StopForNoFuel();
    void BreakDown();
    // Random incidents and their countdown; each start draws its chance.
    void StartIncident();
    void StartSecondIncident();
    void TickCountdown();
    void StartCountdown();

    // The model's arithmetic, without scene calls.
    // Steps 1 to 14 of a model step on the fields; tells what the vent sign does.
    VentSign StepModel(const PlantControls& controls);
    // Whether the power and cooling sliders take input.
    bool ControlsUsable() const;
    // Whether the output overshoots its capacity: the cooling breaks down.
    bool Overshoots() const { return output > outputCapacity + 1.0f; }
    Warning PickWarning(float randomValue) const;
    BlinkRules Blinking() const;
    Switch AlarmSwitch() const;
    Switch HeatIndicatorSwitch() const;
    // Latches and counts; tells what the call shows.
    OverloadCheck CountOverload();
    // The incidents' rules on the fields, given the draws (0..1).
    bool IncidentMayStart(float chance) const;
    // An incident of the first kind lasting 22 × length + 6 seconds.
    void BeginIncident(float length);
    // Tells whether the second kind started.
    bool BeginSecondIncident(float chance);
    // One second of both incidents' countdowns; tells what the call shows.
    IncidentTick CountIncidents();

    GameObject* LevelHolder(int32_t level) const;
};

// The gauges' numbers.
// The rod assembly's next height toward 1.32 × power.
float RodHeight(float y, float power);
// A needle's local z angle: 114 degrees at 0, −110 at full capacity.
float NeedleAngle(float value, float capacity);
float LoadNeedleAngle(float load);
} // namespace Game
