/*
 * Answers two platform questions: a constant for the platform code and a device settings query for
 * the language.
 */
#include "PlatformDependent/iPhonePlayer/SystemLanguage.h"
#include "PlatformDependent/iPhonePlayer/DeviceSettings.h"

namespace
{
constexpr int32_t kRuntimePlatformIPhonePlayer = 8;
} // namespace

int32_t systeminfo::GetRuntimePlatform()
{
    return kRuntimePlatformIPhonePlayer;
}

int32_t systeminfo::GetSystemLanguage()
{
    return QuerySystemLanguage();
}
