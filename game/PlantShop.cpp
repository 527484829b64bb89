// The plant controller's shop and supplies: upgrades, fuel and cooling
// repairs, and what running out of fuel and a breakdown show.
#include <cstring>
#include "game/GameController.h"
#include "game/NumberText.h"
#include "game/PlantKeys.h"
#include "game/SceneCalls.h"
#include "managed/Localization/LocalizationService.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "managed/SharedInternals/ScriptRuntimeApi.h"

namespace Game
{
using QuarnEngine::Api;
using QuarnEngine::Color;
using QuarnEngine::Vector3;

namespace
{
// Applies the shop's purchases and the plant's two supply failures to the controller's state and
// its scene objects together. An upgrade takes two calls: SelectUpgrade stores a key, then
// BuyUpgrade looks that stored key up in kUpgradeOffers, charges for it and switches on its
// effect. BuyFuel undoes the state, signs and lever pose set by StopForNoFuel, and RepairCooling
// undoes the lamp, flag and sign set by BreakDown, so a change to one of a pair usually needs its
// counterpart in the other.
constexpr Color kLampOrange{1.0f, 0.4745098f, 0.0f, 1.0f};
constexpr Color kLampBlue{0.0f, 0.4745098f, 1.0f, 1.0f};
constexpr Color kLampDark{0.01f, 0.01f, 0.01f, 1.0f};

// Ordinal equality of a managed string and an ASCII key.
bool KeyEquals(KavexString* text, const char* key)
{
    // A null string matches no key, so BuyUpgrade with a null selection charges nothing.
    if (!text)
        return false;
    const size_t length = strlen(key);
    // Lengths must agree first, which also keeps the loop from indexing past the end of the
    // managed string.
    if (static_cast<size_t>(text->m_Length) != length)
        return false;
    for (size_t i = 0; i < length; ++i)
    {
        if (KavexStringGetChars(text)[i] != static_cast<char16_t>(key[i]))
            return false;
    }
    return true;
}

// The text of the key in the player's language.
void ShowLocalizedText(GameObject* textObject, const char* key)
{
    ComponentOf<QuarnEngine::UI::Text>(textObject)->set_text(QuarnLocalization::LocalizationService::get_Instance()->GetTextValue(KavexStringNew(key)));
}

// Both values are local, so a pose is relative to the lever's parent.
void PoseLever(GameObject* lever, Vector3 euler, Vector3 position)
{
    QuarnEngine::TransformApi* transform = Api(TransformOf(lever));
    transform->set_localEulerAngles(euler);
    transform->set_localPosition(position);
}
} // namespace

// Stores the choice even when it can't be paid for. The comparison is strict: for an offer costing
// 500, money of 499 hides the buy button, while 500 leaves it as it was.
void GameController::SelectUpgrade(KavexString* key)
{
    // The reference goes through the write barrier instead of a plain assignment, so that the
    // garbage collector learns of the store.
    KavexGCWriteBarrier(&selectedUpgrade, key);
    for (const UpgradeOffer& offer : kUpgradeOffers)
    {
        if (KeyEquals(key, offer.key) && money < offer.cost)
            SetShown(buyButton, false);
    }
}

void GameController::BuyUpgrade()
{
    // Upgrades count from 1 but the table from 0, so case 7 is matched and charged by entry 6. The
    // table's order and the case numbers must stay in step.
    for (int32_t upgrade = 1; upgrade <= kUpgradeCount; ++upgrade)
    {
        if (!KeyEquals(selectedUpgrade, kUpgradeOffers[upgrade - 1].key))
            continue;
        money -= kUpgradeOffers[upgrade - 1].cost;
        switch (upgrade)
        {
        case 1:
            reliefValveInstalled = KavexBoolean::From(true);
            SetShown(reliefValveObject, true);
            SetShown(upgrade1Offer, false);
            break;
        case 2:
            SetShown(upgrade2Object, true);
            fuelFree = KavexBoolean::From(true);
            Api(TransformOf(upgrade2MovedObject))->set_localPosition(Vector3(-150.0f, 0.0f, 0.0f));
            SetShown(fuelLoadedSign, false);
            SetShown(upgrade2Offer, false);
            break;
        case 3:
            SetShown(upgrade3Offer, false);
            SetShown(upgrade3ObjectB, true);
            SetShown(upgrade3ObjectA, true);
            break;
        case 4:
            SetShown(upgrade4Offer, false);
            autoPowerDown = KavexBoolean::From(true);
            break;
        case 5:
            SetShown(upgrade5Object, true);
            incidentShield = KavexBoolean::From(true);
            SetShown(upgrade5Offer, false);
            break;
        case 6:
            SetShown(upgrade6Offer, false);
            SetShown(upgrade6ObjectA, true);
            SetShown(upgrade6ObjectB, true);
            break;
        case 7:
            SetShown(upgrade7Offer, false);
            // The multiplier also decides the lamp's colour later: RepairCooling reads it to
            // choose blue over orange.
            incomeMultiplier = 2.5f;
            coolingLampMaterial->set_color(kLampBlue);
            outputCapacity = 700.0f;
            ShowLocalizedText(upgrade7Text, kUpgrade7TextKey);
            break;
        case 8:
            SetShown(upgrade8Offer, false);
            reinforcedCore = KavexBoolean::From(true);
            heatCapacity = 2500.0f;
            pressureCapacity = 150.0f;
            ShowLocalizedText(upgrade8TextA, kUpgrade8TextAKey);
            ShowLocalizedText(upgrade8TextB, kUpgrade8TextBKey);
            break;
        // Takes every upgrade number above 8, so a further table entry needs its own case to avoid
        // getting this effect.
        default:
            SetShown(upgrade9ObjectA, true);
            SetShown(upgrade9ObjectB, true);
            SetShown(upgrade9Offer, false);
            break;
        }
    }
    ComponentOf<QuarnEngine::UI::Text>(moneyText)->set_text(IntegerText(money));
}

void GameController::BuyFuel()
{
    // Money must exceed the cost; a balance exactly equal to kFuelCost buys nothing.
    if (!(money > kFuelCost))
        return;
    running = KavexBoolean::From(true);
    SetShown(fuelLoadedSign, true);
    money -= kFuelCost;
    // Fuel is set, not added: a tank with 30 left and an empty one both end at 100.
    fuel = 100.0f;
    PoseLever(fuelLever, Vector3(0.0f, 0.0f, 0.0f), Vector3(-66.0f, 128.8f, 22.0f));
    SetShown(noFuelSign, false);
}

void GameController::RepairCooling()
{
    if (!(money > kCoolingRepairCost))
        return;
    coolingActive = KavexBoolean::From(true);
    money -= kCoolingRepairCost;
    // BreakDown darkened the lamp without keeping its colour, so the colour is worked out again
    // from incomeMultiplier, which upgrade 7 sets to 2.5.
    coolingLampMaterial->set_color(incomeMultiplier == 1.0f ? kLampOrange : kLampBlue);
    SetShown(coolingBrokenSign, false);
}

void GameController::StopForNoFuel()
{
    running = KavexBoolean::From(false);
    SetShown(fuelLoadedSign, false);
    SetShown(noFuelSign, true);
    PoseLever(fuelLever, Vector3(0.0f, 0.0f, 87.1f), Vector3(-38.62f, 144.2f, 22.0f));
}

void GameController::BreakDown()
{
    coolingLampMaterial->set_color(kLampDark);
    coolingActive = KavexBoolean::From(false);
    SetShown(coolingBrokenSign, true);
    Restart(breakdownWarning);
}
} // namespace Game
