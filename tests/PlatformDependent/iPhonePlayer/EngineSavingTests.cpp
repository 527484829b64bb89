// What the shell's end of a turn and the process's exit paths save.
#include <gtest/gtest.h>
#include <string>
#include "PlatformDependent/iPhonePlayer/EngineSaving.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "tests/PlatformDependent/iPhonePlayer/ScopedPreferencesFolder.h"

namespace
{
TEST(EngineSaving, TheTurnsEndAndTheExitBothReachTheStoresFile)
{
    ScopedPreferencesFolder preferences;
    // A fatal check, so nothing is set or saved unless the preferences folder exists.
    ASSERT_FALSE(preferences.Root().empty());
    PlayerPrefs::SetInt(core::string("level"), 3);
    EngineEndOfTurn();
    EXPECT_EQ(ScopedPreferencesFolder::StoreFileText(), "{\n  \"level\": 3\n}\n");

    // Changing 3 to 4 makes the exit's own write visible, since the turn's end already stored 3;
    // the second exit call must leave the same text.
    PlayerPrefs::SetInt(core::string("level"), 4);
    EngineWillExit();
    EngineWillExit();
    EXPECT_EQ(ScopedPreferencesFolder::StoreFileText(), "{\n  \"level\": 4\n}\n");
}
} // namespace
