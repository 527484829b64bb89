// The plant controller's start, model step, income, counters, gauges and
// pause buttons, and its class registration.
#include "game/GameController.h"
#include "game/LevelProgress.h"
#include "game/Level01.h"
#include "game/NumberText.h"
#include "game/PlantKeys.h"
#include "game/SceneCalls.h"
#include "managed/AudioModule/AudioModuleTypes.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
using QuarnEngine::Api;
using QuarnEngine::Color;
using QuarnEngine::Vector3;
namespace UI = QuarnEngine::UI;

namespace
{
constexpr Color kCoolingLampOrange{1.0f, 0.4745098f, 0.0f, 1.0f};

// One repeating timed call on the controller: its method, first call after and period.
struct ScheduleEntry
{
    // Has to match a name registered at the end of the file, so a renamed method changes in both
    // places.
    const char* method;
    // SetUp swaps in the delay only for a value equal to kLateTick; a different negative number
    // would be passed on as it is.
    float firstCall; // negative: the controller's lateTickDelay
    float period;
};
constexpr float kLateTick = -1.0f;
// Thirteen entries for the thirteen target methods: the plant's twelve, then
// one of BrightenOverloadLight's own, so that no method gives up its entry to
// it. It runs after CheckMeltdown on the same times (equal due times keep
// their order), so it reads the overload count of that frame's check.
constexpr ScheduleEntry kSchedule[] = {
    {"BlinkIndicators", 0.0f, 0.5f},   {"CheckMeltdown", 0.0f, 1.0f},  {"Simulate", 0.0f, 0.1f},
    {"UpdateAlarm", 0.0f, 1.0f},       {"UpdateHeatIndicator", 0.0f, 1.0f}, {"RefreshCounters", 0.0f, 0.5f},
    {"RaiseWarning", 0.0f, 8.0f},      {"AddIncome", 0.0f, 0.5f},      {"UpdateGauges", 0.0f, 0.1f},
    {"StartIncident", 30.0f, 22.0f},   {"StartSecondIncident", kLateTick, 27.0f}, {"TickCountdown", 1.0f, 1.0f},
    {"BrightenOverloadLight", 0.0f, 1.0f},
};

UI::Slider* SliderOf(GameObject* gameObject)
{
    return ComponentOf<UI::Slider>(gameObject);
}

void ShowNumber(GameObject* textObject, float value)
{
    ComponentOf<UI::Text>(textObject)->set_text(IntegerText(value));
}

// Stretches the bar along x only. The share is not clamped here: callers divide a 0 to 100 value
// by 100, so fuel 50 gives 0.5.
void SetBarScale(GameObject* bar, float share)
{
    Api(TransformOf(bar))->set_localScale(Vector3(share, 1.0f, 1.0f));
}

// Replaces only the z angle; x and y are read back first so that the needle keeps its tilt in the
// panel.
void SetNeedle(GameObject* needle, float angle)
{
    QuarnEngine::TransformApi* transform = Api(TransformOf(needle));
    const Vector3 euler = transform->get_localRotation().get_eulerDegrees();
    transform->set_localEulerAngles(Vector3(euler.x, euler.y, angle));
}
} // namespace

// Fuel, reserve and condition start at 100, which is a full bar in Simulate. Both
// incident-enabling flags stay false, so the scheduled incident calls start nothing until
// something sets them.
void GameController::ctor()
{
    coreActivity = 1.0f;
    heat = 1.0f;
    output = 1.0f;
    pricePerUnit = 0.03f;
    outputLoss = 0.9f;
    heatCapacity = 1500.0f;
    outputCapacity = 400.0f;
    pressureCapacity = 100.0f;
    condition = 100.0f;
    fuel = 100.0f;
    reserve = 100.0f;
    running = KavexBoolean::From(true);
    coolingActive = KavexBoolean::From(true);
    incomeMultiplier = 1.0f;
}

// Levels count from 1: level 1 takes holders[0], level 12 takes holders[11]. Any other number
// gives null, which SetUp skips.
GameObject* GameController::LevelHolder(int32_t level) const
{
    GameObject* const holders[kLevelCount] = {levelObjects1, levelObjects2, levelObjects3,  levelObjects4,
                                              levelObjects5, levelObjects6, levelObjects7,  levelObjects8,
                                              levelObjects9, levelObjects10, levelObjects11, levelObjects12};
    return level >= 1 && level <= kLevelCount ? holders[level - 1] : nullptr;
}

void GameController::SetUp()
{
    const int32_t level = CurrentLevel();
    // Set before the schedule loop, which reads it. Only StartSecondIncident uses it: its calls
    // come at 40, 67, 94 seconds and so on, or from 160 on level 10.
    lateTickDelay = level == 10 ? 160.0f : 40.0f;
    overloadTicks = 0;
    overloaded = KavexBoolean::From(false);
    // Pause and both kinds of incident set the time scale to zero, and it is no field of this
    // controller, so each start restores it.
    SetTimeScale(1.0f);
    coolingLampMaterial->set_color(kCoolingLampOrange);

    for (const ScheduleEntry& entry : kSchedule)
        InvokeRepeating(this, entry.method, entry.firstCall == kLateTick ? lateTickDelay : entry.firstCall, entry.period);

    ReportLevelStarted(level);
    if (GameObject* holder = LevelHolder(level))
        SetShown(holder, true);
}

void GameController::ReportAtQuit()
{
    ReportLevelStillRunning();
}

