#pragma once
// The localization keys of the menus' texts, shared with the content's
// text tables: the main menu's eighty texts (62 keys, some shown on several
// texts), the panel's seven and the text watcher's default.
#include <cstdint>

namespace Game
{
inline constexpr int32_t kMainMenuTextCount = 80;
inline constexpr int32_t kPanelTextCount = 7;

// The main menu's texts in declared order.
inline constexpr const char* kMainMenuKeys[kMainMenuTextCount] = {
    "MenuTitle", "MenuSubtitle", "MenuPlay", "MenuSettings", "MenuShop", "MenuQuit",
    // The level select: twelve names and goals, the locked sign on three pages, the back button on eleven panels.
    "Level1Name", "Level1Goal", "Level2Name", "Level2Goal", "Level3Name", "Level3Goal", "Level4Name", "Level4Goal",
    "Level5Name", "Level5Goal", "Level6Name", "Level6Goal", "Level7Name", "Level7Goal", "Level8Name", "Level8Goal",
    "Level9Name", "Level9Goal", "Level10Name", "Level10Goal", "Level11Name", "Level11Goal", "Level12Name", "Level12Goal",
    "MenuLevel", "MenuLevel", "MenuLevel", "MenuLevel", "MenuLocked", "MenuLocked", "MenuLocked",
    "MenuBack", "MenuBack", "MenuBack", "MenuBack", "MenuBack", "MenuBack", "MenuBack", "MenuBack", "MenuBack", "MenuBack",
    "MenuBack",
    // Settings, modes and help.
    "LanguageTitle", "ModeTitle", "ModeLevels", "ModeExplore", "UnlockAll", "ResetLocks", "Credits", "CreditsText",
    "HelpTitle", "Help1", "Help2", "Help3", "Help4", "Help5", "Help6", "Help7", "Help8", "SoundOn", "SoundOff", "MusicOn",
    "MusicOff", "Tutorial", "TutorialText", "HighScore", "Version", "Controls", "ControlsText", "About", "AboutText",
    "MenuPlay", "MenuSettings", "MenuShop"};

// The panel's texts in declared order.
inline constexpr const char* kPanelKeys[kPanelTextCount] = {"PanelTitle", "PanelResume", "PanelRestart", "PanelMenu",
                                                            "PanelSound", "PanelMusic", "PanelQuit"};

// A table shorter than its count would leave null keys at its end.
consteval bool EveryKeySet(const char* const* keys, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
    {
        if (!keys[i])
            return false;
    }
    return true;
}
static_assert(EveryKeySet(kMainMenuKeys, kMainMenuTextCount) && EveryKeySet(kPanelKeys, kPanelTextCount));

inline constexpr const char kTextWatcherDefaultKey[] = "MenuTitle";
} // namespace Game
