#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

void RegisterSettingsBundleDefaults() {}

void PlayerPrefsSync() {}