void GameController::Simulate()
{
    UI::Slider* power = SliderOf(powerSliderObject);
    UI::Slider* cooling = SliderOf(coolingSliderObject);
    // A snapshot taken before the power-down below. At ten steps a second, 0.01 a step lowers the
    // slider by 0.1 a second.
    const PlantControls controls{power->get_normalizedValue(), cooling->get_normalizedValue(),
                                 SliderOf(reserveSliderObject)->get_normalizedValue(), CurrentLevel()};
    // The automatic power-down moves the slider; the model reads it next step.
    if (static_cast<bool>(incidentActive) && static_cast<bool>(autoPowerDown) && !static_cast<bool>(incidentShield))
        power->set_normalizedValue(controls.power - 0.01f);

    // Comes before the displays, which read the fields and so show this step's values.
    const VentSign vent = StepModel(controls);

    SetBarScale(fuelBar, fuel / 100.0f);
    const float red = static_cast<bool>(reinforcedCore) ? 0.75f : 1.0f;
    // Green and blue fade as the glow grows: glowShare 0.4 gives (1, 0.6, 0.6), and 1 gives pure
    // red. A reinforced core caps red at 0.75.
    coreTintMaterial->set_color(Color{red, 1.0f - glowShare, 1.0f - glowShare, 1.0f});
    SetBarScale(reserveBar, reserve / 100.0f);
    SetBarScale(conditionBar, condition / 100.0f);
    if (vent != VentSign::kUnchanged)
        SetShown(reliefVentSign, vent == VentSign::kShow);
    // Fuel of exactly zero does not stop the plant; it has to fall below.
    if (fuel < 0.0f)
        StopForNoFuel();
    // Asked before the overshoot check, so whatever BreakDown changes in the answer reaches the
    // sliders one step later.
    const bool usable = ControlsUsable();
    power->set_interactable(usable);
    cooling->set_interactable(usable);
    if (Overshoots())
        BreakDown();
}

void GameController::AddIncome()
{
    // The 0.5 matches the half-second period in kSchedule, so the two change together. Each
    // payment drops its fraction: a rate of 7 pays 3 per call, 6 a second, and a rate below 2 pays
    // nothing.
    money = money + static_cast<float>(TruncateToInt32(incomeRate * 0.5f));
}

void GameController::RefreshCounters()
{
    ShowNumber(heatText, heat);
    ShowNumber(incomeText, incomeRate);
    ShowNumber(moneyText, money);
    ShowNumber(outputText, output);
    ShowNumber(pressureText, pressure);
    ShowNumber(loadText, load);
}

void GameController::UpdateGauges()
{
    QuarnEngine::TransformApi* rod = Api(TransformOf(rodAssembly));
    const Vector3 position = rod->get_position();
    // The transform itself holds the rod's current height, so each call moves on from where the
    // last one left it.
    rod->set_position(Vector3(position.x, RodHeight(position.y, powerInput), position.z));

    // Adds to the present rotation: at full cooling 10 degrees a call, about 100 a second.
    Api(TransformOf(pump))->Rotate(Vector3(0.0f, 0.0f, 10.0f * coolingInput));
    QuarnEngine::AudioSource* sound = ComponentOf<QuarnEngine::AudioSource>(pump);
    // For cooling from 0 to 1 the pitch runs from 0.4 to 0.9 and the volume from 0 to 0.5, so a
    // stopped pump is silent.
    sound->set_pitch(0.4f + 0.5f * coolingInput);
    sound->set_volume(0.5f * coolingInput);

    SetNeedle(heatNeedle, NeedleAngle(heat, heatCapacity));
    SetNeedle(outputNeedle, NeedleAngle(output, outputCapacity));
    SetNeedle(pressureNeedle, NeedleAngle(pressure, pressureCapacity));
    SetNeedle(loadNeedle, LoadNeedleAngle(load));
}

void GameController::ShowPanel()
{
    SetShown(infoPanel, true);
}

void GameController::Pause()
{
    SetTimeScale(0.0f);
}

// Pauses are not counted: one call also ends a pause that an incident began.
void GameController::Resume()
{
    SetTimeScale(1.0f);
}
} // namespace Game

using Game::GameController;

KX_CLASS(Game::kGameImage, "Game", "GameController", GameController, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
// The list that declares the struct's fields also registers them, so a new field is added there
// alone.
#define GAME_CONTROLLER_REGISTER(type, name) kx.Field(#name, &Self::name);
    GAME_CONTROLLER_FIELDS(GAME_CONTROLLER_REGISTER)
#undef GAME_CONTROLLER_REGISTER
    kx.Method<&Self::ctor>(".ctor");
    // Registered under the engine's message name, not its own; the string is what gets it called.
    kx.Method<&Self::SetUp>("Start");
    kx.Method<&Self::ReportAtQuit>("OnApplicationQuit");
    KX_METHOD(Simulate)
    KX_METHOD(AddIncome)
    KX_METHOD(RefreshCounters)
    KX_METHOD(UpdateGauges)
    KX_METHOD(ShowPanel)
    KX_METHOD(Pause)
    KX_METHOD(Resume)
    KX_METHOD(RaiseWarning)
    KX_METHOD(BlinkIndicators)
    KX_METHOD(UpdateAlarm)
    KX_METHOD(UpdateHeatIndicator)
    KX_METHOD(CheckMeltdown)
    KX_METHOD(BrightenOverloadLight)
    KX_METHOD(SelectUpgrade)
    KX_METHOD(BuyUpgrade)
    KX_METHOD(BuyFuel)
    KX_METHOD(RepairCooling)
    KX_METHOD(StopForNoFuel)
    KX_METHOD(BreakDown)
    KX_METHOD(StartIncident)
    KX_METHOD(StartSecondIncident)
    KX_METHOD(TickCountdown)
    KX_METHOD(StartCountdown)
KX_END()
