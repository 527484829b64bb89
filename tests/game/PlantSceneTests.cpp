// The plant controller in a level scene built in memory, driven through the
// player loop on a virtual clock: its start, its schedule, and the scene
// objects its methods switch, move and write.
#include "managed/AudioModule/AudioModuleTypes.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include <string>
#include <utility>
#include <vector>
#include "game/PlantKeys.h"
#include "game/SceneCalls.h"
#include "game/StagedRepair.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "tests/game/PlantSceneSupport.h"
#include "tests/Support/ManagedCallTestSupport.h"

namespace PlantSceneTests
{
namespace
{
using QuarnEngine::Api;
using QuarnEngine::GetComponent;
namespace UI = QuarnEngine::UI;

// Meant for the power, cooling and reserve slider objects, the ones the scene gives a Slider
// script.
UI::Slider* SliderIn(QuarnEngine::GameObject* object)
{
    return GetComponent<UI::Slider>(object);
}

QuarnEngine::Color LampColor(QuarnEngine::Material* material)
{
    return material->get_color();
}

// Model steps so far: with every control at 0 and condition 100 each step
// adds exactly 0.45 to the core activity, which starts at 1.
int32_t StepsTaken(const Game::GameController& controller)
{
    // Adding 0.5 before the cast rounds to the nearest step. After four steps the activity is 2.8,
    // and 1.8 / 0.45 may come out just under 4, which a bare cast would turn into 3.
    return static_cast<int32_t>((controller.coreActivity - 1.0f) / 0.45f + 0.5f);
}

class PlantScene : public PlantSceneTest
{
};

// The stored fields keep their declared order: the model, the scene
// references with the twelve level holders, then the further state.
TEST_F(PlantScene, TheControllersFieldsAreInDeclaredOrder)
{
    std::vector<std::string> names;
    void* iterator = nullptr;
    int32_t lastOffset = 0;
    // The iterator starts null and is moved on by each call; a null field ends the walk.
    while (KavexField* field = KavexClassGetFields(gKavexClassSlot<Game::GameController>, &iterator))
    {
        names.push_back(KavexFieldGetName(field));
        // Offsets must strictly rise. As lastOffset starts at 0, the first field must lie above 0
        // as well.
        EXPECT_GT(KavexFieldGetOffset(field), lastOffset) << names.back();
        lastOffset = KavexFieldGetOffset(field);
    }
    // The three groups take indexes 0 to 31, 32 to 124 and 125 to 133. This is an ASSERT because
    // the anchors below index into `names`.
    ASSERT_EQ(names.size(), 32u + 93u + 9u);
    // The anchors include the first and last field of each group. A field inserted or lost moves
    // every anchor after it.
    const std::pair<size_t, const char*> anchors[] = {
        {0, "coreActivity"},     {18, "reserve"},         {19, "running"},       {31, "controlsLocked"},
        {32, "heatNeedle"},      {46, "coolingLampMaterial"}, {112, "levelObject"}, {113, "levelObjects1"},
        {124, "levelObjects12"}, {125, "lateTickDelay"},  {130, "selectedUpgrade"}, {133, "incidentTimerStart"},
    };
    for (const auto& [index, name] : anchors)
        EXPECT_EQ(names[index], name) << index;
}

TEST_F(PlantScene, StartSetsUpAndActivatesTheCurrentLevelsHolder)
{
    // Level 0 leaves the key absent and 13 lies past the last holder, so neither shows one. Level
    // 10 is the one case with the longer delay, 160 against 40.
    struct Case
    {
        int32_t level;
        float lateTickDelay;
        int32_t activeHolder; // 0: none
    } cases[] = {{0, 40.0f, 0}, {1, 40.0f, 1}, {10, 160.0f, 10}, {12, 40.0f, 12}, {13, 40.0f, 0}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.level);
        // Called by hand so that every case gets a new scene, clock and preferences. The first
        // TearDown undoes the framework's own SetUp, and the framework's TearDown cleans up after
        // the last case, so the calls stay paired.
        TearDown();
        SetUp();
        BuildScene(test.level);
        Game::GameController& c = Controller();
        // Set to wrong values between building and the first frame, so finding 0 and false
        // afterwards proves that the start reset them.
        c.overloadTicks = 4;
        c.overloaded = KavexBoolean::From(true);
        RunFrames(1);
        EXPECT_EQ(c.lateTickDelay, test.lateTickDelay);
        EXPECT_EQ(c.overloadTicks, 0);
        EXPECT_FALSE(static_cast<bool>(c.overloaded));
        EXPECT_EQ(TimeScale(), 1.0f);
        const QuarnEngine::Color lamp = LampColor(c.coolingLampMaterial);
        EXPECT_EQ(lamp.r, 1.0f);
        EXPECT_EQ(lamp.g, 0.4745098f);
        EXPECT_EQ(lamp.b, 0.0f);
        EXPECT_EQ(lamp.a, 1.0f);
        // Walks all holders, so it checks that the right one is shown and also that the others
        // stay hidden.
        for (int32_t level = 1; level <= Game::kLevelCount; ++level)
            EXPECT_EQ(IsShown(c.LevelHolder(level)), level == test.activeHolder) << level;
    }
}

// The schedule runs on game time: ten model steps per game second, none
// while the time scale is 0, and they go on after Resume.
TEST_F(PlantScene, TheModelStepsTenTimesAGameSecondAndStopsAtTimeScaleZero)
{
    BuildScene(1);
    RunFrames(1);
    // Later counts are taken relative to this one, so the step made in the first frame does not
    // blur them.
    const int32_t first = StepsTaken(Controller());
    EXPECT_EQ(first, 1) << "the first step is due at once";
    RunFrames(500); // ten seconds of 0.02 s frames; the clock's first frames start it
    // Ten seconds at ten steps a second make 100. One step either way is allowed because a step
    // can only run on a frame, and its due time may fall right at the edge of the span.
    EXPECT_NEAR(StepsTaken(Controller()) - first, 100, 1);

    Controller().Pause();
    EXPECT_EQ(TimeScale(), 0.0f);
    const int32_t paused = StepsTaken(Controller());
    // Two seconds pass on the real clock while game time stands still, so the count must match
    // exactly, without tolerance.
    RunFrames(100);
    EXPECT_EQ(StepsTaken(Controller()), paused);

    Controller().Resume();
    // 51 frames are 1.02 seconds, just over the one second that ten steps take.
    RunFrames(51);
    EXPECT_NEAR(StepsTaken(Controller()) - paused, 10, 1);
}

TEST_F(PlantScene, CountersAndGaugesShowTheModel)
{
    BuildScene(1);
    RunFrames(1);
    Game::GameController& c = Controller();
    // The fields are written directly and no frame runs after this, so the methods called below
    // work on exactly these values.
    c.heat = 750.0f;
    c.incomeRate = -0.5f;
    c.money = 2.99f;
    c.output = 200.0f;
    c.pressure = 3e10f;
    c.load = 10.0f;
    c.RefreshCounters();
    // The counters cut towards zero and do not round: -0.5 shows as 0 and 2.99 as 2. A value too
    // large for an int is held at the largest one, so 3e10 shows as 2147483647.
    EXPECT_EQ(TextOf(c.heatText), "750");
    EXPECT_EQ(TextOf(c.incomeText), "0");
    EXPECT_EQ(TextOf(c.moneyText), "2");
    EXPECT_EQ(TextOf(c.outputText), "200");
    EXPECT_EQ(TextOf(c.pressureText), "2147483647");
    EXPECT_EQ(TextOf(c.loadText), "10");

    c.powerInput = 1.0f;
    c.coolingInput = 0.5f;
    // Three different coordinates show that the gauge update moves the rods in y and keeps x and
    // z.
    Api(Game::TransformOf(c.rodAssembly))->set_position(QuarnEngine::Vector3(2.0f, 1.0f, 3.0f));
    c.UpdateGauges();
    const QuarnEngine::Vector3 rod = Api(Game::TransformOf(c.rodAssembly))->get_position();
    EXPECT_FLOAT_EQ(rod.x, 2.0f);
    // One call covers 4 percent of the way from 1.0 to 1.32, which gives 1.0128.
    EXPECT_FLOAT_EQ(rod.y, 1.0f + (1.32f - 1.0f) * 0.04f);
    EXPECT_FLOAT_EQ(rod.z, 3.0f);
    auto* sound = GetComponent<QuarnEngine::AudioSource>(c.pump);
    // With the cooling input at 0.5 the volume is 0.25, and the pitch is 0.4 plus that same 0.25,
    // so 0.65.
    EXPECT_FLOAT_EQ(sound->get_volume(), 0.25f);
    // The pitch is read from the native source behind the wrapper, which shows that the value got
    // through to the engine.
    EXPECT_FLOAT_EQ(static_cast<AudioSource*>(sound->m_CachedPtr)->GetPitch(), 0.4f + 0.25f);
    const QuarnEngine::Vector3 pump = Api(Game::TransformOf(c.pump))->get_localRotation().get_eulerDegrees();
    // The pump starts unrotated, so this is the turn made by a single call at this cooling input.
    EXPECT_NEAR(pump.z, 5.0f, 1e-3f);
    const QuarnEngine::Vector3 heatNeedle = Api(Game::TransformOf(c.heatNeedle))->get_localRotation().get_eulerDegrees();
    EXPECT_NEAR(heatNeedle.z, 2.0f, 1e-3f);
    const QuarnEngine::Vector3 loadNeedle = Api(Game::TransformOf(c.loadNeedle))->get_localRotation().get_eulerDegrees();
    // Angles read back lie between 0 and 360, so a needle set to -110 returns 250.
    EXPECT_NEAR(loadNeedle.z, 250.0f, 1e-3f) << "−110 degrees";
}

// A model step reaches the scene: bars, the vent sign, the slider lock and
// the automatic power-down; running out of fuel and a breakdown show.
TEST_F(PlantScene, TheModelStepSwitchesTheScene)
{
    BuildScene(1);
    RunFrames(1);
    Game::GameController& c = Controller();
    // Shown by hand because it starts hidden; the check that empty fuel hides it would otherwise
    // pass without any change.
    Show({c.fuelLoadedSign});
    c.fuel = 50.0f;
    c.reliefValveInstalled = KavexBoolean::From(true);
    c.heat = 1200.0f;
    c.coreActivity = 1200.0f;
    c.incidentActive = KavexBoolean::From(true);
    c.autoPowerDown = KavexBoolean::From(true);
    SliderIn(c.powerSliderObject)->set_normalizedValue(0.5f);
    // Locked beforehand, so the last slider check can tell that a step neither locks nor unlocks
    // the reserve slider.
    SliderIn(c.reserveSliderObject)->set_interactable(false);
    // Calling the step directly gives exactly one of them, with no timed call in between.
    c.Simulate();
    EXPECT_FLOAT_EQ(Api(Game::TransformOf(c.fuelBar))->get_localScale().x, 0.5f);
    EXPECT_TRUE(IsShown(c.reliefVentSign));
    // The automatic power-down takes 0.01 off the slider in one step, from 0.5 to 0.49.
    EXPECT_FLOAT_EQ(SliderIn(c.powerSliderObject)->get_normalizedValue(), 0.49f);
    EXPECT_FALSE(SliderIn(c.powerSliderObject)->get_interactable()) << "an incident locks the controls";
    EXPECT_FALSE(SliderIn(c.coolingSliderObject)->get_interactable());
    EXPECT_FALSE(SliderIn(c.reserveSliderObject)->get_interactable()) << "untouched";
    const QuarnEngine::Color tint = c.coreTintMaterial->get_color();
    // The tint loses green by the share of glow the same step worked out, so the expected value is
    // taken from the controller.
    EXPECT_FLOAT_EQ(tint.g, 1.0f - c.glowShare);

    // The incident is ended first, so that a lock after the next step can only come from the
    // missing fuel.
    c.incidentActive = KavexBoolean::From(false);
    c.fuel = -0.5f;
    c.Simulate();
    EXPECT_FALSE(static_cast<bool>(c.running));
    EXPECT_TRUE(IsShown(c.noFuelSign));
    EXPECT_FALSE(IsShown(c.fuelLoadedSign));
    EXPECT_FALSE(SliderIn(c.powerSliderObject)->get_interactable()) << "no fuel locks the controls";
    const QuarnEngine::Vector3 lever = Api(Game::TransformOf(c.fuelLever))->get_localPosition();
    EXPECT_FLOAT_EQ(lever.x, -38.62f);
    // Hidden by hand, so seeing it again proves that the next step shows it anew and does not just
    // leave it on.
    Game::SetShown(c.noFuelSign, false);
    const float heat = c.heat;
    c.Simulate();
    EXPECT_TRUE(IsShown(c.noFuelSign)) << "stopped again at every step below 0";
    EXPECT_NE(c.heat, heat) << "the model runs on";

    c.money = 300.0f;
    c.BuyFuel();
    EXPECT_EQ(c.money, 300.0f) << "money exactly 300 buys nothing";
    // The test is strictly greater than 300: 301 buys a full load of 100 and leaves 1.
    c.money = 301.0f;
    c.BuyFuel();
    EXPECT_TRUE(static_cast<bool>(c.running));
    EXPECT_EQ(c.fuel, 100.0f);
    EXPECT_EQ(c.money, 1.0f);
    EXPECT_FALSE(IsShown(c.noFuelSign));

    // With fuel back, this output and heat together make the cooling break within one step.
    c.output = 500.0f;
    c.heat = 3000.0f;
    c.Simulate();
    EXPECT_FALSE(static_cast<bool>(c.coolingActive));
    EXPECT_TRUE(IsShown(c.coolingBrokenSign));
    EXPECT_TRUE(IsShown(c.breakdownWarning));
    // The lamp's red was 1.0 after the start, so 0.01 shows that the breakdown recoloured it.
    EXPECT_EQ(LampColor(c.coolingLampMaterial).r, 0.01f);
    // This second step begins with the cooling already broken, which is the state the output check
    // needs.
    c.Simulate();
    EXPECT_EQ(c.output, 0.0f) << "no cooling, no output";
}

TEST_F(PlantScene, TheShopChargesAndAppliesEachUpgrade)
{
    BuildScene(1);
    RunFrames(1);
    Game::GameController& c = Controller();
    // Everything the purchases should hide is shown first, as a hidden object could not prove
    // anything.
    Show({c.buyButton, c.upgrade1Offer, c.upgrade2Offer, c.upgrade3Offer, c.upgrade4Offer, c.upgrade5Offer, c.upgrade6Offer,
          c.upgrade7Offer, c.upgrade8Offer, c.upgrade9Offer, c.fuelLoadedSign, c.coolingBrokenSign});
    // Half a unit below the first offer's price of 300. Selecting hides the buy button, and that
    // button is the only guard: buying anyway takes the full price and leaves -0.5.
    c.money = 299.5f;
    c.SelectUpgrade(KavexStringNew(Game::kUpgradeOffers[0].key));
    EXPECT_FALSE(IsShown(c.buyButton)) << "money short";
    c.BuyUpgrade();
    EXPECT_EQ(c.money, -0.5f) << "the purchase is not tested again";
    EXPECT_TRUE(static_cast<bool>(c.reliefValveInstalled));
    EXPECT_TRUE(IsShown(c.reliefValveObject));
    EXPECT_FALSE(IsShown(c.upgrade1Offer));
    // The purchase also rewrites the money text, where -0.5 is cut to 0.
    EXPECT_EQ(TextOf(c.moneyText), "0");

    // The button starts out shown here, so this checks that selecting at exactly the price does
    // not hide it.
    Show({c.buyButton});
    c.money = 300.0f;
    c.SelectUpgrade(KavexStringNew(Game::kUpgradeOffers[0].key));
    EXPECT_TRUE(IsShown(c.buyButton)) << "money equal to the cost";

    c.money = 10000.0f;
    // Starts at 2 because upgrade 1 is already bought. The offers count from 0, so upgrade 2 is at
    // index 1.
    for (int32_t upgrade = 2; upgrade <= Game::kUpgradeCount; ++upgrade)
    {
        c.SelectUpgrade(KavexStringNew(Game::kUpgradeOffers[upgrade - 1].key));
        c.BuyUpgrade();
    }
    // The eight prices of upgrades 2 to 9 add up to 4500, so 5500 is left. A price charged twice
    // or skipped would show here.
    EXPECT_FLOAT_EQ(c.money, 10000.0f - (450 + 400 + 250 + 650 + 400 + 1500 + 700 + 150));
    EXPECT_TRUE(static_cast<bool>(c.fuelFree));
    EXPECT_FALSE(IsShown(c.fuelLoadedSign));
    EXPECT_FLOAT_EQ(Api(Game::TransformOf(c.upgrade2MovedObject))->get_localPosition().x, -150.0f);
    EXPECT_TRUE(IsShown(c.upgrade3ObjectA) && IsShown(c.upgrade3ObjectB));
    EXPECT_TRUE(static_cast<bool>(c.autoPowerDown));
    EXPECT_TRUE(static_cast<bool>(c.incidentShield));
    EXPECT_TRUE(IsShown(c.upgrade6ObjectA) && IsShown(c.upgrade6ObjectB));
    EXPECT_EQ(c.incomeMultiplier, 2.5f);
    EXPECT_EQ(c.outputCapacity, 700.0f);
    EXPECT_EQ(TextOf(c.upgrade7Text), Game::kUpgrade7TextKey) << "the key itself, without a loaded language";
    EXPECT_TRUE(static_cast<bool>(c.reinforcedCore));
    EXPECT_EQ(c.heatCapacity, 2500.0f);
    EXPECT_EQ(c.pressureCapacity, 150.0f);
    EXPECT_EQ(TextOf(c.upgrade8TextA), Game::kUpgrade8TextAKey);
    EXPECT_EQ(TextOf(c.upgrade8TextB), Game::kUpgrade8TextBKey);
    EXPECT_TRUE(IsShown(c.upgrade9ObjectA) && IsShown(c.upgrade9ObjectB));
    // The offer of upgrade 1 was checked after its own purchase, so the list begins at 2.
    for (QuarnEngine::GameObject* offer : {c.upgrade2Offer, c.upgrade3Offer, c.upgrade4Offer, c.upgrade5Offer, c.upgrade6Offer,
                                           c.upgrade7Offer, c.upgrade8Offer, c.upgrade9Offer})
        EXPECT_FALSE(IsShown(offer));

    // A repair after upgrade 7 lights the lamp blue; only above 250.
    c.coolingActive = KavexBoolean::From(false);
    // The repair compares strictly, unlike the shop: exactly 250 does nothing, and 251 repairs and
    // leaves 1.
    c.money = 250.0f;
    c.RepairCooling();
    EXPECT_FALSE(static_cast<bool>(c.coolingActive));
    c.money = 251.0f;
    c.RepairCooling();
    EXPECT_TRUE(static_cast<bool>(c.coolingActive));
    EXPECT_EQ(c.money, 1.0f);
    // Blue was 0 in the lamp's colour after the start, so 1 tells the upgraded colour from the
    // first one.
    EXPECT_EQ(LampColor(c.coolingLampMaterial).b, 1.0f);
    EXPECT_FALSE(IsShown(c.coolingBrokenSign));
}

TEST_F(PlantScene, WarningsBlinkersAlarmAndHeatIndicator)
{
    BuildScene(1);
    RunFrames(1);
    Game::GameController& c = Controller();
    c.reliefValveInstalled = KavexBoolean::From(true);
    // Heat, output and load are at 0, so the pressure of 90 is the only value that could raise a
    // warning or light a lamp.
    c.heat = 0.0f;
    c.output = 0.0f;
    c.load = 0.0f;
    c.pressure = 90.0f;
    Show({c.alarmOffSign, c.coolCoreSign});
    c.RaiseWarning();
    EXPECT_FALSE(IsShown(c.pressureWarning)) << "the valve silences the pressure warning";
    // Each call flips the lamp while the pressure stays high, and the object and its flag must
    // change together.
    for (bool lit : {true, false, true})
    {
        c.BlinkIndicators();
        EXPECT_EQ(IsShown(c.pressureIndicator), lit);
        EXPECT_EQ(static_cast<bool>(c.pressureIndicatorLit), lit);
        EXPECT_FALSE(IsShown(c.heatIndicator));
    }
    // The loop ends with the lamp lit, so this call must switch off both the object and its flag.
    c.pressure = 0.0f;
    c.BlinkIndicators();
    EXPECT_FALSE(IsShown(c.pressureIndicator));
    EXPECT_FALSE(static_cast<bool>(c.pressureIndicatorLit));

    c.load = 8.0f;
    c.RaiseWarning();
    EXPECT_TRUE(IsShown(c.loadWarning));

    c.heat = 1300.0f;
    c.UpdateAlarm();
    c.UpdateHeatIndicator();
    EXPECT_TRUE(IsShown(c.alarmOnSign) && IsShown(c.alarmSound));
    EXPECT_FALSE(IsShown(c.alarmOffSign));
    EXPECT_TRUE(IsShown(c.hotCoreSign));
    EXPECT_FALSE(IsShown(c.coolCoreSign));
    // The order of the three heats matters, because between the two limits the alarm keeps its
    // last state: 1300 turns it on, 1250 leaves it on and 600 turns it off. Starting at 1250 would
    // find it off.
    c.heat = 1250.0f;
    c.UpdateAlarm();
    EXPECT_TRUE(IsShown(c.alarmOnSign)) << "kept between 0.8 and 0.85";
    c.heat = 600.0f;
    c.UpdateAlarm();
    c.UpdateHeatIndicator();
    EXPECT_FALSE(IsShown(c.alarmOnSign) || IsShown(c.alarmSound));
    EXPECT_TRUE(IsShown(c.alarmOffSign) && IsShown(c.coolCoreSign));
}

// On level 1 the first overload completes the tutorial and the meltdown still
// follows at the seventh check; the light brightens from the fifth.
TEST_F(PlantScene, OverloadLightAndMeltdown)
{
    BuildScene(1);
    RunFrames(1);
    Game::GameController& c = Controller();
    // The sound is on beforehand so that the meltdown can be seen to silence it.
    Show({c.alarmSound});
    // The frame run above may already have checked for a meltdown, so the count is cleared to make
    // the next call the first.
    c.overloadTicks = 0;
    c.heat = 1508.0f;
    c.CheckMeltdown();
    EXPECT_TRUE(IsShown(c.overloadSign));
    // The core is cool again from here on, yet the count goes on: once an overload has begun,
    // later checks do not need the heat.
    c.heat = 100.0f;
    auto* light = GetComponent<QuarnEngine::Light>(c.overloadLightObject);
    // Taken before any brightening, so the check below measures only the growth. The light acts on
    // calls 5 and 6, one unit each, which makes 2.
    const float range = light->get_range();
    for (int32_t call = 2; call <= 6; ++call)
    {
        c.CheckMeltdown();
        c.BrightenOverloadLight();
        EXPECT_EQ(IsShown(c.overloadLightObject), call >= 5) << call;
    }
    EXPECT_FLOAT_EQ(light->get_range(), range + 2.0f);
    EXPECT_FALSE(IsShown(c.meltdownObject));
    // The seventh check brings the meltdown. The heat is raised again just before it, because the
    // hot ending is the one expected.
    c.heat = 1516.0f;
    c.CheckMeltdown();
    EXPECT_TRUE(IsShown(c.meltdownObject));
    EXPECT_TRUE(IsShown(c.endingHot));
    EXPECT_FALSE(IsShown(c.endingCool) || IsShown(c.overloadSign) || IsShown(c.alarmSound));
    EXPECT_EQ(TimeScale(), 0.0f);
    // Resuming puts the time scale back, so a 0 after the next check must come from that check.
    c.Resume();
    c.CheckMeltdown();
    EXPECT_EQ(TimeScale(), 0.0f) << "every later check pauses again";
}

// A scene reference that is missing, or lacks the component a method uses,
// fails the call as a script's would, and the controller goes on.
TEST_F(PlantScene, MissingReferencesAndComponentsRaiseNullReference)
{
    BuildScene(1);
    RunFrames(1);
    Game::GameController& c = Controller();
    KavexClass* klass = gKavexClassSlot<Game::GameController>;
    // The panel's object is there but has no Text component, which makes this the
    // missing-component case; the null written below is the missing-reference case.
    KavexGCWriteBarrier(&c.heatText, c.infoPanel);
    EXPECT_EQ(CallManaged(ManagedMethod(klass, "RefreshCounters", 0), &c).exception, "NullReferenceException");
    KavexGCWriteBarrier(&c.infoPanel, nullptr);
    EXPECT_EQ(CallManaged(ManagedMethod(klass, "ShowPanel", 0), &c).exception, "NullReferenceException");
    // Both references are still broken here, so this also holds the model step to running without
    // them.
    EXPECT_EQ(CallManaged(ManagedMethod(klass, "Simulate", 0), &c).exception, "");
}

// The staged repair runs on its own timed call: 1.2 s, then every 3 s. The
// controller is not started, so no model step changes the condition or load.
TEST_F(PlantScene, StagedRepairRestoresTheConditionInThreeStages)
{
    // Without the start no model step is scheduled, so frames move only the repair's timed call.
    BuildScene(1, false);
    Game::GameController& c = Controller();
    c.condition = 40.0f;
    c.load = 0.0f;
    Game::StagedRepair& repair = AddStagedRepair();
    RunFrames(1);
    EXPECT_EQ(repair.step, 0);
    // Frame counts run on from row to row. With the frame above, 55 more reach about 1.1 seconds,
    // before the first call at 1.2, and 10 more pass it. Each further 150 frames are 3 seconds and
    // take in one call, which adds 20 to the condition and 2 to the load until three stages are
    // done.
    struct Stage
    {
        int32_t frames;
        float condition, load;
    } stages[] = {{55, 40.0f, 0.0f}, {10, 60.0f, 2.0f}, {150, 80.0f, 4.0f}, {150, 100.0f, 6.0f}, {150, 100.0f, 6.0f}};
    for (const Stage& stage : stages)
    {
        RunFrames(stage.frames);
        EXPECT_FLOAT_EQ(c.condition, stage.condition) << repair.step;
        EXPECT_FLOAT_EQ(c.load, stage.load) << repair.step;
    }
    // Three calls restore the condition and the fourth changes only the step count.
    EXPECT_EQ(repair.step, 4) << "later steps run and do nothing";
}
} // namespace
} // namespace PlantSceneTests
