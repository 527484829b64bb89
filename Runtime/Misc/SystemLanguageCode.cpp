#include "Runtime/Misc/SystemLanguageCode.h"
#include <iterator>
#include "Runtime/Containers/CoreString.h"

namespace
{
// Indexed by the system language value.
const char* const kSystemLanguageCodes[] = {
    "af", "ar", "eu", "be", "bg", "ca", "zh", "cs", "da", "nl", "en", "et", "fo", "fi",
    "fr", "de", "el", "he", "hu", "is", "id", "it", "ja", "ko", "lv", "lt", "no", "pl",
    "pt", "ro", "ru", "hr", "sk", "sl", "es", "sv", "th", "tr", "uk", "vi", "zh-hans", "zh-hant",
};
} // namespace

core::string SystemLanguageToCode(int32_t systemLanguage)
{
    if (systemLanguage < 0 || systemLanguage >= static_cast<int32_t>(std::size(kSystemLanguageCodes)))
        return core::string(kMemString);
    return core::string(kSystemLanguageCodes[systemLanguage], kMemString);
}

bool PlatformHasDeviceCapabilityBit1()
{
    return true;
}

bool PlatformHasDeviceCapabilityBit2()
{
    return true;
}
