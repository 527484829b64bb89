#pragma once
// The texts the game's scripts and its content share: the preference keys,
// the shop's upgrade keys with their costs, and the fixed texts that upgrades
// 7 and 8 write.
#include <cstdint>

namespace Game
{
// Integer preferences.
inline constexpr const char kCurrentLevelKey[] = "CurrentLevel";
inline constexpr const char kHighestUnlockedLevelKey[] = "HighestUnlockedLevel";

struct UpgradeOffer
{
    const char* key; // what the offer's shop button passes to SelectUpgrade
    float cost;
};

inline constexpr int32_t kUpgradeCount = 9;
// Upgrades 1 to 9, in the order both shop methods test them.
inline constexpr UpgradeOffer kUpgradeOffers[kUpgradeCount] = {
    {"ReliefValve", 300.0f},   {"FuelRecycler", 450.0f}, {"BackupGenerator", 400.0f},
    {"AutoPowerDown", 250.0f}, {"IncidentShield", 650.0f}, {"ControlRoom", 400.0f},
    {"Turbine", 1500.0f},      {"ReinforcedCore", 700.0f}, {"Lighting", 150.0f},
};

inline constexpr float kFuelCost = 300.0f;
inline constexpr float kCoolingRepairCost = 250.0f;

// The localization keys of the texts upgrade 7 writes (its text object) and
// upgrade 8 writes (its first and second: the heat and the pressure limit),
// shown in the player's language.
inline constexpr const char kUpgrade7TextKey[] = "PlantUpgrade7Done";
inline constexpr const char kUpgrade8TextAKey[] = "PlantUpgrade8DoneHeat";
inline constexpr const char kUpgrade8TextBKey[] = "PlantUpgrade8DonePressure";

// The trigger an incident of the first kind fires on its animator.
inline constexpr const char kIncidentTrigger[] = "Incident";

// The menus' preferences, scenes and languages.
// String preferences: the chosen language's stored name, and the one-time mode flag.
inline constexpr const char kLanguageKey[] = "Language";
inline constexpr const char kModeKey[] = "Mode";
// Mode values: written when the second scene is chosen, and when the menu finds it.
inline constexpr const char kModeSecondScene[] = "SecondScene";
inline constexpr const char kModeReturned[] = "Returned";
// Scene names: the menu, the level scene of all twelve levels, the second scene.
inline constexpr const char kMenuScene[] = "Menu";
inline constexpr const char kLevelScene[] = "Plant";
inline constexpr const char kSecondScene[] = "Planet";

struct MenuLanguage
{
    const char* storedName;  // the language key's value, also its button object's name
    const char* code;        // the localization service's code
    const char* displayName; // shown by the localization data
};
inline constexpr int32_t kMenuLanguageCount = 4;
// Languages 1 to 4, in the order of the language buttons.
inline constexpr MenuLanguage kMenuLanguages[kMenuLanguageCount] = {
    {"English", "en", "English"},
    {"Deutsch", "de", "Deutsch"},
    {"Francais", "fr", "Français"},
    {"Espanol", "es", "Español"},
};
} // namespace Game
