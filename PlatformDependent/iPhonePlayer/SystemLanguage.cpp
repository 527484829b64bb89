#include "PlatformDependent/iPhonePlayer/SystemLanguage.h"

namespace
{
constexpr int32_t kRuntimePlatformIPhonePlayer = 8;
constexpr int32_t kSystemLanguageUnknown = 42;
} // namespace

int32_t systeminfo::GetRuntimePlatform()
{
    return kRuntimePlatformIPhonePlayer;
}

int32_t systeminfo::GetSystemLanguage()
{
    return kSystemLanguageUnknown;
}
